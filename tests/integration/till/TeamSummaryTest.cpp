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
    EXPECT_DOUBLE_EQ(row(r, "OPEN").total, 100);
    EXPECT_DOUBLE_EQ(row(r, "CASH").total, 70);
    EXPECT_DOUBLE_EQ(row(r, "CASH").user, 70);
    EXPECT_DOUBLE_EQ(row(r, "CASH WITHDRAWAL").total, 30);
    EXPECT_DOUBLE_EQ(row(r, "CASH WITHDRAWAL").user, 30);
    EXPECT_DOUBLE_EQ(row(r, "CLOSE").total, 140);
    EXPECT_DOUBLE_EQ(row(r, "CASH IN DRAWER").total, 140);
    EXPECT_DOUBLE_EQ(row(r, "CASH IN DRAWER").user, 0);
    EXPECT_DOUBLE_EQ(r.GlobaloverallOpenCloseSummary.overall_open, 100);
    EXPECT_DOUBLE_EQ(r.GlobaloverallOpenCloseSummary.overall_close, 140);
    EXPECT_DOUBLE_EQ(r.GlobaloverallOpenCloseSummary.cashin, 70);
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
    EXPECT_DOUBLE_EQ(row(r, "CASH").total, 10);
    EXPECT_DOUBLE_EQ(row(r, "CARD").total, 40);
    EXPECT_DOUBLE_EQ(row(r, "PAY LATER").total, 15);
    EXPECT_DOUBLE_EQ(row(r, "CASH REFUND").total, 8);
    EXPECT_DOUBLE_EQ(row(r, "CARD REFUND").total, 4);
    EXPECT_DOUBLE_EQ(row(r, "CASH IN DRAWER").total, 100 + 10 - 8);
}

TEST_F(TeamSummaryTest, LatestSessionOfTodayIsTheWindow) {
    act("OPEN", 50, at(7, 0));
    invoice(at(7, 30), "CASH", 11);
    act("CLOSE", 61, at(8, 0));
    act("OPEN", 100, at(9, 0));
    invoice(at(9, 30), "CASH", 22);
    act("CLOSE", 122, at(10, 0));

    const TeamSummaryReport r = summary();
    EXPECT_DOUBLE_EQ(row(r, "OPEN").total, 100);
    EXPECT_DOUBLE_EQ(row(r, "CASH").total, 22);
    EXPECT_DOUBLE_EQ(row(r, "CLOSE").total, 122);
}

TEST_F(TeamSummaryTest, OnlyOneSessionRowOfTodayFails) {
    act("OPEN", 100, at(9, 0, 0, -1)); // opened yesterday
    act("CLOSE", 100, at(17, 0));
    EXPECT_THROW(summary(), std::runtime_error);
}

TEST_F(TeamSummaryTest, NoSessionGivesZeros) {
    const TeamSummaryReport r = summary();
    ASSERT_EQ(r.rows.size(), 9);
    for (const TeamSummaryRow& x : r.rows) {
        EXPECT_DOUBLE_EQ(x.total, 0) << x.label.toStdString();
        EXPECT_DOUBLE_EQ(x.user, 0) << x.label.toStdString();
    }
}

} // namespace
