#pragma once

#include "models/ProductModel.h"

#include <QList>
#include <QString>
#include <QtGlobal>
#include <nlohmann/json.hpp>
#include <vector>

// The money of one sale, made once from the cart's lines and service charge and only read elsewhere: the sales
// screen, the cart lines, the checkout dialogs, the documents, the receipts, the order displays, saved orders and
// the stored sale all take their figures from here. Every amount is in whole cents, rounded half away from zero
// (common/Money.h) once per figure:
//   a line's amount = (its unit price after the tier + its tax) x quantity; its tax = unit price after the tier x
//   tax rate x quantity; its net = amount - tax; an option is a line of its own inside its line (own price, own
//   tax, never discounted);
//   subtotal = the nets, tax = the taxes (options included), goods = subtotal + tax,
//   service charge = goods x percent, grand total = goods + service charge.
// So the receipt's Total Amount + Tax + Service Charge is its Grand Total, which is what was stored and charged.

struct PricedLine {
    QString code;
    QString name;
    double quantity = 0;
    double listPrice = 0;    // unit price before tax and tier (p_price, after any price change)
    double unitPrice = 0;    // unit price before tax, after the quantity-break tier
    double unitDiscount = 0; // listPrice - unitPrice: the tier's discount per unit (0 without a tier)
    double taxPercent = 0;
    double discountAmount = 0; // the discount per unit the documents state: the tier's, else the catalogue's
    bool priceChanged = false; // listPrice was set by a PIN-approved price change, not taken from the catalogue
    qint64 netCents = 0;       // the amount without its tax
    qint64 taxCents = 0;       // unitPrice x tax rate x quantity
    qint64 listCents = 0;      // (listPrice + its tax) x quantity: what the line costs without its tier
    qint64 savedCents = 0;     // unitDiscount x quantity: what the tier takes off, before tax
    std::vector<PricedLine> options;

    bool discounted() const { return unitDiscount != 0; }
    // What the line is charged: its own net and tax plus its options'.
    qint64 amountCents() const;
    // What its options are charged (0 without options).
    qint64 optionsCents() const;
    // The line's own amount without the tier, plus its options (the receipt's printed line amount).
    qint64 listAmountCents() const;
    // Unit prices with tax, in cents, as shown beside a line.
    qint64 unitWithTaxCents() const;
    qint64 listUnitWithTaxCents() const;
};

struct PricedSale {
    std::vector<PricedLine> lines; // in the cart's order
    double serviceChargePercent = 0;
    qint64 subtotalCents = 0; // nets of lines and options
    qint64 taxCents = 0;
    qint64 savedCents = 0; // what the tiers took off, before tax
    qint64 serviceChargeCents = 0;
    qint64 grandTotalCents = 0;

    qint64 goodsCents() const { return subtotalCents + taxCents; }
    bool empty() const { return lines.empty(); }

    // Kept beside a stored sale so that its receipt prints again exactly as it was charged.
    nlohmann::ordered_json toJson() const;
    // Throws std::runtime_error when json is not a priced sale.
    static PricedSale fromJson(const nlohmann::ordered_json& json);
};

// One line as it stands (its p_price, discountedPrice, tax rate, quantity and options); the tier price was set by the
// cart when the quantity changed. A discountedPrice above 0 is the unit price after the tier.
PricedLine priceLine(const ProductModel& line);

// The lines and the service charge percentage priced as one sale.
PricedSale priceSale(const QList<ProductModel>& lines, double serviceChargePercent);

// What the manual price change shows while the cashier types a unit price and a quantity: the tax per unit and the
// line total with tax (options not included), in cents.
struct PricePreview {
    qint64 unitTaxCents = 0;
    qint64 totalCents = 0;
};
PricePreview previewPrice(double unitPrice, double quantity, double taxPercent);
