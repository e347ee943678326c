/*
 * Tests the sales screen's start against a back-office simulator: the first start on an empty
 * database, the sync on its own, and the start-up flow on its own. Each suite using the fixture
 * starts one SimProcess, and SetUp resets it and builds a fresh SalesEnv pointed at it, with a
 * username in the preferences and the simulator's API key in the secrets. A test breaks a download
 * by naming a status and the failing commands in setFaults, then checks table counts through
 * rows(), dialogs found by object name, and what the sync or flow reported. The checks pin down an
 * order: the catalogue is stored before the customers, a failed step skips the steps after it, and
 * a vanished owner stops the work without reporting a failure.
 */
#include "SalesFixture.h"

#include "app/BackofficeSync.h"
#include "app/StartUpFlow.h"
#include "backoffice-sim/testing/SimProcess.h"
#include "backoffice/DownloadProgress.h"
#include "store/BaseRepository.h"
#include "store/SettingsRepository.h"
#include "support/Simulator.h"
#include "support/TestDatabase.h"
#include "till/TillSession.h"
#include "ui/common/SnackBarHost.h"
#include "ui/sales/HomePage.h"
#include "ui/sales/ProductGridModel.h"
#include "ui/sales/ProductGridView.h"
#include "ui/sales/SalesDrawer.h"

#include <QCoroTask>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QSqlQuery>
#include <gtest/gtest.h>

using namespace salestest;
using testsupport::waitUntil;

namespace {

// Counts a table's rows through a BaseRepository query on the test database, narrowing the size to
// int. For example, rows("Products") is 42 once the sample catalogue has been downloaded, and 0 on
// an empty database.
int rows(const char* table) {
    return int(BaseRepository(testDatabase(), QString::fromLatin1(table)).query().size());
}

class FirstStartTest : public ::testing::Test {
protected:
    // gtest runs this once per suite, and the three suites here share the fixture: FirstStartTest,
    // plus the BackofficeSyncTest and StartUpFlowTest aliases. Each of them therefore starts its
    // own simulator into the one static member. The assertion reports the simulator's own error
    // when the start fails.
    static void SetUpTestSuite() {
        sim_ = std::make_unique<simtesting::SimProcess>(testsupport::sampleCatalogueSimulator());
        ASSERT_TRUE(sim_->start()) << sim_->lastError().toStdString();
    }
    // Resetting the pointer destroys the SimProcess once the suite's last test has run.
    static void TearDownTestSuite() { sim_.reset(); }

    // Resetting the simulator first means no test sees what an earlier one left behind. The
    // offline password goes into the config before SalesEnv is built from it. waitFor blocks until
    // the asynchronous write of the API key has finished, so the key is stored before any test
    // starts a download.
    void SetUp() override {
        sim_->reset();
        AppConfig config = testsupport::simulatorConfig(*sim_);
        config.offlinePassword = QStringLiteral("4321");
        env = std::make_unique<SalesEnv>(config);
        env->ctx->preferences().setString(QString::fromLatin1(PrefKeys::username), QStringLiteral("demo"));
        QCoro::waitFor(env->ctx->secrets().write(QString::fromLatin1(PrefKeys::apikey), sim_->apiKey()));
    }
    // The page is built from env's context and cart, so it is deleted first, while they still
    // exist. Deleting a null page, as in tests that never build one, does nothing.
    void TearDown() override {
        delete page;
        env.reset();
    }

    // static inline gives one simulator for all tests of a suite without a definition outside the
    // class.
    static inline std::unique_ptr<simtesting::SimProcess> sim_;
    std::unique_ptr<SalesEnv> env;
    // Owned by the test: created with new in the tests that show the screen, deleted in TearDown.
    HomePage* page = nullptr;
};

} // namespace

// Showing the page on an empty database starts the first download. The 20-second wait covers the
// whole download up to the opening-cash dialog. The counts 42, 5, 3 and 2 are what the
// sample-catalogue simulator serves.
TEST_F(FirstStartTest, EmptyDatabaseDownloadsEverythingThenAsksForTheOpeningCash) {
    page = new HomePage(*env->ctx, *env->cart);
    page->resize(1500, 820);
    page->show();
    QWidget* opening = nullptr;
    ASSERT_TRUE(waitUntil([&] { return (opening = visibleTopLevel(QStringLiteral("TillAmountDialog"))); },
                          std::chrono::seconds(20)));
    // Everything was downloaded before the till asked.
    EXPECT_EQ(rows("Products"), 42);
    EXPECT_EQ(rows("Customers"), 5);
    EXPECT_EQ(rows("CustomersContacts"), 3);
    EXPECT_EQ(rows("Locations"), 2);
    EXPECT_EQ(page->grid()->gridModel()->productCount(), 42);
    EXPECT_TRUE(
        opening->findChild<QLabel*>(QStringLiteral("tillDialogTitle"))->text().contains(QStringLiteral("Opening")));
    // The dialog can be up before the page reports itself started, so the started state is polled
    // rather than read once.
    ASSERT_TRUE(waitUntil([&] { return page->isStarted(); }));
    EXPECT_FALSE(page->isLoading());
    EXPECT_EQ(visibleTopLevel(QStringLiteral("downloadProgressDialog")), nullptr);
    EXPECT_EQ(page->findChild<QPushButton*>(QStringLiteral("customerButton"))->text(), QStringLiteral("Cash Customer"));
    // Hidden so that a later visibleTopLevel lookup in the same process does not find this dialog
    // still open.
    opening->hide();
}

// The product download answers 500. The page must still reach its started state, with nothing
// stored, no till dialog and a message in the snack bar.
TEST_F(FirstStartTest, FailedDownloadStopsBeforeTheTillCheck) {
    sim_->setFaults({{"status", 500}, {"commands", {"listitemsbylimit"}}});
    page = new HomePage(*env->ctx, *env->cart);
    page->resize(1500, 820);
    page->show();
    ASSERT_TRUE(waitUntil([&] { return page->isStarted(); }, std::chrono::seconds(20)));
    // Cleared as soon as the page has started, so nothing after the wait meets the fault.
    sim_->clearFaults();
    EXPECT_FALSE(page->isLoading());
    EXPECT_EQ(rows("Products"), 0);
    EXPECT_EQ(rows("Customers"), 0); // the later downloads were skipped
    EXPECT_EQ(visibleTopLevel(QStringLiteral("TillAmountDialog")), nullptr);
    EXPECT_FALSE(SnackBarHost::of(page).currentMessage().isEmpty()); // the cashier is told
    EXPECT_EQ(visibleTopLevel(QStringLiteral("downloadProgressDialog")), nullptr);
}

// ---------------------------------------------------------------- the one back-office sync

namespace {

// Records what the sync showed, step by step.
struct RecordedProgress : DownloadProgress {
    // Counts opens and closes. The tests compare the two to show that each progress shown was
    // closed again, on failure too. setText is ignored.
    int opened = 0;
    int closed = 0;
    void open(const QString&) override { ++opened; }
    void setText(const QString&) override {}
    void close() override { ++closed; }
};

using BackofficeSyncTest = FirstStartTest;

} // namespace

// Runs the sync twice, without and with locations. Each pass records the table counts at the
// moment the catalogue is stored: 42 products and 0 customers, so the catalogue is saved before
// the customer download starts. One progress is opened per download step, which gives 3 without
// locations and 4 with them.
TEST_F(BackofficeSyncTest, LocationsOnlyWhenAskedAndTheCatalogueIsStoredBeforeTheCustomers) {
    for (const bool locations : {false, true}) {
        SCOPED_TRACE(locations ? "with locations" : "without locations");
        RecordedProgress progress;
        BackofficeSyncSteps steps;
        steps.locations = locations;
        int productsWhenStored = -1;
        int customersWhenStored = -1;
        steps.catalogueStored = [&] {
            productsWhenStored = rows("Products");
            customersWhenStored = rows("Customers");
        };
        const BackofficeSyncResult result = QCoro::waitFor(syncWithBackoffice(*env->ctx, progress, steps));
        EXPECT_TRUE(result.complete);
        EXPECT_FALSE(result.failed()) << result.error.toStdString();
        EXPECT_EQ(productsWhenStored, 42);
        EXPECT_EQ(customersWhenStored, 0);
        EXPECT_EQ(rows("Customers"), 5);
        EXPECT_EQ(rows("CustomersContacts"), 3);
        EXPECT_EQ(rows("Locations"), locations ? 2 : 0);
        EXPECT_EQ(progress.opened, locations ? 4 : 3);
        EXPECT_EQ(progress.closed, progress.opened);
        // Empties the customer-side tables so the second pass counts from zero. Products are kept,
        // and the second pass still expects 42 when the catalogue is stored, so a repeated
        // catalogue download must not add rows.
        for (const char* table : {"Customers", "CustomersContacts", "Locations"})
            BaseRepository(testDatabase(), QString::fromLatin1(table)).deleteAll();
    }
}

// The customer download answers 500. The catalogue stored before it stays, while contacts and
// locations after it are never stored. The result is neither complete nor silent: failed() is
// true.
TEST_F(BackofficeSyncTest, AFailedStepSkipsTheRestAndSaysWhy) {
    sim_->setFaults({{"status", 500}, {"commands", {"getDebtorsListbyMobile"}}});
    RecordedProgress progress;
    BackofficeSyncSteps steps;
    steps.locations = true;
    const BackofficeSyncResult result = QCoro::waitFor(syncWithBackoffice(*env->ctx, progress, steps));
    sim_->clearFaults();
    EXPECT_FALSE(result.complete);
    EXPECT_TRUE(result.failed());
    EXPECT_EQ(rows("Products"), 42);         // the catalogue before it stays
    EXPECT_EQ(rows("CustomersContacts"), 0); // the steps after it were skipped
    EXPECT_EQ(rows("Locations"), 0);
    EXPECT_EQ(progress.closed, progress.opened);
}

// Deleting the owner from the catalogueStored callback nulls the QPointer. The sync then ends with
// neither completion nor failure, and no customers are stored.
TEST_F(BackofficeSyncTest, StopsQuietlyOnceItsOwnerIsGone) {
    RecordedProgress progress;
    BackofficeSyncSteps steps;
    auto* owner = new QObject;
    steps.catalogueStored = [&] { delete owner; };
    const BackofficeSyncResult result =
        QCoro::waitFor(syncWithBackoffice(*env->ctx, progress, steps, QPointer<QObject>(owner)));
    EXPECT_FALSE(result.complete);
    EXPECT_FALSE(result.failed());
    EXPECT_EQ(rows("Products"), 42);
    EXPECT_EQ(rows("Customers"), 0);
}

// The first start and "Sync data" run the same sync and tell the cashier of a failure in the same words.
TEST_F(BackofficeSyncTest, FirstStartAndSyncDataReportAFailureAlike) {
    // The fault is set before the page exists, so the first start's own sync fails at the
    // customers after storing the catalogue.
    sim_->setFaults({{"status", 500}, {"commands", {"getDebtorsListbyMobile"}}});
    page = new HomePage(*env->ctx, *env->cart);
    page->resize(1500, 820);
    page->show();
    QStringList snacks;
    // Collects the text of every snack bar shown, so the failure of the first start and of "Sync
    // data" can be compared word for word.
    QObject::connect(&SnackBarHost::of(page), &SnackBarHost::barShown, [&](const QString& m) { snacks << m; });
    ASSERT_TRUE(waitUntil([&] { return page->isStarted(); }, std::chrono::seconds(20)));
    ASSERT_EQ(snacks.size(), 1);
    EXPECT_EQ(rows("Products"), 42);
    EXPECT_EQ(visibleTopLevel(QStringLiteral("TillAmountDialog")), nullptr);

    page->openDrawer();
    page->findChild<SalesDrawer*>(QStringLiteral("drawer"))->button(QStringLiteral("Sync data"))->click();
    QWidget* confirm = nullptr;
    ASSERT_TRUE(waitUntil([&] { return (confirm = visibleTopLevel(QStringLiteral("yesNoDialog"))); }));
    confirm->findChild<QPushButton*>(QStringLiteral("yesButton"))->click();
    // The second message comes from the drawer's "Sync data" after the confirm dialog is answered
    // Yes.
    ASSERT_TRUE(waitUntil([&] { return snacks.size() == 2; }, std::chrono::seconds(20)));
    // Cleared only after both failures have been reported, so the third sync below succeeds.
    sim_->clearFaults();
    EXPECT_EQ(snacks.at(1), snacks.at(0));
    EXPECT_FALSE(snacks.at(0).isEmpty());
    EXPECT_EQ(visibleTopLevel(QStringLiteral("downloadProgressDialog")), nullptr);

    // Once the back office answers again, "Sync data" brings the customers down and the grid shows the catalogue.
    page->openDrawer();
    page->findChild<SalesDrawer*>(QStringLiteral("drawer"))->button(QStringLiteral("Sync data"))->click();
    ASSERT_TRUE(waitUntil([&] { return (confirm = visibleTopLevel(QStringLiteral("yesNoDialog"))); }));
    confirm->findChild<QPushButton*>(QStringLiteral("yesButton"))->click();
    // Three contact rows are the sign that the customer download has finished.
    ASSERT_TRUE(waitUntil([&] { return rows("CustomersContacts") == 3; }, std::chrono::seconds(20)));
    EXPECT_TRUE(waitUntil([&] { return visibleTopLevel(QStringLiteral("downloadProgressDialog")) == nullptr; }));
    EXPECT_EQ(rows("Customers"), 5);
    EXPECT_EQ(rows("Locations"), 0); // the locations come once, at the first start
    EXPECT_EQ(page->grid()->gridModel()->productCount(), 42);
    EXPECT_EQ(snacks.size(), 2);
}

// ---------------------------------------------------------------- the start-up flow on its own

namespace {

// What the flow reported, in order, with the table counts seen at each report.
struct FlowRecord {
    // Each connection appends the signal's name in emission order. catalogueStored also snapshots
    // the two table counts, and downloadFailed keeps the error text. finished is written as
    // "ready" or "notReady" from its flag.
    QStringList events;
    int productsWhenStored = -1;
    int customersWhenStored = -1;
    QString error;

    explicit FlowRecord(StartUpFlow& flow) {
        QObject::connect(&flow, &StartUpFlow::catalogueStored, [this] {
            events << QStringLiteral("catalogueStored");
            productsWhenStored = rows("Products");
            customersWhenStored = rows("Customers");
        });
        QObject::connect(&flow, &StartUpFlow::downloadFailed, [this](const QString& e) {
            events << QStringLiteral("downloadFailed");
            error = e;
        });
        QObject::connect(&flow, &StartUpFlow::tillClosed, [this] { events << QStringLiteral("tillClosed"); });
        QObject::connect(&flow, &StartUpFlow::finished, [this](bool ready) {
            events << (ready ? QStringLiteral("ready") : QStringLiteral("notReady"));
        });
    }
};

using StartUpFlowTest = FirstStartTest;

// Records an Open action with an amount of 100 through TillSession, so the flow's till check finds
// the till open.
void openTillFor(AppContext& ctx) {
    TillSession(ctx.preferences(), ctx.database()).recordTillAction(QString::fromLatin1(TillAction::Open), 100);
}

} // namespace

// On an empty database the events come as catalogueStored, tillClosed, ready. The four progress
// openings include the locations, which only the first start fetches. The company name is copied
// from the downloaded settings into the preferences.
TEST_F(StartUpFlowTest, FirstStartDownloadsEverythingThenReportsTheClosedTill) {
    StartUpFlow flow(*env->ctx);
    FlowRecord record(flow);
    RecordedProgress progress;
    QCoro::waitFor(flow.run(progress));
    EXPECT_EQ(record.events, QStringList({"catalogueStored", "tillClosed", "ready"}));
    EXPECT_EQ(record.productsWhenStored, 42); // the products can be shown before the customers arrive
    EXPECT_EQ(record.customersWhenStored, 0);
    EXPECT_EQ(rows("Customers"), 5);
    EXPECT_EQ(rows("Locations"), 2); // the first start brings the locations too
    EXPECT_EQ(progress.opened, 4);
    EXPECT_EQ(progress.closed, progress.opened);
    EXPECT_EQ(flow.stage(), StartUpFlow::Stage::Ready);
    EXPECT_EQ(env->ctx->preferences().getString(QStringLiteral("Company_name")),
              QStringLiteral("Pennywell Corner Shop"));
}

// A till with a catalogue downloads nothing; it copies the company details and checks the till.
TEST_F(StartUpFlowTest, AStockedTillCopiesTheCompanyAndChecksTheTill) {
    // One product makes the catalogue non-empty, so nothing is downloaded: no progress is opened
    // and no customers arrive. The setting row is the company name that the flow copies into the
    // preferences.
    addProducts({product(QStringLiteral("P1"), QStringLiteral("Latte"), 3.2)});
    SettingsRepository(testDatabase())
        .addSetting(Row{{"name", "Company_name"}, {"type", "company"}, {"value", "Quay Stores"}});
    // The first pass finds the till closed. The second records an Open first, and then only
    // "ready" is reported. The product and the setting carry over from one pass to the next in the
    // same database.
    for (const bool open : {false, true}) {
        SCOPED_TRACE(open ? "till open" : "till closed");
        if (open)
            openTillFor(*env->ctx);
        StartUpFlow flow(*env->ctx);
        FlowRecord record(flow);
        RecordedProgress progress;
        QCoro::waitFor(flow.run(progress));
        EXPECT_EQ(record.events, open ? QStringList({"ready"}) : QStringList({"tillClosed", "ready"}));
        EXPECT_EQ(progress.opened, 0);
        EXPECT_EQ(rows("Customers"), 0);
        EXPECT_EQ(env->ctx->preferences().getString(QStringLiteral("Company_name")), QStringLiteral("Quay Stores"));
    }
}

// A failed product download reports downloadFailed, then finished(false), and never reaches the
// till check. The stage ends as Failed, with no rows stored.
TEST_F(StartUpFlowTest, AFailedFirstDownloadEndsBeforeTheTillCheck) {
    sim_->setFaults({{"status", 500}, {"commands", {"listitemsbylimit"}}});
    StartUpFlow flow(*env->ctx);
    FlowRecord record(flow);
    RecordedProgress progress;
    QCoro::waitFor(flow.run(progress));
    sim_->clearFaults();
    EXPECT_EQ(record.events, QStringList({"downloadFailed", "notReady"}));
    EXPECT_FALSE(record.error.isEmpty());
    EXPECT_EQ(rows("Products"), 0);
    EXPECT_EQ(rows("Customers"), 0);
    EXPECT_EQ(progress.closed, progress.opened);
    EXPECT_EQ(flow.stage(), StartUpFlow::Stage::Failed);
}

// A store that cannot be read ends the flow (the screen stops waiting) and the error leaves run() to be logged.
TEST_F(StartUpFlowTest, AStoreThatCannotBeReadFinishesAndThrows) {
    // Dropping the Products table makes the first read of the store fail.
    QSqlQuery(testDatabase().db()).exec(QStringLiteral("DROP TABLE Products"));
    StartUpFlow flow(*env->ctx);
    FlowRecord record(flow);
    RecordedProgress progress;
    bool threw = false;
    // The coroutine wraps run() so that the exception escaping it is caught here rather than
    // inside waitFor.
    auto caught = [&]() -> QCoro::Task<void> {
        try {
            co_await flow.run(progress);
        } catch (const std::exception&) {
            threw = true;
        }
    };
    QCoro::waitFor(caught());
    EXPECT_TRUE(threw);
    // finished(false) has been emitted before the exception left run(), so it is the only event
    // recorded.
    EXPECT_EQ(record.events, QStringList({"notReady"}));
    EXPECT_EQ(progress.opened, 0);
}

// The screen goes away during the first download: the flow stops between two downloads and reports nothing more.
TEST_F(StartUpFlowTest, StopsQuietlyWhenDestroyedDuringTheDownload) {
    // Created on the heap so its own catalogueStored handler can delete it; with the flow as
    // context, the handler runs only while the flow exists. Only catalogueStored is recorded, the
    // customer download never runs, and the opened progress is still closed.
    auto* flow = new StartUpFlow(*env->ctx);
    FlowRecord record(*flow);
    QObject::connect(flow, &StartUpFlow::catalogueStored, flow, [flow] { delete flow; });
    RecordedProgress progress;
    QCoro::waitFor(flow->run(progress));
    EXPECT_EQ(record.events, QStringList({"catalogueStored"}));
    EXPECT_EQ(rows("Products"), 42);
    EXPECT_EQ(rows("Customers"), 0);
    EXPECT_EQ(progress.closed, progress.opened);
}
