#include "TillFixture.h"

#include "support/TestDatabase.h"
#include "till/TeamSummary.h"

namespace {

class TeamSummaryTest : public TillFixture {
protected:
    TeamSummaryReport summary() { return fetchTeamSummary(testDatabase(), *prefs, at(18, 0)); }
    static const TeamSummaryRow& row(const TeamSummaryReport& r, const QString& label) {
        for (const TeamSummaryRow& x : r.rows) {
            if (x.label == label)
                return x;
        }
        throw std::runtime_error("no row " + label.toStdString());
    }
};

TEST_F(TeamSummaryTest, SessionFiguresAndCashInDrawer) {
    act("OPEN", 100, at(9, 0));
    invoice(at(10, 0), "CASH", 50);
    invoice(at(11, 0), "CASH", 20);
    act("WITHDRAWAL", 30, at(12, 0));
    act("CLOSE", 140, at(17, 0));

    const TeamSummaryReport r = summary();
    QStringList labels;
    for (const TeamSummaryRow& x : r.rows)
        labels << x.label;
    EXPECT_EQ(labels, (QStringList{"OPEN", "CASH", "CARD", "PAY LATER", "CASH REFUND", "CARD REFUND", "CASH WITHDRAWAL",
                                   "CLOSE", "CASH IN DRAWER"}));
    EXPECT_EQ(r.username, QStringLiteral("alice"));
    EXPECT_EQ(row(r, "OPEN").totalCents, 10000);
    EXPECT_EQ(row(r, "CASH").totalCents, 7000);
    EXPECT_EQ(row(r, "CASH").userCents, 7000);
    EXPECT_EQ(row(r, "CASH WITHDRAWAL").totalCents, 3000);
    EXPECT_EQ(row(r, "CASH WITHDRAWAL").userCents, 3000);
    EXPECT_EQ(row(r, "CLOSE").totalCents, 14000);
    EXPECT_EQ(row(r, "CASH IN DRAWER").totalCents, 14000);
    EXPECT_EQ(row(r, "CASH IN DRAWER").userCents, 0);
    EXPECT_EQ(r.GlobaloverallOpenCloseSummary.openCents, 10000);
    EXPECT_EQ(r.GlobaloverallOpenCloseSummary.closeCents, 14000);
    EXPECT_EQ(r.GlobaloverallOpenCloseSummary.dayCashSalesCents, 7000);
}

TEST_F(TeamSummaryTest, OnlyTheUsersInvoicesInsideTheWindowCountByExactType) {
    act("OPEN", 100, at(9, 0));
    invoice(at(8, 59, 59), "CASH", 1000); // before the opening
    invoice(at(9, 0), "CASH", 10);        // at the opening second: inside
    invoice(at(12, 0), "CARD", 40);
    invoice(at(12, 30), "PayLater", 15);
    invoice(at(12, 31), "PAYLATER", 500);                      // not exactly "PayLater"
    invoice(at(13, 0), "CASH", 8, 1);                          // cash refund
    invoice(at(13, 5), "CARD", 4, 1);                          // card refund
    invoice(at(14, 0), "CASH", 700, 0, QStringLiteral("bob")); // another user
    act("CLOSE", 102, at(17, 0));
    invoice(at(17, 0, 1), "CASH", 2000); // after the closing

    const TeamSummaryReport r = summary();
    EXPECT_EQ(row(r, "CASH").totalCents, 1000);
    EXPECT_EQ(row(r, "CARD").totalCents, 4000);
    EXPECT_EQ(row(r, "PAY LATER").totalCents, 1500);
    EXPECT_EQ(row(r, "CASH REFUND").totalCents, 800);
    EXPECT_EQ(row(r, "CARD REFUND").totalCents, 400);
    EXPECT_EQ(row(r, "CASH IN DRAWER").totalCents, (100 + 10 - 8) * 100);
}

TEST_F(TeamSummaryTest, LatestSessionOfTodayIsTheWindow) {
    act("OPEN", 50, at(7, 0));
    invoice(at(7, 30), "CASH", 11);
    act("CLOSE", 61, at(8, 0));
    act("OPEN", 100, at(9, 0));
    invoice(at(9, 30), "CASH", 22);
    act("CLOSE", 122, at(10, 0));

    const TeamSummaryReport r = summary();
    EXPECT_EQ(row(r, "OPEN").totalCents, 10000);
    EXPECT_EQ(row(r, "CASH").totalCents, 2200);
    EXPECT_EQ(row(r, "CLOSE").totalCents, 12200);
}

// The second session of the day has no closing of its own (it was never stored): today's latest closing is the
// first session's, and a window between it and the new opening would count the sales between the two sessions.
TEST_F(TeamSummaryTest, AClosingOlderThanTheOpeningIsRefused) {
    act("OPEN", 50, at(7, 0));
    invoice(at(7, 30), "CASH", 11);
    act("CLOSE", 61, at(8, 0));
    invoice(at(8, 30), "CASH", 5, 0, QStringLiteral("bob"));
    act("OPEN", 100, at(9, 0));
    invoice(at(9, 30), "CASH", 22);

    try {
        summary();
        FAIL() << "a summary was made from an earlier session's closing";
    } catch (const std::runtime_error& e) {
        EXPECT_STREQ(e.what(), "This session's closing is missing: today's latest closing (08:00:00) was recorded "
                               "before its opening (09:00:00). No figures were taken; close the till again.");
    }
}

TEST_F(TeamSummaryTest, AClosingStampedBeforeItsOpeningIsRefused) {
    act("OPEN", 100, at(13, 0));
    invoice(at(12, 30), "CASH", 22);
    act("CLOSE", 122, at(12, 0)); // the clock was put back in between
    EXPECT_THROW(summary(), std::runtime_error);
}

TEST_F(TeamSummaryTest, OnlyOneSessionRowOfTodayFails) {
    act("OPEN", 100, at(9, 0, 0, -1)); // opened yesterday
    act("CLOSE", 100, at(17, 0));
    EXPECT_THROW(summary(), std::runtime_error);
}

// Without an opening and a closing of today there is nothing to report: no rows, whatever else was stored, and the
// figures of the close-of-day log are all 0.
TEST_F(TeamSummaryTest, NoSessionOfTodayGivesNoRows) {
    act("OPEN", 100, at(9, 0, 0, -1));
    act("CLOSE", 100, at(17, 0, 0, -1));
    invoice(at(17, 59), "CASH", 20);
    const TeamSummaryReport r = summary();
    EXPECT_TRUE(r.rows.isEmpty());
    EXPECT_EQ(r.totalCents(QStringLiteral("CASH")), 0);
    EXPECT_EQ(r.GlobaloverallOpenCloseSummary.openCents, 0);
    EXPECT_EQ(r.GlobaloverallOpenCloseSummary.expectedCashCents(), 0);
}

} // namespace
