#include "BackofficeFixture.h"
#include "backoffice/BackgroundTaskService.h"
#include "store/CustomerRepository.h"
#include "store/InvoiceRepository.h"
#include "store/SentJournal.h"
#include "support/DiskFaults.h"
#include "support/TestDatabase.h"

#include <QCoroTask>
#include <QDir>
#include <QSignalSpy>
#include <functional>

using nlohmann::ordered_json;
using namespace std::chrono_literals;

namespace {

using testsupport::CapturedDiagnostics;

class UploadTest : public BackofficeTest {
protected:
    void SetUp() override {
        BackofficeTest::SetUp();
        service_ = std::make_unique<BackgroundTaskService>(context(), 100ms);
    }
    void TearDown() override {
        service_.reset();
        BackofficeTest::TearDown();
    }
    // One tick, awaited.
    void tick() { awaitTask(service_->executeTask()); }
    static int isSent(qint64 id) { return column("Invoices", "isSent", id).toInt(); }

    std::unique_ptr<BackgroundTaskService> service_;
};

TEST_F(UploadTest, AnAcceptedInvoiceIsMarkedSent) {
    const qint64 id = addInvoice(QStringLiteral("20250307090503"));
    service_->startPeriodicTask();
    ASSERT_TRUE(testsupport::waitUntil([&] { return isSent(id) == 1; }));
    EXPECT_FALSE(column("Invoices", "sentAt", id).toString().isEmpty());
    EXPECT_TRUE(column("Invoices", "errorMessage", id).isNull());
    EXPECT_EQ(sim().postCount(QStringLiteral("20250307090503")), 1);
    // The stored document keeps null in place of the key; the posted one carried it (the simulator checks it).
    EXPECT_NE(column("Invoices", "invoiceData", id).toString().indexOf(QStringLiteral("\"api\":null")), -1);
}

TEST_F(UploadTest, CapitalSuccessAnsweredWith201IsAccepted) {
    sim().setFaults({{"status", 201}, {"body", R"({"data":{"status":"SUCCESS"}})"}});
    const qint64 id = addInvoice(QStringLiteral("20250307090504"));
    tick();
    EXPECT_EQ(isSent(id), 1);
}

TEST_F(UploadTest, AServerErrorLeavesTheInvoiceWaitingAndTheNextTickSendsIt) {
    sim().setFaults({{"status", 500}, {"limit", 1}});
    const qint64 id = addInvoice(QStringLiteral("20250307090505"));
    tick();
    EXPECT_EQ(isSent(id), 0);
    EXPECT_TRUE(column("Invoices", "errorMessage", id).isNull());
    tick();
    EXPECT_EQ(isSent(id), 1);
    EXPECT_EQ(sim().postCount(QStringLiteral("20250307090505")), 2);
}

TEST_F(UploadTest, AReplyWithInstatusMarksTheRowFailedWithTheReplyText) {
    sim().setFaults({{"instatus", true}});
    const qint64 id = addInvoice(QStringLiteral("20250307090506"));
    tick();
    EXPECT_EQ(isSent(id), -1);
    const QString message = column("Invoices", "errorMessage", id).toString();
    EXPECT_TRUE(message.contains(QStringLiteral("instatus"))) << message.toStdString();
    EXPECT_TRUE(message.contains(QStringLiteral("success"))) << message.toStdString();
    EXPECT_FALSE(column("Invoices", "errorAt", id).toString().isEmpty());
    // A failed row is not offered again.
    sim().clearFaults();
    tick();
    EXPECT_EQ(sim().postCount(QStringLiteral("20250307090506")), 1);
}

struct ShapeCase {
    const char* name;
    const char* body;
    int isSent;
};

class ReplyShapeTest : public UploadTest, public ::testing::WithParamInterface<ShapeCase> {};

// Replies that are no object leave the row waiting; an object without a data object is a failure of the row.
TEST_P(ReplyShapeTest, DecidesTheRowState) {
    sim().setFaults({{"body", GetParam().body}});
    const qint64 id = addInvoice(QStringLiteral("20250307090507"));
    tick();
    EXPECT_EQ(isSent(id), GetParam().isSent);
}

INSTANTIATE_TEST_SUITE_P(Shapes, ReplyShapeTest,
                         ::testing::Values(ShapeCase{"list", R"([{"data":{"status":"success"}}])", 0},
                                           ShapeCase{"text", R"("success")", 0},
                                           ShapeCase{"truncated", R"({"data":{"status":"suc)", 0},
                                           ShapeCase{"noData", R"({"message":"success"})", -1},
                                           ShapeCase{"dataIsAList", R"({"data":["success"]})", -1},
                                           ShapeCase{"refused", R"({"data":{"status":"error"}})", -1}),
                         [](const auto& info) { return std::string(info.param.name); });

// Each document is made ready while the one before it is posted: a broken one among them is marked failed on its
// own, never posted, and the tick goes on.
TEST_F(UploadTest, AStoredDocumentThatIsNotJsonIsMarkedFailed) {
    const qint64 before = addInvoice(QStringLiteral("20250307090507"));
    const qint64 id = addInvoice(QStringLiteral("20250307090508"));
    const qint64 after = addInvoice(QStringLiteral("20250307090509"));
    InvoiceRepository(testDatabase())
        .runRawQuery(QStringLiteral("UPDATE Invoices SET invoiceData = ? WHERE id = ?"),
                     {QStringLiteral("{\"command\": \"makeinv"), id});
    tick();
    EXPECT_EQ(isSent(id), -1);
    EXPECT_TRUE(column("Invoices", "errorMessage", id).toString().startsWith(QStringLiteral("Other Error: ")));
    EXPECT_EQ(sim().postCount(QStringLiteral("20250307090508")), 0);
    EXPECT_EQ(isSent(before), 1);
    EXPECT_EQ(isSent(after), 1);
}

TEST_F(UploadTest, WithTheNetworkDownRowsWaitAndDrainWhenItReturns) {
    sim().stop();
    const qint64 first = addInvoice(QStringLiteral("20250307090509"));
    const qint64 second = addInvoice(QStringLiteral("20250307090510"));
    QSignalSpy ticks(service_.get(), &BackgroundTaskService::tickFinished);
    service_->startPeriodicTask();
    ASSERT_TRUE(testsupport::waitUntil([&] { return ticks.count() >= 3; }));
    EXPECT_EQ(isSent(first), 0);
    EXPECT_EQ(isSent(second), 0);
    EXPECT_TRUE(column("Invoices", "errorMessage", first).isNull());

    ASSERT_TRUE(sim().start()) << sim().lastError().toStdString();
    ASSERT_TRUE(testsupport::waitUntil([&] { return isSent(first) == 1 && isSent(second) == 1; }));
}

TEST_F(UploadTest, ASlowBackOfficeNeverReceivesARowTwice) {
    sim().setFaults({{"delayMs", 400}});
    const qint64 first = addInvoice(QStringLiteral("20250307090511"));
    const qint64 second = addInvoice(QStringLiteral("20250307090512"));
    service_->startPeriodicTask(); // ticks every 100 ms, each post takes 400 ms
    ASSERT_TRUE(testsupport::waitUntil([&] { return isSent(first) == 1 && isSent(second) == 1; }));
    // A few more ticks pass with nothing left to send.
    QSignalSpy ticks(service_.get(), &BackgroundTaskService::tickFinished);
    ASSERT_TRUE(testsupport::waitUntil([&] { return ticks.count() >= 2; }));
    EXPECT_EQ(sim().postCount(QStringLiteral("20250307090511")), 1);
    EXPECT_EQ(sim().postCount(QStringLiteral("20250307090512")), 1);
}

TEST_F(UploadTest, TillLogsAreMarkedByTheirOwnRow) {
    const qint64 dated = addTillLog(QStringLiteral("2025-03-07 18:00:00"));
    const qint64 undated = addTillLog(QStringLiteral("2025-03-07 18:00:00"), false);
    tick();
    EXPECT_EQ(column("OpenCloselog", "isSent", dated).toInt(), 1);
    EXPECT_FALSE(column("OpenCloselog", "sentAt", dated).toString().isEmpty());
    // Same log_date, but no param.date: failed, found by its row, never posted.
    EXPECT_EQ(column("OpenCloselog", "isSent", undated).toInt(), -1);
    EXPECT_TRUE(column("OpenCloselog", "errorMessage", undated).toString().contains(QStringLiteral("param.date")));
    EXPECT_EQ(sim().postCount(QStringLiteral("07032025180000.ocr")), 1);
    const ordered_json logs = sim().received()["tillLogs"];
    ASSERT_EQ(logs.size(), 1u);
}

TEST_F(UploadTest, AnAcceptedCustomerGetsTheServerCode) {
    const qint64 id = addLocalCustomer(QStringLiteral("Rita"), QStringLiteral("rita@example.test"));
    tick();
    EXPECT_EQ(column("Customers", "isSynced", id).toInt(), 1);
    const QString code = column("Customers", "Cust_code", id).toString();
    const ordered_json customers = sim().received()["customers"];
    ASSERT_EQ(customers.size(), 1u);
    EXPECT_EQ(code.toStdString(), customers[0]["customerCode"].get<std::string>());
    EXPECT_NE(code, QStringLiteral("LOCAL-Rita"));
    EXPECT_FALSE(column("Customers", "SyncedAt", id).toString().isEmpty());
}

TEST_F(UploadTest, ARefusedCustomerIsMarkedFailedAndAnUnreachableOneWaits) {
    const qint64 id = addLocalCustomer(QStringLiteral("Vera"), QStringLiteral("vera@example.test"));
    sim().stop();
    tick();
    EXPECT_EQ(column("Customers", "isSynced", id).toInt(), 0);
    ASSERT_TRUE(sim().start());
    sim().setFaults({{"refuse", true}});
    tick();
    EXPECT_EQ(column("Customers", "isSynced", id).toInt(), -1);
    EXPECT_EQ(column("Customers", "errorMessage", id).toString(), QStringLiteral("Refused by the back office"));
}

// Whatever the back office does with a post, each document goes out once per tick: the HTTP layer never sends it
// again on its own. Documents without an answer wait for the next tick; a customer that may have reached the back
// office is marked failed (a repeated "addcustomer" would create a second customer).
struct OncePerTickCase {
    const char* name;
    ordered_json faults;
    int customerState;          // isSynced after the tick
    const char* customerPrefix; // start of the customer's errorMessage
};

class OncePerTickTest : public UploadTest, public ::testing::WithParamInterface<OncePerTickCase> {};

TEST_P(OncePerTickTest, EveryDocumentIsPostedOnce) {
    const OncePerTickCase& c = GetParam();
    const qint64 invoice = addInvoice(QStringLiteral("20250307110001"));
    const qint64 refund = addRefund(QStringLiteral("20250307110002"));
    const qint64 log = addTillLog(QStringLiteral("2025-03-07 11:00:03"));
    const qint64 customer = addLocalCustomer(QStringLiteral("Olga"), QStringLiteral("olga@example.test"));
    sim().setFaults(c.faults);
    tick();

    EXPECT_EQ(sim().postCount(QStringLiteral("20250307110001")), 1);
    EXPECT_EQ(sim().postCount(QStringLiteral("20250307110002")), 1);
    EXPECT_EQ(sim().postCount(QStringLiteral("07032025110003.ocr")), 1);
    EXPECT_EQ(sim().stats()["commands"].value("addcustomer", 0), 1) << sim().stats().dump();
    EXPECT_EQ(isSent(invoice), 0);
    EXPECT_EQ(isSent(refund), 0);
    EXPECT_EQ(column("OpenCloselog", "isSent", log).toInt(), 0);
    EXPECT_EQ(column("Customers", "isSynced", customer).toInt(), c.customerState);
    const QString message = column("Customers", "errorMessage", customer).toString();
    EXPECT_TRUE(message.startsWith(QString::fromLatin1(c.customerPrefix))) << message.toStdString();

    // The next tick offers the waiting documents once more, not the failed customer.
    sim().clearFaults();
    tick();
    EXPECT_EQ(isSent(invoice), 1);
    EXPECT_EQ(isSent(refund), 1);
    EXPECT_EQ(column("OpenCloselog", "isSent", log).toInt(), 1);
    EXPECT_EQ(sim().postCount(QStringLiteral("20250307110001")), 2);
    EXPECT_EQ(sim().stats()["commands"].value("addcustomer", 0), 1);
}

INSTANTIATE_TEST_SUITE_P(
    ServerFaults, OncePerTickTest,
    ::testing::Values(OncePerTickCase{"closedWithoutReply", {{"close", true}}, -1, "Network Error: "},
                      OncePerTickCase{"resetWithoutReply", {{"reset", true}}, -1, "Network Error: "},
                      OncePerTickCase{"serverError", {{"status", 500}}, -1, "Simulated server error"},
                      OncePerTickCase{"notJson", {{"nonJson", true}}, -1, "Unknown error"}),
    [](const auto& info) { return std::string(info.param.name); });

// Whatever happens in the middle of a tick, every sale the back office accepted is marked sent when the tick ends, a
// refused one is marked failed, one without an answer waits, and no sale is posted twice in one tick; the next tick
// posts only the waiting ones, once.
struct MidTickCase {
    const char* name;
    ordered_json faults; // on the sales' posts
    std::vector<int> isSent;
};

class MidTickFailureTest : public UploadTest, public ::testing::WithParamInterface<MidTickCase> {};

TEST_P(MidTickFailureTest, AcceptedSalesAreMarkedAndTheOthersWait) {
    const MidTickCase& c = GetParam();
    QStringList names;
    std::vector<qint64> ids;
    for (int i = 1; i <= 7; ++i) {
        names << QStringLiteral("2025030712000%1").arg(i);
        ids.push_back(addInvoice(names.back()));
    }
    sim().setFaults(c.faults);
    tick();

    // A sale with an answer was posted once. One left waiting was posted at most once: a post can also fail before
    // it reaches the back office (the connection it was to go out on closes first), and then the back office never
    // saw it.
    std::vector<int> firstTickPosts;
    for (size_t i = 0; i < ids.size(); ++i) {
        SCOPED_TRACE(names[qsizetype(i)].toStdString());
        firstTickPosts.push_back(sim().postCount(names[qsizetype(i)]));
        if (c.isSent[i] == 0)
            EXPECT_LE(firstTickPosts.back(), 1);
        else
            EXPECT_EQ(firstTickPosts.back(), 1);
        EXPECT_EQ(isSent(ids[i]), c.isSent[i]);
        EXPECT_EQ(column("Invoices", "sentAt", ids[i]).toString().isEmpty(), c.isSent[i] != 1);
        EXPECT_EQ(column("Invoices", "errorMessage", ids[i]).toString().isEmpty(), c.isSent[i] != -1);
    }

    sim().clearFaults();
    tick();
    size_t stored = 0;
    for (size_t i = 0; i < ids.size(); ++i) {
        SCOPED_TRACE(names[qsizetype(i)].toStdString());
        const bool waited = c.isSent[i] == 0;
        EXPECT_EQ(isSent(ids[i]), waited ? 1 : c.isSent[i]);
        EXPECT_EQ(sim().postCount(names[qsizetype(i)]), firstTickPosts[i] + (waited ? 1 : 0));
        stored += c.isSent[i] == -1 ? 0 : 1;
    }
    EXPECT_EQ(sim().received()["invoices"].size(), stored);
}

INSTANTIATE_TEST_SUITE_P(
    ThirdPost, MidTickFailureTest,
    ::testing::Values(MidTickCase{"closedWithoutReply",
                                  {{"close", true}, {"everyNth", 3}, {"limit", 1}, {"commands", {"makeinvoice"}}},
                                  {1, 1, 0, 1, 1, 1, 1}},
                      MidTickCase{"resetWithoutReply",
                                  {{"reset", true}, {"everyNth", 3}, {"limit", 1}, {"commands", {"makeinvoice"}}},
                                  {1, 1, 0, 1, 1, 1, 1}},
                      MidTickCase{"refused",
                                  {{"refuse", true}, {"everyNth", 3}, {"limit", 1}, {"commands", {"makeinvoice"}}},
                                  {1, 1, -1, 1, 1, 1, 1}},
                      MidTickCase{"backOfficeGoneFromThere",
                                  {{"close", true}, {"after", 2}, {"commands", {"makeinvoice"}}},
                                  {1, 1, 0, 0, 0, 0, 0}}),
    [](const auto& info) { return std::string(info.param.name); });

// An accepted sale is marked sent before the next post goes out, in the journal beside the database, so a till
// stopped while a later post waits for its answer finds the mark when it starts again (opening the file folds the
// journal) and does not post the sale again. The tick's end puts every mark into the table.
TEST_F(UploadTest, AnAcceptedSaleIsMarkedBeforeTheNextPostGoesOut) {
    const qint64 first = addInvoice(QStringLiteral("20250307125001"));
    const qint64 second = addInvoice(QStringLiteral("20250307125002"));
    sim().setFaults({{"delayMs", 1500}, {"after", 1}, {"limit", 1}, {"commands", {"makeinvoice"}}});
    bool done = false;
    auto run = [&]() -> QCoro::Task<void> {
        co_await service_->executeTask();
        done = true;
    };
    auto tickTask = run();
    ASSERT_TRUE(testsupport::waitUntil([&] { return sim().postCount(QStringLiteral("20250307125002")) == 1; }));
    EXPECT_FALSE(done);
    const QList<SentJournal::Mark> marks = SentJournal(testDatabase()).marks();
    ASSERT_EQ(marks.size(), 1);
    EXPECT_EQ(marks[0].id, first);
    EXPECT_EQ(marks[0].transactionNumber, QStringLiteral("20250307125001"));
    AppDatabase reader;
    reader.openAt(testDatabase().openPath());
    EXPECT_EQ(InvoiceRepository(reader).getInvoiceById(first)->isSent, 1);
    EXPECT_EQ(InvoiceRepository(reader).getInvoiceById(second)->isSent, 0);
    ASSERT_TRUE(testsupport::waitUntil([&] { return done; }));
    EXPECT_EQ(isSent(second), 1);
    EXPECT_TRUE(SentJournal(testDatabase()).marks().isEmpty());
    EXPECT_EQ(sim().postCount(QStringLiteral("20250307125001")), 1);
    // The connection stays at full durability for a sale.
    EXPECT_EQ(
        InvoiceRepository(testDatabase()).runRawQuery(QStringLiteral("PRAGMA synchronous")).first().first().toInt(), 2);
}

// A mark that cannot be written (neither in the journal of sent sales nor in its row) ends the tick: that sale waits,
// and the sales after it are not posted (their outcome could not be recorded either). The next tick posts the waiting
// sale once more and the rest once; the back office keeps each of them once.
TEST_F(UploadTest, AMarkThatCannotBeWrittenEndsTheTick) {
    QStringList names;
    std::vector<qint64> ids;
    for (int i = 1; i <= 5; ++i) {
        names << QStringLiteral("2025030713000%1").arg(i);
        ids.push_back(addInvoice(names.back()));
    }
    // A folder where the journal would be: it cannot be opened, and the marks go into the rows.
    ASSERT_TRUE(QDir().mkpath(SentJournal::pathFor(testDatabase().openPath())));
    InvoiceRepository invoices(testDatabase());
    invoices.runRawQuery(QStringLiteral("CREATE TRIGGER refuse_mark BEFORE UPDATE OF isSent ON Invoices "
                                        "WHEN NEW.id = %1 BEGIN SELECT RAISE(ABORT, 'disk refused'); END")
                             .arg(ids[2]));
    CapturedDiagnostics diagnostics;
    tick();
    for (size_t i = 0; i < ids.size(); ++i) {
        SCOPED_TRACE(names[qsizetype(i)].toStdString());
        EXPECT_EQ(isSent(ids[i]), i < 2 ? 1 : 0);
        EXPECT_EQ(sim().postCount(names[qsizetype(i)]), i <= 2 ? 1 : 0);
    }
    EXPECT_TRUE(diagnostics.lines.filter(QStringLiteral("could not be recorded")).size() == 1)
        << diagnostics.lines.join(QLatin1Char('\n')).toStdString();
    EXPECT_TRUE(diagnostics.lines.filter(QStringLiteral("journal of sent sales cannot be written")).size() == 1)
        << diagnostics.lines.join(QLatin1Char('\n')).toStdString();

    invoices.runRawQuery(QStringLiteral("DROP TRIGGER refuse_mark"));
    tick();
    for (size_t i = 0; i < ids.size(); ++i) {
        EXPECT_EQ(isSent(ids[i]), 1) << names[qsizetype(i)].toStdString();
        EXPECT_EQ(sim().postCount(names[qsizetype(i)]), i == 2 ? 2 : 1) << names[qsizetype(i)].toStdString();
    }
    EXPECT_EQ(sim().received()["invoices"].size(), ids.size());
}

TEST_F(UploadTest, ACustomerAnsweredTooLateIsMarkedFailedNotPostedAgain) {
    service_->setCustomerLimit(500ms);
    sim().setFaults({{"delayMs", 2500}, {"commands", {"addcustomer"}}});
    const qint64 id = addLocalCustomer(QStringLiteral("Tom"), QStringLiteral("tom@example.test"));
    tick();
    EXPECT_EQ(column("Customers", "isSynced", id).toInt(), -1);
    const QString message = column("Customers", "errorMessage", id).toString();
    EXPECT_TRUE(message.startsWith(QStringLiteral("Timeout Error: TimeoutException after"))) << message.toStdString();
    // The back office did add the customer (its answer was just late): a second post would duplicate it.
    ASSERT_TRUE(testsupport::waitUntil([&] { return sim().received()["customers"].size() == 1; }));
    tick();
    EXPECT_EQ(sim().stats()["commands"].value("addcustomer", 0), 1);
}

struct EditInFlightCase {
    const char* name;
    bool refused;
};

class EditDuringCustomerUploadTest : public UploadTest, public ::testing::WithParamInterface<EditInFlightCase> {};

// A cashier edits the customer while its post is on the way: the answer must not swallow the edit.
TEST_P(EditDuringCustomerUploadTest, TheEditWaitsAndTheNextTickSendsIt) {
    ordered_json faults{{"delayMs", 1500}, {"commands", {"addcustomer"}}};
    if (GetParam().refused)
        faults["refuse"] = true;
    sim().setFaults(faults);
    const qint64 id = addLocalCustomer(QStringLiteral("Tom"), QStringLiteral("tom@example.test"));

    auto running = testsupport::startTask(service_->executeTask());
    ASSERT_TRUE(testsupport::waitUntil([&] { return sim().stats()["commands"].value("addcustomer", 0) == 1; }));
    ASSERT_FALSE(running.finished());
    CustomerModel edited =
        CustomerModel::fromTableMap(CustomerRepository(testDatabase())
                                        .rawQuery(QStringLiteral("SELECT * FROM Customers WHERE rowid = ?"), {id})
                                        .first());
    edited.Cust_name = QStringLiteral("Tom Baker");
    edited.Cust_phone = QStringLiteral("0117 999 9999");
    ASSERT_EQ(CustomerRepository(testDatabase()).updateCustomerById(edited.toMap(), id), 1);
    ASSERT_TRUE(testsupport::waitUntil([&] { return running.finished(); }));

    EXPECT_EQ(column("Customers", "isSynced", id).toInt(), 0);
    EXPECT_EQ(column("Customers", "Cust_name", id).toString(), QStringLiteral("Tom Baker"));
    EXPECT_EQ(column("Customers", "Cust_phone", id).toString(), QStringLiteral("0117 999 9999"));
    EXPECT_TRUE(column("Customers", "errorMessage", id).isNull());
    EXPECT_TRUE(column("Customers", "SyncedAt", id).isNull());
    const ordered_json first = sim().received()["customers"];
    if (GetParam().refused) {
        EXPECT_EQ(first.size(), 0u);
        EXPECT_EQ(column("Customers", "Cust_code", id).toString(), QStringLiteral("LOCAL-Tom"));
    } else {
        // The code the back office gave the first post is kept on the edited row.
        ASSERT_EQ(first.size(), 1u);
        EXPECT_EQ(column("Customers", "Cust_code", id).toString().toStdString(),
                  first[0]["customerCode"].get<std::string>());
    }

    sim().clearFaults();
    tick();
    EXPECT_EQ(column("Customers", "isSynced", id).toInt(), 1);
    EXPECT_EQ(sim().stats()["commands"].value("addcustomer", 0), 2);
    const ordered_json customers = sim().received()["customers"];
    ASSERT_FALSE(customers.empty());
    const ordered_json& last = customers.back();
    EXPECT_EQ(last["document"]["param"]["customerName"], "Tom Baker");
    EXPECT_EQ(last["document"]["param"]["customerPhone"], "0117 999 9999");
    EXPECT_EQ(column("Customers", "Cust_code", id).toString().toStdString(), last["customerCode"].get<std::string>());
}

INSTANTIATE_TEST_SUITE_P(Answers, EditDuringCustomerUploadTest,
                         ::testing::Values(EditInFlightCase{"accepted", false}, EditInFlightCase{"refused", true}),
                         [](const auto& info) { return std::string(info.param.name); });

// Customers wait only when the back office cannot have seen them.
TEST_F(UploadTest, ACustomerWaitsWhenNothingCanHaveReachedTheBackOffice) {
    const qint64 id = addLocalCustomer(QStringLiteral("Ivy"), QStringLiteral("ivy@example.test"));
    struct Case {
        const char* name;
        std::function<void()> arrange;
    };
    const QString caFile = config_.caFile;
    const QString posUrl = config_.posUrl;
    const Case cases[] = {
        {"noAddress", [&] { config_.posUrl.clear(); }},
        {"refusedConnection", [&] { sim().stop(); }},
        {"untrustedCertificate", [&] { config_.caFile = sim().wrongCaFile(); }},
        {"unknownHost", [&] { config_.posUrl = QStringLiteral("https://host.invalid"); }},
    };
    for (const Case& c : cases) {
        c.arrange();
        service_ = std::make_unique<BackgroundTaskService>(context(), 100ms);
        tick();
        EXPECT_EQ(column("Customers", "isSynced", id).toInt(), 0) << c.name;
        EXPECT_TRUE(column("Customers", "errorMessage", id).isNull()) << c.name;
        config_.caFile = caFile;
        config_.posUrl = posUrl;
        if (!sim().isRunning()) {
            ASSERT_TRUE(sim().start());
        }
    }
    EXPECT_EQ(sim().stats()["commands"].value("addcustomer", 0), 0);
    service_ = std::make_unique<BackgroundTaskService>(context(), 100ms);
    tick();
    EXPECT_EQ(column("Customers", "isSynced", id).toInt(), 1);
}

TEST_F(UploadTest, TheCauseOfWaitingRowsIsLoggedOnceWhileItRepeats) {
    CapturedDiagnostics log;
    addInvoice(QStringLiteral("20250307120001"));
    addInvoice(QStringLiteral("20250307120002"));
    sim().setFaults({{"status", 500}});
    tick();
    tick();
    sim().setFaults({{"nonJson", true}});
    tick();
    const QString text = log.lines.join(QLatin1Char('\n'));
    EXPECT_EQ(text.count(QStringLiteral("Failed to post data")), 1) << text.toStdString();
    EXPECT_EQ(text.count(QStringLiteral("FormatException")), 1) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("500"))) << text.toStdString();
}

TEST_F(UploadTest, ASingleInvoiceUploadWaitsForTheRunningTick) {
    sim().setFaults({{"delayMs", 600}, {"limit", 1}});
    const qint64 first = addInvoice(QStringLiteral("20250307130001"));
    auto tickTask = testsupport::startTask(service_->executeTask());
    ASSERT_TRUE(service_->isRunning());
    // A failed row, as the sales log offers it for "Retry Sync"; stored while the tick runs.
    const qint64 second = addInvoice(QStringLiteral("20250307130002"));
    InvoiceRepository(testDatabase()).markInvoiceAsFailed(second, QStringLiteral("refused"));
    const BackgroundTaskService::SingleUpload result = awaitTask(service_->uploadInvoiceById(second));
    EXPECT_TRUE(tickTask.finished()); // the single upload started only after the tick
    EXPECT_EQ(result.result, BackgroundTaskService::SingleUpload::Result::Sent);
    EXPECT_EQ(isSent(first), 1);
    EXPECT_EQ(isSent(second), 1);
    EXPECT_EQ(sim().postCount(QStringLiteral("20250307130002")), 1);

    using R = BackgroundTaskService::SingleUpload::Result;
    EXPECT_EQ(awaitTask(service_->uploadInvoiceById(second)).result, R::AlreadySent);
    EXPECT_EQ(awaitTask(service_->uploadInvoiceById(999)).result, R::NotFound);
    sim().setFaults({{"refuse", true}});
    const qint64 third = addInvoice(QStringLiteral("20250307130003"));
    const auto refused = awaitTask(service_->uploadInvoiceById(third));
    EXPECT_EQ(refused.result, R::Failed);
    EXPECT_TRUE(refused.message.contains(QStringLiteral("Refused by the back office")))
        << refused.message.toStdString();
    EXPECT_EQ(isSent(third), -1);
    EXPECT_EQ(sim().postCount(QStringLiteral("20250307130001")), 1);
}

// A sale whose mark waits in the journal (a till stopped before the fold, and a database that cannot take the mark
// yet) is never posted again: not by a tick, not by "Retry Sync". Once the table can be written it is marked.
TEST_F(UploadTest, ASaleWhoseMarkWaitsInTheJournalIsNotPostedAgain) {
    const qint64 marked = addInvoice(QStringLiteral("20250307140001"));
    const qint64 waiting = addInvoice(QStringLiteral("20250307140002"));
    SentJournal(testDatabase())
        .append({marked, QStringLiteral("20250307140001"), QStringLiteral("2025-03-07T14:00:05")});
    using R = BackgroundTaskService::SingleUpload::Result;
    {
        testsupport::ScopedDiskFault fault(testsupport::DiskFault::ReadOnly);
        tick();
        EXPECT_EQ(awaitTask(service_->uploadInvoiceById(marked)).result, R::AlreadySent);
    }
    EXPECT_EQ(sim().postCount(QStringLiteral("20250307140001")), 0);
    EXPECT_EQ(sim().postCount(QStringLiteral("20250307140002")), 1);
    EXPECT_EQ(isSent(marked), 0);
    tick();
    EXPECT_EQ(isSent(marked), 1);
    EXPECT_EQ(isSent(waiting), 1);
    EXPECT_EQ(sim().postCount(QStringLiteral("20250307140001")), 0);
    EXPECT_EQ(sim().postCount(QStringLiteral("20250307140002")), 1);
}

TEST_F(UploadTest, WithoutAnApiKeyNothingIsPostedOrMarked) {
    awaitTask(secrets_.remove(QString::fromLatin1(PrefKeys::apikey)));
    const qint64 invoice = addInvoice(QStringLiteral("20250307090513"));
    const qint64 log = addTillLog(QStringLiteral("2025-03-07 19:00:00"));
    const qint64 customer = addLocalCustomer(QStringLiteral("Nina"), QStringLiteral("nina@example.test"));
    tick();
    EXPECT_EQ(isSent(invoice), 0);
    EXPECT_EQ(column("OpenCloselog", "isSent", log).toInt(), 0);
    EXPECT_EQ(column("Customers", "isSynced", customer).toInt(), 0);
    EXPECT_EQ(sim().stats()["requests"], 0);
}

} // namespace
