/*
 * Tests UpdateChecker::isNewerVersion, which says whether the latest version string is newer than
 * the current one. A table of pairs runs as a parameterised suite. A separate test checks that a
 * malformed string in either position throws UpdateError instead of returning an answer.
 */
#include "maintenance/UpdateCheck.h"

#include <gtest/gtest.h>

namespace {

struct VersionCase {
    const char* current;
    const char* latest;
    bool newer;
};

class VersionRule : public ::testing::TestWithParam<VersionCase> {};

TEST_P(VersionRule, ComparesPartByPart) {
    const VersionCase& c = GetParam();
    EXPECT_EQ(UpdateChecker::isNewerVersion(QString::fromLatin1(c.current), QString::fromLatin1(c.latest)), c.newer)
        << c.current << " -> " << c.latest;
}

// Parts are compared as numbers from the left until one differs: 1.9.0 against 1.10.0 compares 9
// with 10, so the latest is newer, and 1.02 equals 1.2. Extra trailing zeros never make a version
// newer.
INSTANTIATE_TEST_SUITE_P(Table, VersionRule,
                         ::testing::Values(
                             // the four examples that define the rule
                             VersionCase{"1.0.9", "1.1.0", true}, VersionCase{"1.1.0", "1.0.9", false},
                             VersionCase{"1.2", "1.2.1", true}, VersionCase{"1.2.3", "1.2", false},
                             // equal, and equal up to trailing zeros
                             VersionCase{"1.2.3", "1.2.3", false}, VersionCase{"1.2", "1.2.0", false},
                             VersionCase{"1.2.0", "1.2", false},
                             // numbers, not text: 10 > 9, leading zeros do not matter
                             VersionCase{"1.9.0", "1.10.0", true}, VersionCase{"1.10.0", "1.9.9", false},
                             VersionCase{"1.02", "1.2", false}, VersionCase{"1.2", "1.03", true},
                             // the first differing part decides
                             VersionCase{"2.0.0", "1.99.99", false}, VersionCase{"0.1.0", "1.0.0", true},
                             VersionCase{"1.0.0", "1.0.0.1", true}, VersionCase{"1.0.0.1", "1.0.0", false},
                             // a longer current version is compared only over the latest version's parts
                             VersionCase{"1.2.0.5", "1.2", false}, VersionCase{"3", "3.0.0.0", false}));

TEST(VersionRule, NonNumericPartIsAFailureNotAnAnswer) {
    // Each bad string has a part that is empty, signed, padded with a space or not a number, and
    // each must throw on either side.
    for (const char* bad : {"1.x.0", "1..2", "", "1.2-beta", " 1.2", "1.-2"}) {
        EXPECT_THROW(UpdateChecker::isNewerVersion(QStringLiteral("1.0.0"), QString::fromLatin1(bad)), UpdateError)
            << bad;
        EXPECT_THROW(UpdateChecker::isNewerVersion(QString::fromLatin1(bad), QStringLiteral("1.0.0")), UpdateError)
            << bad;
    }
}

} // namespace
