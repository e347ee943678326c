/*
 * Turns one line of the cart's priced sale into the texts the cart list shows, formatting amounts
 * from the line's cents and prefixing prices with a dollar sign. A discounted line also gets its
 * charged price, the unit discount and the discounted unit price; otherwise those stay empty. Each
 * option gets its own name, quantity and price text.
 */
#include "ui/sales/CartLineText.h"

#include "common/FormatAmount.h"
#include "common/Money.h"
#include "ui/sales/DecimalText.h"

#include <QCoreApplication>

namespace {
struct Texts {
    Q_DECLARE_TR_FUNCTIONS(CartLineText)
};

QString quantityText(double quantity) {
    return Texts::tr("Qty: %1").arg(defaultDecimal(quantity));
}

QString amount(qint64 cents) {
    return formatMoney(money::fromCents(cents));
}
} // namespace

CartLineText CartLineText::of(const PricedLine& line) {
    CartLineText text;
    text.discounted = line.discounted();
    text.name = line.name;
    text.price = QStringLiteral("$") + amount(line.listAmountCents());
    text.quantity = quantityText(line.quantity);
    text.unitPrice = Texts::tr("Unit Price: %1").arg(amount(line.listUnitWithTaxCents()));
    if (text.discounted) {
        text.discountedPrice = QStringLiteral("$") + amount(line.amountCents());
        // The unit discount is formatted as it is, with no dollar sign, unlike the amounts taken
        // from cents.
        text.discount = Texts::tr("Discount: %1").arg(formatMoney(line.unitDiscount));
        text.discountedUnitPrice = amount(line.unitWithTaxCents());
    }
    for (const PricedLine& option : line.options)
        text.options.append(
            {option.name, quantityText(option.quantity), QStringLiteral("$") + amount(option.amountCents())});
    return text;
}
