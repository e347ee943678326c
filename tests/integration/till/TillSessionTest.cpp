/*
 * Runs TillSession against a real database: the ids, stamps and users of till actions, whether the
 * signed-in user's till is open, validation of amount text, a closing the database fails to store,
 * and the close-of-day log that closeRegister writes. The failed-closing test runs once per
 * DiskFault kind, each paired with the reason its error text must carry. CloseRegisterTest stores
 * one whole day (opening, sales by two users, a cash refund, a withdrawal, a closing) and takes
 * the team summary at a fixed moment, against which the log row and its JSON document are checked.
 */
#include "TillFixture.h"

#include "store/OpenCloseLogRepository.h"
#include "store/SettingsRepository.h"
#include "support/DiskFaults.h"
#include "support/TestDatabase.h"

using Json = nlohmann::ordered_json;

namespace {

class TillSessionTest : public TillFixture {};

TEST_F(TillSessionTest, ActionsGetConsecutiveIdsTheirTimeAndTheUser) {
    // The stored stamp keeps milliseconds (.250), unlike the log date checked further down.
    const OpenCloseModel open = act("OPEN", 100, QDateTime(QDate(2026, 12, 14), QTime(9, 0, 1, 250)));
    EXPECT_EQ(open.id, 1);
    // Changing the preference between two actions shows the username is read at each action, not
    // once when the session was built.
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
    // Setting now without an action: the check runs against the clock before anything is stored.
    now = at(8, 0);
    EXPECT_FALSE(till->isTillOpen()); // nothing today
    act("OPEN", 100, at(8, 0, 0, -1));
    // act left the clock on yesterday; moving it back to today makes yesterday's opening not
    // count.
    now = at(8, 0);
    EXPECT_FALSE(till->isTillOpen()); // opened yesterday only
    act("OPEN", 100, at(9, 0));
    EXPECT_TRUE(till->isTillOpen());
    act("WITHDRAWAL", 30, at(10, 0));
    EXPECT_TRUE(till->isTillOpen());
    act("CLOSE", 70, at(11, 0));
    EXPECT_FALSE(till->isTillOpen());
    prefs->setString(PrefKeys::username, QStringLiteral("bob"));
    // The rows are unchanged; only the signed-in user differs, and that user has no action today,
    // so the till reads as closed for them.
    EXPECT_FALSE(till->isTillOpen()); // another user's session is not this user's
}

TEST_F(TillSessionTest, AmountFieldValidation) {
    // An empty text and a text that is not a number get different messages; std::nullopt means the
    // amount is accepted.
    EXPECT_EQ(TillSession::amountProblem(QString()), QStringLiteral("Please enter an amount"));
    EXPECT_EQ(TillSession::amountProblem(QStringLiteral("12.5.0")), QStringLiteral("Please enter a valid amount"));
    EXPECT_EQ(TillSession::amountProblem(QStringLiteral("2468.50")), std::nullopt);
}

// The day's second session ends with a closing the database cannot store: the cashier is told, the till stays
// open, and no summary is made from the first session's closing.
struct ClosingFault {
    // The fault to switch on and the reason the closing error must name for it.
    testsupport::DiskFault fault;
    const char* says;
};

// Lets gtest print a parameter by its fault name rather than as raw bytes.
void PrintTo(const ClosingFault& c, std::ostream* os) {
    *os << testsupport::diskFaultName(c.fault);
}

class FailedClosingTest : public TillFixture, public ::testing::WithParamInterface<ClosingFault> {};

TEST_P(FailedClosingTest, IsAnErrorAndNoSummaryTakesTheEarlierClosing) {
    act("OPEN", 50, at(8, 0));
    invoice(at(8, 30), "CASH", 11);
    act("CLOSE", 61, at(9, 0));
    act("OPEN", 100, at(13, 0));
    invoice(at(14, 0), "CASH", 22.5);

    // Kept in a unique_ptr so lift() can end the fault midway, while the destructor still ends it
    // if an assertion returns early.
    auto fault = std::make_unique<testsupport::ScopedDiskFault>(GetParam().fault);
    try {
        act("CLOSE", 122.5, at(17, 0));
        // ADD_FAILURE rather than FAIL, so the checks after a wrongly accepted closing still run.
        ADD_FAILURE() << "a closing that was not stored passed for stored";
    } catch (const DatabaseError& e) {
        EXPECT_EQ(e.text(), QStringLiteral("The closing cash was not stored: %1. Nothing was saved; try again.")
                                .arg(QLatin1String(GetParam().says)));
    }
    // Lifted before the later steps, which write to the database again.
    fault->lift();

    // Still three rows (open, close, open): the failed closing stored nothing.
    EXPECT_EQ(OpenCloseRepository(testDatabase()).getAllOpenClose().size(), 3);
    EXPECT_TRUE(till->isTillOpen());
    // Refused because today's latest closing (09:00) is older than the open session's opening
    // (13:00).
    EXPECT_THROW(fetchTeamSummary(testDatabase(), *prefs, at(17, 1)), std::runtime_error);

    EXPECT_TRUE(OpenCloseLogRepository(testDatabase()).getUnsentLogs().isEmpty());

    // Closing again once the disk works gives this session's log.
    act("CLOSE", 122.5, at(17, 5));
    now = at(17, 6);
    const TeamSummaryReport report = fetchTeamSummary(testDatabase(), *prefs, now);
    // Only after a stored closing and its summary does closeRegister write a log.
    ASSERT_TRUE(till->closeRegister(&report));
    const auto logs = OpenCloseLogRepository(testDatabase()).getUnsentLogs();
    ASSERT_EQ(logs.size(), 1);
    const Json param = Json::parse(logs[0].logdata.toStdString())["param"];
    // Only the second session counts: its opening 100 and its cash sale 22.5, not the first
    // session's 11; the field named cashwithdrawal carries the closing amount 122.5.
    EXPECT_EQ(param["opening_cash"], 100.0);
    EXPECT_EQ(param["cash"], 22.5);
    EXPECT_EQ(param["cashwithdrawal"], 122.5);
}

// The name generator gives each instance the fault's name, so the two runs end in FileSizeLimit
// and ReadOnly.
INSTANTIATE_TEST_SUITE_P(
    Faults, FailedClosingTest,
    ::testing::Values(ClosingFault{testsupport::DiskFault::FileSizeLimit, "the disk could not be written"},
                      ClosingFault{testsupport::DiskFault::ReadOnly, "the till's data file cannot be written to"}),
    [](const auto& info) { return std::string(testsupport::diskFaultName(info.param.fault)); });

class CloseRegisterTest : public TillFixture {
protected:
    void SetUp() override {
        TillFixture::SetUp();
        // A company setting, which the log document repeats under company_name.
        SettingsRepository(testDatabase())
            .addSetting(Row{{QStringLiteral("name"), QStringLiteral("Company_name")},
                            {QStringLiteral("type"), QStringLiteral("company")},
                            {QStringLiteral("value"), QStringLiteral("Pennywell Ltd")}});
        act("OPEN", 100, at(9, 0));
        invoice(at(10, 0), "CASH", 50);
        invoice(at(11, 0), "CARD", 25);
        invoice(at(11, 30), "CASH", 5, 1);
        // Another user's cash sale counts toward the drawer but not toward the signed-in user's
        // cash figure.
        invoice(at(12, 0), "CASH", 20, 0, QStringLiteral("bob")); // another user's sale: in the drawer all the same
        act("WITHDRAWAL", 30, at(13, 0));
        act("CLOSE", 130, at(17, 0));
        // The clock is set after the day's actions, with 999 ms, to show how the log date treats
        // milliseconds.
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
    // The 999 ms are dropped, not rounded up: the seconds stay at 30.
    EXPECT_EQ(rows[0].log_date, QStringLiteral("2026-12-14 10:15:30"));
    EXPECT_EQ(rows[0].username, QStringLiteral("alice"));
    EXPECT_EQ(rows[0].isSent, 0);

    // Figures below: cash 50 and card 25 are the signed-in user's, paidsale 75 = 50 + 25;
    // cashindrawer 135 = 100 + 50 + 20 (the other user's cash) - 5 refund - 30 withdrawal;
    // difference -5 = closing 130 - 135.
    const Json doc = Json::parse(rows[0].logdata.toStdString());
    EXPECT_EQ(QString::fromStdString(doc["param"]["date"].get<std::string>()), rows[0].log_date);
    // The filename is the closing moment's day, month, year, hours, minutes and seconds, followed
    // by .ocr.
    EXPECT_EQ(doc["filename"], "14122026101530.ocr");
    EXPECT_EQ(doc["command"], "posopencloselog");
    EXPECT_TRUE(doc["api"].is_null());
    EXPECT_TRUE(doc["param"]["api"].is_null());

    QList<std::string> keys;
    for (auto it = doc.begin(); it != doc.end(); ++it)
        keys.append(it.key());
    // ordered_json keeps insertion order, so this checks the order in which the document's
    // top-level keys were written.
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
    // An hour later, so the moment-based filename of the second log differs from the first's.
    now = now.addSecs(3600);
    till->closeRegister(&report);
    const auto rows = logs();
    ASSERT_EQ(rows.size(), 2);
    EXPECT_NE(Json::parse(rows[0].logdata.toStdString())["filename"],
              Json::parse(rows[1].logdata.toStdString())["filename"]);
}

TEST_F(CloseRegisterTest, WithoutACompletedSummaryNothingIsStored) {
    // A null report stands for a summary that was never completed: false is returned and no log is
    // stored.
    EXPECT_FALSE(till->closeRegister(nullptr));
    EXPECT_TRUE(logs().isEmpty());
}

} // namespace
