#pragma once

#include "models/CustomerModel.h"

#include <QString>
#include <optional>

// The per-sale values beside the lines: who buys, how they pay and what was handed over. One value, replaced as a
// whole: whenever the cart is emptied (sale or refund stored, Delete All, last line removed, order saved, sign-out)
// nothing of one customer's sale can reach the next one's. The customer and the payment type stay with the till
// from sale to sale (the cashier chose them on the sales screen) and go only at sign-out.
struct SaleHeader {
    std::optional<CustomerModel> customer;
    QString paymentType = QStringLiteral("CASH"); // "CASH", "CARD" or "PayLater"
    QString notes;
    double serviceCharge = 0; // percent of the goods with tax
    double tip = 0;           // typed in the checkout dialogs; no document, row or receipt carries it
    QString cardNumber;
    double cashTendered = 0;
    double cardTendered = 0;

    // The header the next sale starts with: this till's customer and payment type, nothing else.
    SaleHeader nextSale() const {
        SaleHeader next;
        next.customer = customer;
        next.paymentType = paymentType;
        return next;
    }
};
