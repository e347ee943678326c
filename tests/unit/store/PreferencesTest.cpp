/*
 * Tests Preferences, a typed key store kept in preferences.ini in the data folder, together with
 * initializePreferenceDefaults and accountbinding. Values written through one Preferences object
 * are read back through a new one. Absent keys read as empty optionals, and getBool gives nothing
 * for text that is not a yes/no. Defaults fill only keys that are missing, and clear keeps the
 * account fingerprint and the order-display keys, so a later seeding restores the rest.
 */
#include "store/Preferences.h"
#include "store/AccountBinding.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

// The inner block destroys the first Preferences before the second one opens the file, so the
// reads below show what reached disk. An empty string is stored and read back as present, unlike a
// key never written.
TEST(Preferences, TypedValuesPersistAndAbsentReadsAsNothing) {
    testsupport::ScopedDataDir dir;
    {
        Preferences prefs;
        EXPECT_EQ(prefs.path(), dir.file(QStringLiteral("preferences.ini")));
        EXPECT_FALSE(prefs.getString(PrefKeys::username).has_value());
        EXPECT_FALSE(prefs.getInt(PrefKeys::printerType).has_value());
        prefs.setString(PrefKeys::address1, QStringLiteral("12 High St, Town"));
        prefs.setBool(PrefKeys::PrintReceipt, false);
        prefs.setInt(PrefKeys::printerType, 2);
        prefs.setString(PrefKeys::policy_print, QStringLiteral(""));
    }
    Preferences again;
    EXPECT_EQ(again.getString(PrefKeys::address1), QStringLiteral("12 High St, Town"));
    EXPECT_EQ(again.getBool(PrefKeys::PrintReceipt), false);
    EXPECT_EQ(again.getInt(PrefKeys::printerType), 2);
    EXPECT_EQ(again.getString(PrefKeys::policy_print), QStringLiteral(""));
    EXPECT_FALSE(again.getBool(PrefKeys::address1).has_value()); // not a yes/no
    again.remove(PrefKeys::printerType);
    EXPECT_FALSE(again.contains(PrefKeys::printerType));
}

// selectedWidth and PrintReceipt are set before seeding to show that existing values survive it;
// the other checks show the seeded defaults, including policy_print as an empty string.
TEST(Preferences, DefaultsSeedOnlyMissingKeysAndComeBackAfterClear) {
    testsupport::ScopedDataDir dir;
    Preferences prefs;
    prefs.setString(PrefKeys::selectedWidth, QStringLiteral("80 mm"));
    prefs.setBool(PrefKeys::PrintReceipt, false);
    initializePreferenceDefaults(prefs);
    EXPECT_EQ(prefs.getString(PrefKeys::selectedWidth), QStringLiteral("80 mm"));
    EXPECT_EQ(prefs.getBool(PrefKeys::PrintReceipt), false);
    EXPECT_EQ(prefs.getString(PrefKeys::printerToUse), QStringLiteral("PennywellPrinter"));
    EXPECT_EQ(prefs.getBool(PrefKeys::CanDrawPermission), false);
    EXPECT_EQ(prefs.getBool(PrefKeys::PrintOrderOnCheckout), true);
    EXPECT_EQ(prefs.getInt(PrefKeys::totalProducts), 0);
    EXPECT_EQ(prefs.getString(PrefKeys::policy_print), QStringLiteral(""));

    // Sign-out clears everything but the record of whose data the till holds and the order displays' switch and
    // pairing key; the next start seeds again, printer type stays absent.
    prefs.setInt(PrefKeys::printerType, 1);
    prefs.setBool(PrefKeys::EnableOrderDisplay, true);
    prefs.setString(PrefKeys::OrderDisplayKey, QStringLiteral("paired-key"));
    accountbinding::bind(prefs, QStringLiteral("key-of-account-a"));
    prefs.clear();
    initializePreferenceDefaults(prefs);
    // After clear, selectedWidth comes back as the seeded "58 mm", while printerType, which has no
    // default, stays absent.
    EXPECT_EQ(prefs.getString(PrefKeys::selectedWidth), QStringLiteral("58 mm"));
    EXPECT_FALSE(prefs.contains(PrefKeys::printerType));
    EXPECT_EQ(prefs.getBool(PrefKeys::EnableOrderDisplay), true);
    EXPECT_EQ(prefs.getString(PrefKeys::OrderDisplayKey), QStringLiteral("paired-key"));
    EXPECT_EQ(accountbinding::boundFingerprint(prefs), accountbinding::fingerprint(QStringLiteral("key-of-account-a")));
    // The fingerprint is not the key.
    EXPECT_FALSE(accountbinding::fingerprint(QStringLiteral("key-of-account-a")).contains(QStringLiteral("account-a")));
    EXPECT_NE(accountbinding::fingerprint(QStringLiteral("key-of-account-a")),
              accountbinding::fingerprint(QStringLiteral("key-of-account-b")));
}
