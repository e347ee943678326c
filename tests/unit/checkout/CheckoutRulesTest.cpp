/*
 * Tests the checkout helpers. They cover the four amounts offered as cash-tendered tiles, the rule
 * for what a cashier may type as a charge, and how a card amount text is formatted. Each test is a
 * table of inputs with their expected outputs, compared exactly.
 */
#include "selling/CheckoutRules.h"

#include <gtest/gtest.h>

TEST(SuggestedDenominations, RoundsUpToNotesThenHundreds) {
    const struct {
        double amount;
        QList<double> tiles;
    } cases[] = {
        {7.35, {7.35, 8, 10, 20}},
        {12, {12, 15, 20, 50}},
        {3, {3, 4, 5, 10}},
        {250, {250, 260, 300, 400}},
        {100, {100, 200, 300, 400}},
        {0, {0, 100, 200, 300}},
        {55, {55, 56, 60, 100}},
        {0.5, {0.5, 2, 5, 10}},
        {99.99, {99.99, 100, 200, 300}},
        {1234.56, {1234.56, 1236, 1235, 1240}},
    };
    // The whole list is compared in order. For 1234.56 the tiles are 1236, 1235, 1240, which are
    // not ascending, so the order produced by the function matters as well.
    for (const auto& c : cases)
        EXPECT_EQ(getSuggestedDenominations(c.amount), c.tiles) << c.amount;
}

TEST(SuggestedDenominations, AlwaysFourDistinctStartingWithTheAmount) {
    // Whatever the amount, there are four tiles, the first is the amount itself and none repeat.
    // The cases 20.0 and 500.0 check that an amount already equal to a round note is not offered
    // twice.
    for (double amount : {0.01, 1.0, 2.0, 19.99, 20.0, 49.5, 500.0, 10000.0}) {
        const auto tiles = getSuggestedDenominations(amount);
        ASSERT_EQ(tiles.size(), 4) << amount;
        EXPECT_DOUBLE_EQ(tiles.front(), amount);
        for (int i = 0; i < 4; ++i)
            for (int j = i + 1; j < 4; ++j)
                EXPECT_NE(tiles[i], tiles[j]) << amount;
    }
}

TEST(ChargeInputRule, DigitsOptionalPointTwoDecimals) {
    // Accepted input is digits with at most one point and up to two digits after it; a trailing
    // point passes. A leading point, a sign, a space, a comma, a letter or a third decimal is
    // refused, and so is empty input.
    for (const char* ok : {"0", "10", "12.", "12.5", "12.50", "007"})
        EXPECT_TRUE(isAcceptedChargeInput(QString::fromLatin1(ok))) << ok;
    for (const char* bad : {"", ".5", "12a", "12.505", "1.2.3", "-1", " 1", "1,5"})
        EXPECT_FALSE(isAcceptedChargeInput(QString::fromLatin1(bad))) << bad;
}

TEST(CardAmountFormat, KeepsPlainNumbersAndDigitsOfOthers) {
    const struct {
        const char* in;
        const char* out;
    } cases[] = {
        {"12.50", "12.50"}, {"1500.25", "1500.25"}, {"0.50", ".50"}, {"0.00", ".00"},          {"1a2b3", "1.23"},
        {"22.00", "22.00"}, {"5", "0.05"},          {"", "0.00"},    {"1,500.25", "1,500.25"}, {"0007", "0.07"},
    };
    // Text with a decimal point is kept as typed, except that a lone leading 0 before the point is
    // dropped ("0.50" gives ".50"). Any other text keeps only its digits, read as cents: "1a2b3"
    // gives 123, so "1.23"; "5" gives "0.05"; "" gives "0.00".
    for (const auto& c : cases)
        EXPECT_EQ(formatCardAmount(QString::fromLatin1(c.in)), QString::fromLatin1(c.out)) << c.in;
}
