#include "ui/sales/CartLineText.h"

#include "common/FormatAmount.h"
#include "ui/sales/DecimalText.h"

namespace {
// A unit price as the customer pays it: the price plus its tax.
double withTax(double price, double taxRate) {
    return price + taxRate * price / 100;
}
} // namespace

CartLineText CartLineText::of(const ProductModel& line) {
    CartLineText text;
    text.discounted = line.discountedPrice > 0;
    text.name = line.p_name;
    text.price = QStringLiteral("$") + formatMoney(line.calculatedPrice());
    text.quantity = QStringLiteral("Qty: ") + defaultDecimal(line.p_Quantity);
    text.unitPrice = QStringLiteral("Unit Price: ") + formatMoney(withTax(line.p_price, line.p_Taxamount));
    if (text.discounted) {
        text.discountedPrice = QStringLiteral("$") + formatMoney(line.calculatedDiscountedPrice());
        text.discount = QStringLiteral("Discount: ") + formatMoney(line.p_Discount);
        text.discountedUnitPrice = formatMoney(withTax(line.discountedPrice, line.p_Taxamount));
    }
    if (line.additionalItems) {
        for (const ProductModel& option : *line.additionalItems)
            text.options.append({option.p_name, QStringLiteral("Qty: ") + defaultDecimal(option.p_Quantity),
                                 QStringLiteral("$") + formatMoney(option.calculatedPrice())});
    }
    return text;
}
