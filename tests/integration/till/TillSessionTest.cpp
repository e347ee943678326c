#include "TillFixture.h"

#include "store/OpenCloseLogRepository.h"
#include "store/SettingsRepository.h"
#include "support/TestDatabase.h"

using Json = nlohmann::ordered_json;

namespace {

class TillSessionTest : public TillFixture {};

TEST_F(TillSessionTest, ActionsGetConsecutiveIdsTheirTimeAndTheUser) {
    const OpenCloseModel open = act("OPEN", 100, QDateTime(QDate(2026, 12, 14), QTime(9, 0, 1, 250)));
    EXPECT_EQ(open.id, 1);
    prefs->setString(PrefKeys::username, QStringLiteral("bob"));
    const OpenCloseModel out = act("WITHDRAWAL", 30, at(10, 0));
    EXPECT_EQ(out.id, 2);

    const auto rows = OpenCloseRepository(testDatabase()).getAllOpenClose();
    ASSERT_EQ(rows.size(), 2);
    EXPECT_EQ(rows[0].dates_1, QStringLiteral("2026-12-14T09:00:01.250"));
    EXPECT_EQ(rows[0].username, QStringLiteral("alice"));
    EXPECT_EQ(rows[0].action_1, QStringLiteral("OPEN"));
    EXPECT_DOUBLE_EQ(rows[0].amount, 100);
    EXPECT_EQ(rows[1].username, QStringLiteral("bob"));
    EXPECT_EQ(rows[1].action_1, QStringLiteral("WITHDRAWAL"));
}

TEST_F(TillSessionTest, TillIsOpenUntilTheLatestActionOfTodayIsAClosing) {
    now = at(8, 0);
    EXPECT_FALSE(till->isTillOpen()); // nothing today
    act("OPEN", 100, at(8, 0, 0, -1));
    now = at(8, 0);
    EXPECT_FALSE(till->isTillOpen()); // opened yesterday only
    act("OPEN", 100, at(9, 0));
    EXPECT_TRUE(till->isTillOpen());
    act("WITHDRAWAL", 30, at(10, 0));
    EXPECT_TRUE(till->isTillOpen());
    act("CLOSE", 70, at(11, 0));
    EXPECT_FALSE(till->isTillOpen());
    prefs->setString(PrefKeys::username, QStringLiteral("bob"));
    EXPECT_FALSE(till->isTillOpen()); // another user's session is not this user's
}

TEST_F(TillSessionTest, AmountFieldValidation) {
    EXPECT_EQ(TillSession::amountProblem(QString()), QStringLiteral("Please enter an amount"));
    EXPECT_EQ(TillSession::amountProblem(QStringLiteral("12.5.0")), QStringLiteral("Please enter a valid amount"));
    EXPECT_EQ(TillSession::amountProblem(QStringLiteral("2468.50")), std::nullopt);
}

class CloseRegisterTest : public TillFixture {
protected:
    void SetUp() override {
        TillFixture::SetUp();
        SettingsRepository(testDatabase())
            .addSetting(Row{{QStringLiteral("name"), QStringLiteral("Company_name")},
                            {QStringLiteral("type"), QStringLiteral("company")},
                            {QStringLiteral("value"), QStringLiteral("Pennywell Ltd")}});
        act("OPEN", 100, at(9, 0));
        invoice(at(10, 0), "CASH", 50);
        invoice(at(11, 0), "CARD", 25);
        invoice(at(11, 30), "CASH", 5, 1);
        invoice(at(12, 0), "CASH", 20, 0, QStringLiteral("bob")); // another user's sale: in the drawer all the same
        act("WITHDRAWAL", 30, at(13, 0));
        act("CLOSE", 130, at(17, 0));
        now = QDateTime(QDate(2026, 12, 14), QTime(10, 15, 30, 999));
        report = fetchTeamSummary(testDatabase(), *prefs, now);
    }
    static QList<OpenCloseLogModel> logs() { return OpenCloseLogRepository(testDatabase()).getUnsentLogs(); }
    TeamSummaryReport report;
};

TEST_F(CloseRegisterTest, LogRowAndDocumentShareTheClosingMoment) {
    const auto stored = till->closeRegister(&report);
    ASSERT_TRUE(stored);
    const auto rows = logs();
    ASSERT_EQ(rows.size(), 1);
    EXPECT_EQ(rows[0].log_date, QStringLiteral("2026-12-14 10:15:30"));
    EXPECT_EQ(rows[0].username, QStringLiteral("alice"));
    EXPECT_EQ(rows[0].isSent, 0);

    const Json doc = Json::parse(rows[0].logdata.toStdString());
    EXPECT_EQ(QString::fromStdString(doc["param"]["date"].get<std::string>()), rows[0].log_date);
    EXPECT_EQ(doc["filename"], "14122026101530.ocr");
    EXPECT_EQ(doc["command"], "posopencloselog");
    EXPECT_TRUE(doc["api"].is_null());
    EXPECT_TRUE(doc["param"]["api"].is_null());

    QList<std::string> keys;
    for (auto it = doc.begin(); it != doc.end(); ++it)
        keys.append(it.key());
    EXPECT_EQ(keys, (QList<std::string>{"param", "api", "command", "username", "filename"}));
    // Figures: expected cash = opening + the day's cash sales of all users - cash refunds - withdrawals.
    EXPECT_EQ(doc["param"].dump(),
              R"({"company_name":[{"name":"Company_name","type":"company","value":"Pennywell Ltd"}],)"
              R"("date":"2026-12-14 10:15:30","opening_cash":100.0,"cash":50.0,"cheque":0.0,"card":25.0,)"
              R"("gift":0.0,"cashrefund":5.0,"cardreffund":0.0,"chequerefund":0.0,"creditsale":0.0,)"
              R"("paidsale":75.0,"cashindrawer":135.0,"difference":-5.0,"cashwithdrawal":130.0,)"
              R"("balancepaid":0.0,"username":"alice","api":null})");
}

TEST_F(CloseRegisterTest, TwoClosingsOfOneDayGiveTwoLogs) {
    till->closeRegister(&report);
    now = now.addSecs(3600);
    till->closeRegister(&report);
    const auto rows = logs();
    ASSERT_EQ(rows.size(), 2);
    EXPECT_NE(Json::parse(rows[0].logdata.toStdString())["filename"],
              Json::parse(rows[1].logdata.toStdString())["filename"]);
}

TEST_F(CloseRegisterTest, WithoutACompletedSummaryNothingIsStored) {
    EXPECT_FALSE(till->closeRegister(nullptr));
    EXPECT_TRUE(logs().isEmpty());
}

} // namespace
