/*
 * Tests hashSecret and verifySecret. Hashing the same PIN twice gives different argon2id strings
 * that both verify, and a different or empty PIN is refused. Strings that are empty, plain or
 * malformed never verify.
 */
#include "store/PasswordHash.h"

#include <gtest/gtest.h>

TEST(PasswordHash, RoundTripIsSaltedAndRejectsOthers) {
    const QString a = hashSecret(QStringLiteral("1234"));
    const QString b = hashSecret(QStringLiteral("1234"));
    EXPECT_NE(a, b); // salted
    EXPECT_TRUE(a.startsWith(QStringLiteral("$argon2id$")));
    EXPECT_FALSE(a.contains(QStringLiteral("1234$"))); // not the PIN in clear
    EXPECT_TRUE(verifySecret(a, QStringLiteral("1234")));
    EXPECT_TRUE(verifySecret(b, QStringLiteral("1234")));
    EXPECT_FALSE(verifySecret(a, QStringLiteral("1235")));
    EXPECT_FALSE(verifySecret(a, QString()));
}

// Covers a null QString, an empty one, a bare PIN, a truncated argon2id prefix and a 200-character
// run, each of which must simply give false.
TEST(PasswordHash, UnusableHashesNeverMatch) {
    for (const QString& hash : {QString(), QStringLiteral(""), QStringLiteral("1234"),
                                QStringLiteral("$argon2id$garbage"), QString(200, QLatin1Char('x'))})
        EXPECT_FALSE(verifySecret(hash, QStringLiteral("1234"))) << hash.toStdString();
}
