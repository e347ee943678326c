/*
 * Checks three text helpers: formatAmount turns keypad input into a two-decimal amount,
 * formatMoney prints a double with two decimals and no digit grouping, and clLine lays out one
 * console log line from a message, an optional tag and optional JSON.
 */
#include "common/FormatAmount.h"
#include "common/Log.h"

#include <gtest/gtest.h>

// Non-digits are dropped and the remaining digits read as cents: "$ 3-5" keeps 3 and 5, so 35
// cents gives "0.35", and "12.50" keeps 1250 and gives "12.50"; text with no digits gives an empty
// string.
TEST(FormatAmount, KeypadDigitsBecomeHundredths) {
    const struct {
        const char* in;
        const char* out;
    } cases[] = {
        {"", ""},          {"abc", ""},        {"1", "0.01"},         {"5", "0.05"},
        {"50", "0.50"},    {"500", "5.00"},    {"150", "1.50"},       {"100", "1.00"},
        {"2550", "25.50"}, {"12.50", "12.50"}, {"100000", "1000.00"}, {"1,234,567", "12345.67"},
        {"0007", "0.07"},  {"$ 3-5", "0.35"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(formatAmount(QString::fromUtf8(c.in)), QString::fromUtf8(c.out)) << c.in;
}

TEST(FormatAmount, MoneyHasTwoDecimalsNoGrouping) {
    EXPECT_EQ(formatMoney(140), QStringLiteral("140.00"));
    EXPECT_EQ(formatMoney(1234567.891), QStringLiteral("1234567.89"));
    // A value that rounds to zero cents prints with no minus sign, while -2.5 keeps its sign.
    EXPECT_EQ(formatMoney(-0.001), QStringLiteral("0.00"));
    EXPECT_EQ(formatMoney(-2.5), QStringLiteral("-2.50"));
}

TEST(ConsoleLogger, LineLayout) {
    EXPECT_EQ(clLine(QStringLiteral("hello")), QStringLiteral(": hello "));
    EXPECT_EQ(clLine(QStringLiteral("hello"), QStringLiteral("Upload")), QStringLiteral("Upload :: hello "));
    nlohmann::ordered_json j = {{"a", 1}};
    // JSON follows the message pretty-printed with a five-space indent, and no trailing space
    // comes after it.
    EXPECT_EQ(clLine(QStringLiteral("m"), {}, j), QStringLiteral(": m {\n     \"a\": 1\n}"));
}
