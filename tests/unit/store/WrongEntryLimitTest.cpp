#include "store/WrongEntryLimit.h"
#include "store/Preferences.h"
#include "support/TestSupport.h"

#include <QtGlobal>
#include <gtest/gtest.h>

using namespace std::chrono_literals;

namespace {

// The wait grows from the fifth wrong entry in a row and stops growing at the longest one.
TEST(WrongEntryLimit, WaitStartsAtTheFifthWrongEntryAndGrowsToTheLongest) {
    const std::pair<int, std::chrono::seconds> cases[] = {{0, 0s},   {4, 0s},   {5, 30s},   {6, 60s},
                                                          {7, 120s}, {9, 480s}, {10, 900s}, {1000, 900s}};
    for (const auto& [wrong, wait] : cases)
        EXPECT_EQ(WrongEntryLimit::waitAfter(wrong), wait) << wrong;
    EXPECT_EQ(WrongEntryLimit::waitText(30s), QStringLiteral("0:30"));
    EXPECT_EQ(WrongEntryLimit::waitText(899s), QStringLiteral("14:59"));
}

// Driven with a clock of its own: the wait runs out, a right entry ends the streak, and the streak survives a new
// preference object (a restart) and a sign-out.
TEST(WrongEntryLimit, TheStreakOutlivesRestartAndSignOutAndEndsWithARightEntry) {
    testsupport::ScopedDataDir dir;
    QDateTime now = QDateTime(QDate(2026, 3, 1), QTime(9, 0), Qt::UTC);
    const auto clock = [&now] { return now; };
    {
        Preferences prefs;
        WrongEntryLimit pins(prefs, QStringLiteral("pin"), QStringLiteral("PIN entry"), clock);
        for (int i = 0; i < 4; ++i)
            EXPECT_EQ(pins.recordWrong(), 0s);
        EXPECT_EQ(pins.remainingWait(), 0s);
        EXPECT_EQ(pins.recordWrong(), 30s);
        now = now.addSecs(10);
        EXPECT_EQ(pins.remainingWait(), 20s);
        prefs.clear(); // a sign-out
    }
    Preferences again;
    WrongEntryLimit pins(again, QStringLiteral("pin"), QStringLiteral("PIN entry"), clock);
    EXPECT_EQ(pins.wrongInARow(), 5);
    EXPECT_EQ(pins.remainingWait(), 20s);
    // Another kind keeps a streak of its own.
    EXPECT_EQ(WrongEntryLimit(again, QStringLiteral("offlinePassword"), QStringLiteral("x"), clock).remainingWait(),
              0s);
    now = now.addSecs(20);
    EXPECT_EQ(pins.remainingWait(), 0s);
    EXPECT_EQ(pins.recordWrong(), 60s);
    // A clock set back does not make the wait longer than the longest one.
    now = now.addYears(-1);
    EXPECT_EQ(pins.remainingWait(), WrongEntryLimit::longestWait);
    pins.recordRight();
    EXPECT_EQ(pins.wrongInARow(), 0);
    EXPECT_EQ(pins.remainingWait(), 0s);
}

} // namespace
