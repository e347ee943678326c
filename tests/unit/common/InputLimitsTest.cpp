/*
 * Tests two input guards: jsonDepthWithin reports whether the nesting of arrays and objects in a
 * text stays within a limit, and excerpt shortens long text for display. The depth cases run as a
 * parameterised suite, with each instance named after its case so a failure shows which text broke
 * it.
 */
#include "common/InputLimits.h"

#include <gtest/gtest.h>
#include <string>

namespace {

struct DepthCase {
    const char* name;
    std::string text;
    int limit;
    bool within;
};

// Builds depth opening characters followed by as many closing ones, so nested(3) is "[[[]]]" with
// a depth of 3.
std::string nested(int depth, char open = '[', char close = ']') {
    return std::string(size_t(depth), open) + std::string(size_t(depth), close);
}

class JsonDepth : public ::testing::TestWithParam<DepthCase> {};

TEST_P(JsonDepth, CountsArraysAndObjectsButNotBracketsInStrings) {
    const DepthCase& c = GetParam();
    EXPECT_EQ(inputlimits::jsonDepthWithin(c.text, c.limit), c.within);
}

// Two sibling arrays of depth 60 inside one array reach 61, not 120, so they pass at 64. In the
// escaped-backslash case the string ends after the escaped backslash, so the four brackets after
// it count and exceed 2. A reply holding 300000 nested arrays is reported as too deep. Plain text
// with only closing brackets stays within the limit.
INSTANTIATE_TEST_SUITE_P(
    Texts, JsonDepth,
    ::testing::Values(DepthCase{"flatObject", R"({"a":1,"b":[1,2]})", 2, true},
                      DepthCase{"oneTooDeep", R"({"a":{"b":[1]}})", 2, false},
                      DepthCase{"atTheLimit", nested(64), 64, true}, DepthCase{"overTheLimit", nested(65), 64, false},
                      DepthCase{"siblingsDoNotAdd", "[" + nested(60) + "," + nested(60) + "]", 64, true},
                      DepthCase{"objects", nested(65, '{', '}'), 64, false},
                      DepthCase{"bracketsInAString", R"({"m":"[[[[[[[[{{{{{{"})", 2, true},
                      DepthCase{"escapedQuoteKeepsTheString", R"({"m":"\"[[[[[[[[\\"})", 2, true},
                      DepthCase{"escapedBackslashEndsTheString", R"({"m":"\\"}[[[[)", 2, false},
                      DepthCase{"theSignInReplyOfTheFault", R"({"status":"error","message":)" + nested(300000) + "}",
                                64, false},
                      DepthCase{"notJsonAtAll", "plain text ] ] }", 64, true}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(Excerpt, ShortTextsStayAndLongOnesAreCutWithTheirLength) {
    EXPECT_EQ(inputlimits::excerpt(QStringLiteral("short")), QStringLiteral("short"));
    const QString long40k(40000, QLatin1Char('x'));
    const QString cut = inputlimits::excerpt(long40k);
    // Long text keeps its first 300 characters and is followed by its total length.
    EXPECT_TRUE(cut.startsWith(QString(300, QLatin1Char('x')) + QStringLiteral(" ... (40000 characters in all)")));
    EXPECT_LT(cut.size(), 340);
    // A surrogate pair at the cut is not split.
    const QString emoji = QString(299, QLatin1Char('a')) + QString::fromUtf8("\xF0\x9F\x98\x80") + QStringLiteral("b");
    // The 299 letters put the emoji's high surrogate at index 299, so that position must not hold
    // a lone high surrogate after the cut.
    EXPECT_FALSE(inputlimits::excerpt(emoji).at(299).isHighSurrogate());
}

} // namespace
