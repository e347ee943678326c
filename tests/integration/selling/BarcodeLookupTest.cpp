/*
 * Tests handleScannedCode against a small stored catalogue. A parameterised table pairs each
 * scanned code with the action, product and quantity it must produce. Further tests add weighed
 * scans to the cart, handle a code shared by two products and check the unknown-code message.
 * Every test starts from SellingFixture's database and cart with the products stored in SetUp.
 */
#include "SellingFixture.h"

#include "selling/BarcodeLookup.h"
#include "support/TestDatabase.h"

namespace {

class BarcodeLookupTest : public SellingFixture {
protected:
    void SetUp() override {
        SellingFixture::SetUp();
        // CHEESE is found by 40213, the item number embedded in the weighed labels below; SOAP and
        // LABELLED carry full 13-digit codes that look like weighed labels, and RED and BLUE share
        // 777.
        storeProducts({product(QStringLiteral("CHEESE"), 12, 0, QStringLiteral("40213")),
                       product(QStringLiteral("SOAP"), 3, 0, QStringLiteral("2140213007501")),
                       product(QStringLiteral("LABELLED"), 4, 0, QStringLiteral("2099999007501")),
                       product(QStringLiteral("RED"), 1, 0, QStringLiteral("777")),
                       product(QStringLiteral("BLUE"), 1, 0, QStringLiteral("777"))});
    }
};

// One table row: the scanned text, the expected action and, for AddToCart only, the product code
// and quantity, where 0 means one piece.
struct ScanCase {
    const char* code;
    ScanOutcome::Action action;
    const char* productCode;
    double quantity;
};

class ScanTest : public BarcodeLookupTest, public ::testing::WithParamInterface<ScanCase> {};

TEST_P(ScanTest, CodeLeadsToTheRightAction) {
    const ScanCase& c = GetParam();
    const ScanOutcome out = handleScannedCode(testDatabase(), QString::fromLatin1(c.code));
    ASSERT_EQ(out.action, c.action) << c.code;
    // Product and quantity are only checked when something is to be added.
    if (c.action == ScanOutcome::Action::AddToCart) {
        EXPECT_EQ(out.product.p_code, QString::fromLatin1(c.productCode));
        EXPECT_DOUBLE_EQ(out.quantity, c.quantity);
    }
}

using A = ScanOutcome::Action;
INSTANTIATE_TEST_SUITE_P(
    Codes, ScanTest,
    ::testing::Values(ScanCase{"2040213007501", A::AddToCart, "CHEESE", 0.75},
                      ScanCase{"0240213007501", A::AddToCart, "CHEESE", 0.75},
                      ScanCase{"2040213007509", A::AddToCart, "CHEESE", 0.75}, // wrong check digit
                      ScanCase{"2040213000001", A::AddToCart, "CHEESE", 0},    // no weight: one piece
                      ScanCase{"240213007501", A::AddToCart, "CHEESE", 0.75},  // UPC-A scale label
                      ScanCase{"2140213007501", A::AddToCart, "SOAP", 0},      // 21...: looked up whole
                      ScanCase{"2099999007501", A::AddToCart, "LABELLED", 0},  // item 99999 unknown: whole code
                      ScanCase{"40213", A::AddToCart, "CHEESE", 0}, ScanCase{"5012345678900", A::NotFound, "", 0},
                      ScanCase{"", A::Ignore, "", 0}));

// Two 0.75 scans sum to 1.5; a label with zero weight yields quantity 0, which addToCart treats as
// one piece, giving 2.5.
TEST_F(BarcodeLookupTest, WeighedScansAddTheirWeightAndZeroWeightAddsOnePiece) {
    for (const char* code : {"2040213007501", "0240213007501"}) {
        const ScanOutcome out = handleScannedCode(testDatabase(), QString::fromLatin1(code));
        cart->addToCart(out.product, out.quantity);
    }
    EXPECT_DOUBLE_EQ(cart->quantityInCart(QStringLiteral("CHEESE")), 1.5);
    const ScanOutcome none = handleScannedCode(testDatabase(), QStringLiteral("2040213000001"));
    cart->addToCart(none.product, none.quantity);
    EXPECT_DOUBLE_EQ(cart->quantityInCart(QStringLiteral("CHEESE")), 2.5);
}

// A code matching two products lists both in the order stored and leaves the cart empty for the
// cashier to choose.
TEST_F(BarcodeLookupTest, CodeOfTwoProductsOffersBothAndAddsNothing) {
    const ScanOutcome out = handleScannedCode(testDatabase(), QStringLiteral("777"));
    ASSERT_EQ(out.action, ScanOutcome::Action::ChooseProduct);
    ASSERT_EQ(out.products.size(), 2);
    EXPECT_EQ(out.products.at(0).p_code, QStringLiteral("RED"));
    EXPECT_EQ(out.products.at(1).p_code, QStringLiteral("BLUE"));
    EXPECT_TRUE(cart->orderLines().isEmpty());
}

// The exact cashier-facing wording is checked, not just the action.
TEST_F(BarcodeLookupTest, UnknownCodeGivesTheCashierMessage) {
    EXPECT_EQ(handleScannedCode(testDatabase(), QStringLiteral("123")).message,
              QStringLiteral("No record found for the given barcode!"));
}

} // namespace
