#pragma once

#include "models/DeliveryModel.h"
#include "selling/PricedSale.h"
#include "selling/SaleHeader.h"

#include <QDateTime>
#include <QString>
#include <nlohmann/json.hpp>
#include <optional>

class CartProvider;

// The documents a sale or a refund is stored and uploaded as, built from its priced sale (lines, options and the
// amount) and its header (customer, payment type, notes, card number, tendered). Every key, its order and the number
// forms are part of the stored data and the wire format: amounts are always JSON doubles (a whole value is written
// 1.0). "api" is null in both: the upload fills it in just before each post, it is never stored.
class SaleDocuments {
public:
    // username: the signed-in user the documents name (null when there is none); at: the moment of the sale.
    SaleDocuments(PricedSale sale, SaleHeader header, std::optional<QString> username, QDateTime at);
    // The cart's sale as it stands: its priced sale, its header, the signed-in user and the cart's clock.
    static SaleDocuments of(const CartProvider& cart);

    // The sale document; requires the header's customer (throws std::logic_error otherwise). reference, when given,
    // is the sale's 14-digit reference ("filename" and the payment's refno) in place of the moment's second.
    nlohmann::ordered_json invoice(const std::optional<QString>& reference = std::nullopt) const;
    // The refund document of source (the refunded sale's customer and references), for the reason chosen.
    nlohmann::ordered_json refund(const DeliveryModel& source, const QString& reason) const;

private:
    nlohmann::ordered_json payment(const QString& refno) const;

    PricedSale sale_;
    SaleHeader header_;
    std::optional<QString> username_;
    QDateTime at_;
};
