#include "common/Money.h"

#include <gtest/gtest.h>
#include <limits>

TEST(Money, CentsRoundHalfAwayFromZeroAsTheAmountReads) {
    EXPECT_EQ(money::toCents(1.005), 101);
    EXPECT_EQ(money::toCents(-1.005), -101);
    EXPECT_EQ(money::toCents(0.994999), 99);
    EXPECT_EQ(money::toCents(1234567.89), 123456789);
}

// Out-of-range amounts used to come back as the most negative integer, and the receipt's service charge then
// overflowed subtracting it.
TEST(Money, AmountsBeyondTheLimitAreHeldAtItAndNotANumberIsZero) {
    const double inf = std::numeric_limits<double>::infinity();
    EXPECT_EQ(money::toCents(1e300), money::maxCents);
    EXPECT_EQ(money::toCents(inf), money::maxCents);
    EXPECT_EQ(money::toCents(-1e300), -money::maxCents);
    EXPECT_EQ(money::toCents(-inf), -money::maxCents);
    EXPECT_EQ(money::toCents(std::numeric_limits<double>::quiet_NaN()), 0);
    EXPECT_EQ(money::toCents(9999999999999.99), money::maxCents);
    EXPECT_EQ(money::toCents(9999999999999.98), money::maxCents - 1);
    EXPECT_EQ(money::toCents(1e300) - money::toCents(-1e300), 2 * money::maxCents);
}
