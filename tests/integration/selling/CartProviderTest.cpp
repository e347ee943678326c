/*
 * Tests CartProvider's handling of a sale in progress on SellingFixture's cart and database. It
 * covers quantity-break pricing read from the DiscountMatrix table, merging of repeated adds, and
 * lines kept apart by their options. It also covers totals with tax, options and a percentage
 * service charge, removal, the two ways of clearing, and a failing tier read. priceSale's
 * per-figure cent rounding and the 14-digit reference stamp are checked as well.
 */
#include "SellingFixture.h"

#include "selling/SaleDocuments.h"
#include "store/InvoiceRepository.h"
#include "support/TestDatabase.h"

#include <QMap>
#include <QSignalSpy>
#include <QSqlQuery>

namespace {

class CartProviderTest : public SellingFixture {};

// Tiers 5 -> 10 % and 10 -> 15 % on a product at 20 without tax (catalogue discount 0.5 per unit).
struct TierCase {
    double quantity;
    // 0 when no break is reached, otherwise the unit price after the tier rate.
    double discountedPrice;
    // The per-unit discount the line records: the catalogue 0.5 below any break, else list price
    // minus tier price.
    double p_Discount;
    // Expected cart total; the catalogue discount alone does not reduce it.
    double lineCost;
};

class TierPricingTest : public SellingFixture, public ::testing::WithParamInterface<TierCase> {};

TEST_P(TierPricingTest, HighestReachedBreakPricesTheLine) {
    const TierCase& c = GetParam();
    // Rows traced: 4 pieces reach no break, 4 x 20 = 80; 5 and 7 reach the 5-break, 20 less 10 % =
    // 18 with 2 off, so 90 and 126; 10 and 12 reach the 10-break, 17 with 3 off, so 170 and 204.
    storeTiers(QStringLiteral("P1"), {{10, 15}, {5, 10}});
    ProductModel p = product(QStringLiteral("P1"), 20);
    p.p_Discount = 0.5;

    cart->addToCart(p, c.quantity);

    ASSERT_EQ(cart->orderLines().size(), 1);
    const ProductModel& line = cart->orderLines().first();
    EXPECT_DOUBLE_EQ(line.p_Quantity, c.quantity);
    EXPECT_DOUBLE_EQ(line.discountedPrice, c.discountedPrice);
    EXPECT_DOUBLE_EQ(line.p_Discount, c.p_Discount);
    EXPECT_DOUBLE_EQ(cart->cartTotalAmount(), c.lineCost);
}

INSTANTIATE_TEST_SUITE_P(Quantities, TierPricingTest,
                         ::testing::Values(TierCase{4, 0, 0.5, 80}, TierCase{5, 18, 2, 90}, TierCase{7, 18, 2, 126},
                                           TierCase{10, 17, 3, 170}, TierCase{12, 17, 3, 204}));

// Both addToCart and updateToCart recompute the tier from the line's new quantity, in either
// direction.
TEST_F(CartProviderTest, QuantityChangesReevaluateTheTierBothWays) {
    storeTiers(QStringLiteral("P1"), {{5, 10}});
    ProductModel p = product(QStringLiteral("P1"), 20);
    p.p_Discount = 0.5;

    cart->addToCart(p, 4);
    EXPECT_DOUBLE_EQ(cart->orderLines().first().discountedPrice, 0);
    cart->addToCart(p); // the fifth piece reaches the break
    EXPECT_DOUBLE_EQ(cart->orderLines().first().discountedPrice, 18);
    EXPECT_DOUBLE_EQ(cart->orderLines().first().p_Discount, 2);

    // A manual change back to 3 pieces returns to the catalogue price, not the stale tier price.
    ProductModel edited = cart->orderLines().first();
    edited.p_Quantity = 3;
    // At 3 pieces no break is reached: 3 x 20 = 60, and p_Discount returns to the catalogue 0.5.
    cart->updateToCart(edited);
    EXPECT_DOUBLE_EQ(cart->orderLines().first().discountedPrice, 0);
    EXPECT_DOUBLE_EQ(cart->orderLines().first().p_Discount, 0.5);
    EXPECT_DOUBLE_EQ(cart->cartTotalAmount(), 60);

    // A manual price keeps the tier rate on the new price.
    edited = cart->orderLines().first();
    edited.p_Quantity = 5;
    edited.p_price = 30;
    // The tier rate applies to the edited price: 30 less 10 % = 27, and 5 x 27 = 135.
    cart->updateToCart(edited);
    EXPECT_DOUBLE_EQ(cart->orderLines().first().discountedPrice, 27);
    EXPECT_DOUBLE_EQ(cart->cartTotalAmount(), 135);
}

TEST_F(CartProviderTest, ApplicableDiscountTakesTheHighestReachedBreak) {
    auto tier = [](double quantityBreak, double rate) {
        return DiscountMatrixModel{QStringLiteral("P"), QStringLiteral("c"), quantityBreak, rate};
    };
    // Deliberately unsorted, with two tiers sharing break 10 and a 1-piece tier.
    QList<DiscountMatrixModel> tiers{tier(5, 10), tier(10, 15), tier(10, 12), tier(1, 2)};
    // 7 passes breaks 5 and 1; the highest reached, 5, gives 10 %.
    EXPECT_DOUBLE_EQ(CartProvider::getApplicableDiscount(tiers, 7), 10);
    // Sorted in place, highest first; equal breaks keep the order read, so the first 10-tier wins.
    EXPECT_DOUBLE_EQ(tiers.first().quantityBreak, 10);
    // 12 reaches both 10-breaks; the one sorted first, rate 15, is taken over 12.
    EXPECT_DOUBLE_EQ(CartProvider::getApplicableDiscount(tiers, 12), 15);
    // 0.5 is below every break and an empty list has none; both give 0 %.
    EXPECT_DOUBLE_EQ(CartProvider::getApplicableDiscount(tiers, 0.5), 0);
    QList<DiscountMatrixModel> none;
    EXPECT_DOUBLE_EQ(CartProvider::getApplicableDiscount(none, 100), 0);
}

TEST_F(CartProviderTest, TotalsCountTaxOptionsAndServiceCharge) {
    EXPECT_DOUBLE_EQ(cart->cartTotalAmount(), 0);

    // The third argument is the tax percent, so 10 at 5 % costs 10.5 a piece.
    ProductModel line = product(QStringLiteral("P1"), 10, 5);
    ProductModel option = product(QStringLiteral("O1"), 1, 0);
    option.p_Quantity = 3;
    line.additionalItems = QList<ProductModel>{option};
    // The option counts at its own quantity of 3, not multiplied by the line's 2: 21 + 3 = 24.
    cart->addToCart(line, 2);
    EXPECT_DOUBLE_EQ(cart->cartTotalAmount(), 24); // (10 + 0.5) x 2 + 3

    cart->clearCart();
    cart->addToCart(product(QStringLiteral("P2"), 25), 4);
    // The service charge is a percentage: 4 x 25 = 100 plus 10 % is 110.
    cart->setServiceCharge(10);
    EXPECT_DOUBLE_EQ(cart->cartTotalAmount(), 110);
}

TEST_F(CartProviderTest, AddsMergeBySameCodeAndMoveTheLineToTheTop) {
    QSignalSpy changed(cart.get(), &CartProvider::changed);
    ProductModel scale = product(QStringLiteral("W1"), 8);
    cart->addToCart(scale, 1.25);
    // Quantity 0 adds one piece, as a zero-weight scan does.
    cart->addToCart(product(QStringLiteral("P1"), 2), 0); // 0 means one piece
    now = now.addSecs(1);
    // Without a quantity one piece is added; the W1 line becomes 1.25 + 1 = 2.25, moves back to
    // the top and takes the fixture's advanced clock as lastUpdated.
    cart->addToCart(scale); // tapped once more

    ASSERT_EQ(cart->orderLines().size(), 2);
    const ProductModel& top = cart->orderLines().first();
    EXPECT_EQ(top.p_code, QStringLiteral("W1"));
    EXPECT_DOUBLE_EQ(top.p_Quantity, 2.25);
    EXPECT_EQ(top.lastUpdated, now);
    EXPECT_DOUBLE_EQ(cart->orderLines().at(1).p_Quantity, 1);
    EXPECT_DOUBLE_EQ(cart->quantityInCart(QStringLiteral("W1")), 2.25);
    EXPECT_DOUBLE_EQ(cart->quantityInCart(QStringLiteral("nope")), 0);
    // One changed signal per add, whether it merged or made a new line.
    EXPECT_EQ(changed.count(), 3);
    // The caller's record is a catalogue record, not a line: the cart changed only its own copy.
    EXPECT_DOUBLE_EQ(scale.p_Quantity, 99);
}

// A second coffee with another syrup is its own line: its options are charged, documented and tallied.
TEST_F(CartProviderTest, AProductWithOtherOptionsIsALineOfItsOwn) {
    // Each call builds a fresh C1 at 3.00 with the listed options at 0.50 each and the given
    // option quantities.
    auto coffee = [&](QList<QPair<const char*, double>> options) {
        ProductModel p = product(QStringLiteral("C1"), 3);
        if (!options.isEmpty()) {
            QList<ProductModel> chosen;
            for (const auto& [code, quantity] : options) {
                ProductModel o = product(QString::fromLatin1(code), 0.5);
                o.p_Quantity = quantity;
                chosen.append(o);
            }
            p.additionalItems = chosen;
        }
        return p;
    };
    cart->addToCart(coffee({{"VAN", 1}}));
    cart->addToCart(coffee({{"CAR", 1}}));
    cart->addToCart(coffee({{"VAN", 1}}));             // same options: one more of that line
    cart->addToCart(coffee({}));                       // no options: a plain coffee
    cart->addToCart(coffee({{"CAR", 1}, {"VAN", 2}})); // two options
    // The same options in another order still merge, so lines are matched by their set of options
    // regardless of order.
    cart->addToCart(coffee({{"VAN", 2}, {"CAR", 1}})); // the same two, chosen in another order

    ASSERT_EQ(cart->orderLines().size(), 4);
    // Each line is keyed by its sorted options; merging sums option quantities, e.g. VAN 1 + 1 =
    // VANx2 on the two-coffee line.
    QMap<QString, double> quantityByOptions;
    for (const ProductModel& line : cart->orderLines()) {
        QStringList names;
        for (const ProductModel& o : line.additionalItems.value_or(QList<ProductModel>{}))
            names << QStringLiteral("%1x%2").arg(o.p_code).arg(o.p_Quantity);
        names.sort();
        quantityByOptions.insert(names.join(QLatin1Char('+')), line.p_Quantity);
    }
    EXPECT_EQ(quantityByOptions, (QMap<QString, double>{{QStringLiteral("VANx2"), 2},
                                                        {QStringLiteral("CARx1"), 1},
                                                        {QString(), 1},
                                                        {QStringLiteral("CARx2+VANx4"), 2}}));
    EXPECT_DOUBLE_EQ(cart->quantityInCart(QStringLiteral("C1")), 6);
    // 6 coffees at 3.00 and every option chosen at 0.50: VAN 1+1+2+2, CAR 1+1+1
    EXPECT_DOUBLE_EQ(cart->cartTotalAmount(), 18 + 0.5 * 9);

    cart->setSelectedCustomer(customer(QStringLiteral("C9")));
    // The invoice lists options as order lines of their own; summing VAN over them must give the 6
    // chosen in all.
    const auto doc = SaleDocuments::of(*cart).invoice();
    double vanilla = 0;
    for (const auto& line : doc["param"][0]["orderlines"])
        if (line["stockid"] == "VAN")
            vanilla += line["Qty"].get<double>();
    EXPECT_DOUBLE_EQ(vanilla, 6);
}

// Emptying the cart starts the next sale: the till's customer and payment type stay, the sale's own values go.
TEST_F(CartProviderTest, RemovingAndClearingStartTheNextSale) {
    QSignalSpy changed(cart.get(), &CartProvider::changed);
    // Out-of-range indices, on an empty cart or not, are ignored and emit nothing.
    cart->removefromCartByIdex(0);
    cart->removefromCartByIdex(-1);
    EXPECT_EQ(changed.count(), 0);

    cart->addToCart(product(QStringLiteral("P1"), 2));
    cart->addToCart(product(QStringLiteral("P2"), 3));
    cart->removefromCartByIdex(5);
    EXPECT_EQ(cart->orderLines().size(), 2);
    // Index 0 is the top line, the most recent add.
    cart->removefromCartByIdex(0); // the top line, P2
    ASSERT_EQ(cart->orderLines().size(), 1);
    EXPECT_EQ(cart->orderLines().first().p_code, QStringLiteral("P1"));
    EXPECT_DOUBLE_EQ(cart->quantityInCart(QStringLiteral("P2")), 0);

    cart->setSelectedCustomer(customer(QStringLiteral("C1")));
    cart->SetselectedPaymentType(QStringLiteral("CARD"));
    cart->setOrderNotes(QStringLiteral("no onions"));
    cart->setServiceCharge(12.5);
    cart->clearCart();
    EXPECT_TRUE(cart->orderLines().isEmpty());
    EXPECT_EQ(cart->selectedCustomer->Cust_code, QStringLiteral("C1"));
    EXPECT_EQ(cart->selectedPaymentType(), QStringLiteral("CARD"));
    EXPECT_TRUE(cart->orderNotes().isEmpty());
    EXPECT_DOUBLE_EQ(cart->serviceCharge(), 0);

    // Signing out takes the whole header.
    cart->addToCart(product(QStringLiteral("P1"), 2));
    cart->setServiceCharge(5);
    // Unlike clearCart, this also drops the customer and resets the payment type to CASH.
    cart->clearForSignOut();
    EXPECT_TRUE(cart->orderLines().isEmpty());
    EXPECT_FALSE(cart->selectedCustomer.has_value());
    EXPECT_EQ(cart->selectedPaymentType(), QStringLiteral("CASH"));
    EXPECT_DOUBLE_EQ(cart->serviceCharge(), 0);
}

// The sale's money in cents, rounded once per figure: a line's amount with tax, its tax, its net as the rest.
TEST_F(CartProviderTest, PricedSaleAddsUpInCents) {
    struct Case {
        const char* name;
        QList<ProductModel> lines;
        double serviceCharge;
        // Expected cents for the net subtotal, tax, service charge and grand total.
        qint64 subtotal, tax, service, grand;
    };
    auto line = [](double price, double tax, double quantity, double discounted = 0) {
        ProductModel p = product(QStringLiteral("X"), price, tax);
        p.p_Quantity = quantity;
        p.discountedPrice = discounted;
        return p;
    };
    ProductModel withOptions = line(3.2, 20, 2);
    ProductModel shot = line(0.45, 15, 2);
    withOptions.additionalItems = QList<ProductModel>{shot};
    // First case: 2.35 x 1.05 = 2.4675 rounds to 247 and 1.15 x 1.05 to 121, so 368; the taxes
    // 0.1175 and 0.0575 round to 12 and 6, so 18; net is 368 - 18 = 350. Options: 6.40 x 1.2 = 768
    // and 0.90 x 1.15 rounds to 104. Service: 12.5 % of 1005 = 125.625 rounds to 126.
    const Case cases[] = {
        {"2.35 and 1.15 at 5 %", {line(2.35, 5, 1), line(1.15, 5, 1)}, 0, 350, 18, 0, 368},
        {"weighed 0.75 kg at 12.50", {line(12.5, 0, 0.75)}, 0, 938, 0, 0, 938},
        {"a tier price", {line(0.35, 5, 3, 0.315)}, 0, 94, 5, 0, 99},
        {"an option with its own tax", {withOptions}, 0, 730, 142, 0, 872},
        {"a service charge on goods with tax", {line(10.05, 0, 1)}, 12.5, 1005, 0, 126, 1131},
        {"empty", {}, 10, 0, 0, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const PricedSale sale = priceSale(c.lines, c.serviceCharge);
        EXPECT_EQ(sale.subtotalCents, c.subtotal);
        EXPECT_EQ(sale.taxCents, c.tax);
        EXPECT_EQ(sale.serviceChargeCents, c.service);
        EXPECT_EQ(sale.grandTotalCents, c.grand);
        qint64 lines = 0;
        for (const PricedLine& l : sale.lines)
            lines += l.amountCents();
        EXPECT_EQ(lines + sale.serviceChargeCents, sale.grandTotalCents); // the cart lines add up to the due
        // The JSON form must survive a round trip unchanged.
        EXPECT_EQ(PricedSale::fromJson(sale.toJson()).toJson(), sale.toJson());
    }
}

TEST_F(CartProviderTest, UpdateReplacesTheLineOfTheSameCodeAndIgnoresAnEmptyCart) {
    ProductModel p = product(QStringLiteral("P1"), 2);
    // On an empty cart updateToCart adds nothing.
    cart->updateToCart(p);
    EXPECT_TRUE(cart->orderLines().isEmpty());

    cart->addToCart(p, 2);
    cart->addToCart(product(QStringLiteral("P2"), 3));
    ProductModel edited = cart->orderLines().at(1);
    edited.p_price = 5;
    // The line is found by code and replaced in place: P1 stays second, now priced at 5.
    cart->updateToCart(edited);
    ASSERT_EQ(cart->orderLines().size(), 2);
    EXPECT_EQ(cart->orderLines().at(1).p_code, QStringLiteral("P1"));
    EXPECT_DOUBLE_EQ(cart->orderLines().at(1).p_price, 5);
}

TEST_F(CartProviderTest, FailedTierReadLeavesTheCartUnchanged) {
    cart->addToCart(product(QStringLiteral("P1"), 2));
    // Dropping the table makes every tier read fail; both a merging add and a new-line add must
    // throw before the cart or its signal is touched.
    QSqlQuery(testDatabase().db()).exec(QStringLiteral("DROP TABLE DiscountMatrix"));
    QSignalSpy changed(cart.get(), &CartProvider::changed);

    EXPECT_ANY_THROW(cart->addToCart(product(QStringLiteral("P1"), 2)));
    EXPECT_ANY_THROW(cart->addToCart(product(QStringLiteral("P2"), 2)));
    ASSERT_EQ(cart->orderLines().size(), 1);
    EXPECT_DOUBLE_EQ(cart->orderLines().first().p_Quantity, 1);
    EXPECT_EQ(changed.count(), 0);
}

// Fourteen digits, year to second with zero padding: 9:05:03 on 7 March 2025 gives 20250307090503.
TEST_F(CartProviderTest, ReferenceStampIsFourteenDigitsOfLocalTime) {
    EXPECT_EQ(CartProvider::formatDateTime(QDateTime(QDate(2024, 12, 31), QTime(23, 59, 59))),
              QStringLiteral("20241231235959"));
    EXPECT_EQ(CartProvider::formatDateTime(QDateTime(QDate(2025, 3, 7), QTime(9, 5, 3))),
              QStringLiteral("20250307090503"));
}

} // namespace
