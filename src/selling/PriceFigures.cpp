/*
 * Two dialog figures taken from priceLine's pricing of one product: the tier field's discounted
 * line amount or options total, and an option card's price.
 */
#include "selling/PriceFigures.h"

#include "selling/PricedSale.h"

qint64 tierFieldCents(const ProductModel& line) {
    const PricedLine priced = priceLine(line);
    return priced.discounted() ? priced.amountCents() : priced.optionsCents();
}

qint64 optionCardCents(const ProductModel& option) {
    const PricedLine priced = priceLine(option);
    return option.p_Quantity > 0 ? priced.amountCents() : priced.unitWithTaxCents();
}
