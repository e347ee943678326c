// The display key: random, well-formed, made once and kept; compared whole.
#include "maintenance/DisplayPairing.h"
#include "store/Preferences.h"
#include "support/TestSupport.h"

#include <QSet>
#include <gtest/gtest.h>

TEST(DisplayPairing, KeyIsMadeOnceAndKept) {
    testsupport::ScopedDataDir dir;
    Preferences prefs(dir.file(QStringLiteral("preferences.ini")));
    const QString key = displaypairing::displayKey(prefs);
    EXPECT_TRUE(displaypairing::isWellFormed(key)) << key.toStdString();
    EXPECT_EQ(displaypairing::displayKey(prefs), key);
    // It is in the file at once, and a sign-out keeps it.
    EXPECT_EQ(Preferences(dir.file(QStringLiteral("preferences.ini"))).getString(PrefKeys::OrderDisplayKey), key);
    prefs.clear();
    EXPECT_EQ(displaypairing::displayKey(prefs), key);
    // A damaged stored key is replaced by a new one.
    prefs.setString(PrefKeys::OrderDisplayKey, QStringLiteral("short"));
    const QString replaced = displaypairing::displayKey(prefs);
    EXPECT_TRUE(displaypairing::isWellFormed(replaced));
    EXPECT_NE(replaced, key);
}

TEST(DisplayPairing, KeysAreRandom) {
    QSet<QString> keys;
    for (int i = 0; i < 200; ++i)
        keys.insert(displaypairing::newKey());
    EXPECT_EQ(keys.size(), 200);
}

TEST(DisplayPairing, OnlyTheWholeKeyMatches) {
    const QString key = displaypairing::newKey();
    EXPECT_TRUE(displaypairing::matches(key, key));
    QString oneOff = key;
    oneOff[0] = key[0] == QLatin1Char('A') ? QLatin1Char('B') : QLatin1Char('A');
    const QStringList wrong{QString(), key.chopped(1), QString(key + QLatin1Char('A')), oneOff,
                            QString(43, QChar(0x00e9))};
    for (const QString& presented : wrong)
        EXPECT_FALSE(displaypairing::matches(presented, key)) << presented.toStdString();
    // No key pairs nothing, not even an empty presentation.
    EXPECT_FALSE(displaypairing::matches(QString(), QString()));
    EXPECT_FALSE(displaypairing::matches(QStringLiteral("abc"), QStringLiteral("abc")));
}
