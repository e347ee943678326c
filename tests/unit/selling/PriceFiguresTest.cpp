// The figures the options popup and the manual price change show, priced by the selling layer.
#include "selling/PriceFigures.h"

#include <gtest/gtest.h>

namespace {

ProductModel item(double price, double taxPercent, double quantity) {
    ProductModel p;
    p.p_code = QStringLiteral("P");
    p.p_price = price;
    p.p_Taxamount = taxPercent;
    p.p_Quantity = quantity;
    return p;
}

} // namespace

// Until a piece is chosen the card shows what one piece costs; then what the chosen pieces cost (each with tax,
// rounded once for the whole amount).
TEST(PriceFigures, AnOptionCardShowsOnePieceUntilSomeAreChosen) {
    const struct {
        double price, tax, quantity;
        qint64 cents;
    } cases[] = {
        {0.50, 20, 0, 60},  {0.50, 20, 1, 60}, {0.50, 20, 3, 180},  {0.40, 0, 0, 40},
        {0.333, 0, 3, 100}, {0.335, 0, 0, 34}, {1.05, 10, 0.5, 58}, {0, 20, 2, 0},
    };
    for (const auto& c : cases)
        EXPECT_EQ(optionCardCents(item(c.price, c.tax, c.quantity)), c.cents)
            << c.price << " at " << c.tax << "% x " << c.quantity;
}

// The manual price change's discount field: the whole line as charged when a tier prices it, else only its options.
TEST(PriceFigures, TheTierFieldIsTheLineUnderItsTierElseItsOptions) {
    ProductModel line = item(10.00, 10, 2);
    EXPECT_EQ(tierFieldCents(line), 0);
    line.additionalItems = QList<ProductModel>{item(0.50, 20, 2)};
    EXPECT_EQ(tierFieldCents(line), 120);
    line.discountedPrice = 9.00; // a tier: 9.00 + 10 % tax, twice, and the options
    EXPECT_EQ(tierFieldCents(line), 1980 + 120);
    line.discountedPrice = 10.00; // a tier price equal to the price takes nothing off
    EXPECT_EQ(tierFieldCents(line), 120);
}
