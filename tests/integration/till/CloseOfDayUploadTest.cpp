// The close of the day, through to the back office: sessions with awkward amounts are recorded on a real SQLite
// file, summed by the team summary, stored as the close-of-day log and posted over HTTPS to the back-office
// simulator. The figures are checked as the back office received them, written as JSON numbers.
#include "TillFixture.h"

#include "backoffice/ApiService.h"
#include "backoffice/CustomHttpClient.h"
#include "backoffice/DocumentUploader.h"
#include "store/OpenCloseLogRepository.h"
#include "support/AwaitTask.h"
#include "support/Simulator.h"
#include "till/TeamSummary.h"

#include <cmath>
#include <iterator>
#include <memory>
#include <ostream>
#include <regex>
#include <string>
#include <vector>

using Json = nlohmann::ordered_json;

namespace {

struct Sale {
    const char* type;
    double amount; // as stored in the invoice row
    int isRefund;
    int times; // that many rows of it
};

// The figures of the uploaded log, as the JSON writes them.
struct Figures {
    const char* opening_cash;
    const char* cash;
    const char* card;
    const char* cashrefund;
    const char* cardreffund;
    const char* paidsale;
    const char* cashindrawer;
    const char* difference;
    const char* cashwithdrawal;
};

struct SessionCase {
    const char* name;
    double opening;
    std::vector<Sale> sales;
    std::vector<double> withdrawals;
    double counted;
    Figures expected;
};

// The case's name in test listings (not its bytes).
void PrintTo(const SessionCase& c, std::ostream* os) {
    *os << c.name;
}

const char* const figureKeys[] = {"opening_cash", "cash",         "card",       "cashrefund",    "cardreffund",
                                  "paidsale",     "cashindrawer", "difference", "cashwithdrawal"};

const SessionCase sessionCases[] = {
    // 0.75 kg at 12.50 and 3.50: 12.875, stored as 12.88; 120.00 counted.
    {"WeighedSaleOver",
     100.00,
     {{"CASH", 12.88, 0, 1}},
     {},
     120.00,
     {"100.0", "12.88", "0.0", "0.0", "0.0", "12.88", "112.88", "7.12", "120.0"}},
    {"ManySmallSalesBalanced",
     100.00,
     {{"CASH", 0.1, 0, 30}, {"CASH", 0.2, 0, 30}, {"CASH", 0.35, 0, 30}, {"CARD", 0.35, 0, 7}},
     {},
     119.50,
     {"100.0", "19.5", "2.45", "0.0", "0.0", "21.95", "119.5", "0.0", "119.5"}},
    {"BusyDayBalanced",
     150.00,
     {{"CASH", 9.38, 0, 20},
      {"CASH", 0.35, 0, 100},
      {"CASH", 12.88, 0, 30},
      {"CASH", 3.1, 0, 100},
      {"CASH", 1.15, 0, 1}},
     {},
     1070.15,
     {"150.0", "920.15", "0.0", "0.0", "0.0", "920.15", "1070.15", "0.0", "1070.15"}},
    {"RefundsAndWithdrawalsBalanced",
     200.00,
     {{"CASH", 19.99, 0, 3},
      {"CASH", 9.38, 0, 2},
      {"CASH", 0.35, 0, 11},
      {"CARD", 12.10, 0, 1},
      {"CARD", 7.45, 0, 3},
      {"CASH", 0.35, 1, 2},
      {"CASH", 9.38, 1, 1},
      {"CARD", 7.45, 1, 1}},
     {50.10, 0.30, 33.33},
     188.77,
     {"200.0", "82.58", "34.45", "10.08", "7.45", "117.03", "188.77", "0.0", "188.77"}},
    {"ShortByACent",
     50.00,
     {{"CASH", 0.1, 0, 3}, {"CASH", 0.2, 0, 3}},
     {0.30},
     50.59,
     {"50.0", "0.9", "0.0", "0.0", "0.0", "0.9", "50.6", "-0.01", "50.59"}},
    // Rows kept from before sales were rounded to the cent: each counts with its own rounded amount.
    {"StoredRemaindersBalanced",
     20.00,
     {{"CASH", 9.375, 0, 2}, {"CASH", 0.1 + 0.2, 0, 10}, {"CASH", 0.1 + 0.2, 1, 1}},
     {},
     41.46,
     {"20.0", "21.76", "0.0", "0.3", "0.0", "21.76", "41.46", "0.0", "41.46"}},
};

class CloseOfDayUploadTest : public TillFixture, public ::testing::WithParamInterface<SessionCase> {
protected:
    static void SetUpTestSuite() {
        sim_ = std::make_unique<simtesting::SimProcess>(testsupport::sampleCatalogueSimulator());
        ASSERT_TRUE(sim_->start()) << sim_->lastError().toStdString();
    }
    static void TearDownTestSuite() { sim_.reset(); }
    void SetUp() override {
        TillFixture::SetUp();
        ASSERT_TRUE(sim_);
        sim_->reset();
    }

    // Records the session through the till as the dialogs do, closes the register and posts the stored log once;
    // returns the log's param as the back office received it.
    Json closeAndUpload(const SessionCase& c) {
        act("OPEN", c.opening, at(9, 0));
        int minute = 0;
        for (const Sale& sale : c.sales) {
            for (int i = 0; i < sale.times; ++i, ++minute)
                invoice(at(10, 0).addSecs(minute * 60), sale.type, sale.amount, sale.isRefund);
        }
        for (const double withdrawal : c.withdrawals)
            act("WITHDRAWAL", withdrawal, at(10, 0).addSecs(++minute * 60));
        act("CLOSE", c.counted, at(20, 0));

        now = at(20, 1);
        const TeamSummaryReport report = fetchTeamSummary(testDatabase(), *prefs, now);
        if (!till->closeRegister(&report))
            throw std::runtime_error("no close-of-day log was stored");
        const QList<OpenCloseLogModel> logs = OpenCloseLogRepository(testDatabase()).getUnsentLogs();
        if (logs.size() != 1 || !logs[0].rowid)
            throw std::runtime_error("expected one waiting log");

        const AppConfig config = testsupport::simulatorConfig(*sim_);
        DocumentUploader uploader(testDatabase(), endpoints::posApi(config.posUrl),
                                  CustomHttpClient::createCustomHttpClient(config.caFile));
        const uploadrules::Verdict verdict = testsupport::awaitTask(uploader.upload(
            PendingDocument{PendingDocument::Kind::TillLog, *logs[0].rowid, logs[0].logdata, {}}, sim_->apiKey()));
        if (verdict.outcome != uploadrules::Outcome::Sent)
            throw std::runtime_error("the log was not accepted: " + verdict.message.toStdString());
        const Json received = sim_->received()["tillLogs"];
        if (received.size() != 1)
            throw std::runtime_error("the back office holds " + std::to_string(received.size()) + " logs");
        return received[0]["document"]["param"];
    }

    static inline std::unique_ptr<simtesting::SimProcess> sim_;
};

TEST_P(CloseOfDayUploadTest, UploadedFiguresAreExactCents) {
    const SessionCase& c = GetParam();
    const Json param = closeAndUpload(c);

    QList<std::string> keys;
    for (auto it = param.begin(); it != param.end(); ++it)
        keys.append(it.key());
    EXPECT_EQ(keys,
              (QList<std::string>{"company_name", "date", "opening_cash", "cash", "cheque", "card", "gift",
                                  "cashrefund", "cardreffund", "chequerefund", "creditsale", "paidsale", "cashindrawer",
                                  "difference", "cashwithdrawal", "balancepaid", "username", "api"}));

    const char* const expected[] = {c.expected.opening_cash, c.expected.cash,        c.expected.card,
                                    c.expected.cashrefund,   c.expected.cardreffund, c.expected.paidsale,
                                    c.expected.cashindrawer, c.expected.difference,  c.expected.cashwithdrawal};
    const std::regex atMostTwoDecimals(R"(-?[0-9]+\.[0-9]{1,2})");
    for (std::size_t i = 0; i < std::size(figureKeys); ++i) {
        const Json& figure = param[figureKeys[i]];
        ASSERT_TRUE(figure.is_number_float()) << figureKeys[i];
        const std::string written = figure.dump();
        EXPECT_TRUE(std::regex_match(written, atMostTwoDecimals)) << figureKeys[i] << ": " << written;
        EXPECT_EQ(written, expected[i]) << figureKeys[i];
    }
    // A drawer that balanced is sent as exactly 0, which a back office may compare with ==.
    if (std::string(c.expected.difference) == "0.0") {
        EXPECT_EQ(param["difference"].get<double>(), 0.0);
        EXPECT_FALSE(std::signbit(param["difference"].get<double>()));
    }
}

INSTANTIATE_TEST_SUITE_P(Sessions, CloseOfDayUploadTest, ::testing::ValuesIn(sessionCases),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
