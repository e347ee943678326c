#include "ui/sales/CartLineText.h"

#include "common/FormatAmount.h"
#include "common/Money.h"
#include "ui/sales/DecimalText.h"

namespace {
QString amount(qint64 cents) {
    return formatMoney(money::fromCents(cents));
}
} // namespace

CartLineText CartLineText::of(const PricedLine& line) {
    CartLineText text;
    text.discounted = line.discounted();
    text.name = line.name;
    text.price = QStringLiteral("$") + amount(line.listAmountCents());
    text.quantity = QStringLiteral("Qty: ") + defaultDecimal(line.quantity);
    text.unitPrice = QStringLiteral("Unit Price: ") + amount(line.listUnitWithTaxCents());
    if (text.discounted) {
        text.discountedPrice = QStringLiteral("$") + amount(line.amountCents());
        text.discount = QStringLiteral("Discount: ") + formatMoney(line.unitDiscount);
        text.discountedUnitPrice = amount(line.unitWithTaxCents());
    }
    for (const PricedLine& option : line.options)
        text.options.append({option.name, QStringLiteral("Qty: ") + defaultDecimal(option.quantity),
                             QStringLiteral("$") + amount(option.amountCents())});
    return text;
}
