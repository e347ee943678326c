#pragma once

#include "selling/PricedSale.h"

#include <QList>
#include <QString>

// The texts the cart list shows for one line, from the line of the cart's priced sale (no price is computed here).
// Kept apart from the widgets so the rules (which prices are struck through, what a discounted line adds) are plain
// values.
struct CartLineText {
    struct Option {
        QString name;
        QString quantity; // "Qty: 2.0"
        QString price;    // "$2.20"
        bool operator==(const Option&) const = default;
    };

    bool discounted = false;     // the line has a tier price
    QString name;                // p_name
    QString price;               // "$" + the line without its tier, with options; struck through when discounted
    QString discountedPrice;     // "$" + what the line is charged; empty when not discounted
    QString quantity;            // "Qty: 1.0"
    QString discount;            // "Discount: 2.00"; empty when not discounted
    QString unitPrice;           // "Unit Price: " + unit price with tax, struck through when discounted
    QString discountedUnitPrice; // discounted unit price with tax; empty when not discounted
    QList<Option> options;

    static CartLineText of(const PricedLine& line);
    bool operator==(const CartLineText&) const = default;
};
