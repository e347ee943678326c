/*
 * Checks that what the refund, customer and sales log screens store reaches a back-office
 * simulator through the background upload service. The simulator process is started once for the
 * suite. Each test resets it, builds a fresh environment from its config, writes its API key into
 * the secrets store, and creates the upload service, and tick() runs one upload pass to its end.
 * The tests then count the simulator's posts per transaction number and the records it received.
 * This shows that each stored item is posted exactly once, including when a Retry Sync runs during
 * a slow pass.
 */
#include "../sales/SalesFixture.h"

#include "app/BackofficeLink.h"
#include "backoffice-sim/testing/SimProcess.h"
#include "backoffice/BackgroundTaskService.h"
#include "store/InvoiceRepository.h"
#include "support/Simulator.h"
#include "support/TestDatabase.h"
#include "ui/customers/CustomerFormDialog.h"
#include "ui/customers/CustomerPage.h"
#include "ui/customers/CustomerTableModel.h"
#include "ui/refunds/RefundPage.h"
#include "ui/sales/ProductGridView.h"
#include "ui/saleslog/SalesLogModel.h"
#include "ui/saleslog/SalesLogScreen.h"

#include <QComboBox>
#include <QCoroTask>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTableView>
#include <QTest>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

using namespace salestest;
using testsupport::waitUntil;

namespace {

// What the screens store reaches the back-office simulator (real HTTPS on 127.0.0.1) through the background upload.
class ScreensUploadTest : public ::testing::Test {
protected:
    // One simulator process serves the whole suite; if it fails to start, the suite stops with the
    // simulator's last error.
    static void SetUpTestSuite() {
        sim_ = std::make_unique<simtesting::SimProcess>();
        ASSERT_TRUE(sim_->start()) << sim_->lastError().toStdString();
    }
    static void TearDownTestSuite() { sim_.reset(); }

    void SetUp() override {
        // The simulator is reset before each test, so the counts checked belong to that test
        // alone.
        sim_->reset();
        env = std::make_unique<SalesEnv>(testsupport::simulatorConfig(*sim_));
        // The API key is written, and the write awaited, before the upload service is created, so
        // every pass has an account to post with.
        QCoro::waitFor(env->ctx->secrets().write(QString::fromLatin1(PrefKeys::apikey), sim_->apiKey()));
        uploads = std::make_unique<BackgroundTaskService>(backofficeContext(*env->ctx), std::chrono::hours(1));
    }
    void TearDown() override {
        // The service is destroyed before the environment its context was built from.
        uploads.reset();
        env.reset();
    }

    // One upload tick, to its end.
    void tick() {
        bool done = false;
        // The coroutine sets the flag only after executeTask completes. Waiting up to 60 seconds
        // on that flag turns one asynchronous pass into a blocking step.
        [](BackgroundTaskService& s, bool& d) -> QCoro::Task<void> {
            co_await s.executeTask();
            d = true;
        }(*uploads, done);
        ASSERT_TRUE(waitUntil([&] { return done; }, std::chrono::seconds(60)));
    }

    // Static so the process outlives each test; inline so no definition outside the class is
    // needed.
    static inline std::unique_ptr<simtesting::SimProcess> sim_;
    std::unique_ptr<SalesEnv> env;
    std::unique_ptr<BackgroundTaskService> uploads;
};

TEST_F(ScreensUploadTest, RefundReachesTheBackOfficeExactlyOnce) {
    addProducts({product(QStringLiteral("R1"), QStringLiteral("Kettle"), 10),
                 product(QStringLiteral("R2"), QStringLiteral("Mug"), 5)});
    addCustomer(QStringLiteral("C001"), QStringLiteral("Ann Baker"), true);
    CustomerModel ann;
    ann.Cust_code = QStringLiteral("C001");
    ann.Cust_name = QStringLiteral("Ann Baker");
    env->cart->setSelectedCustomer(ann);
    env->cart->SetselectedRefundReason(QStringLiteral("Expired"));
    RefundPage page(*env->ctx, *env->cart, nullptr);
    page.show();
    // Two grid taps put both products on the refund.
    page.grid()->tapProduct(0);
    page.grid()->tapProduct(1);
    // Queues an answer of true for a PIN prompt.
    env->prompts->pinAnswers = {true};
    QSignalSpy finished(&page, &RefundPage::refundFinished);
    page.findChild<QPushButton*>(QStringLiteral("refundButton"))->click();
    ASSERT_TRUE(waitUntil([&] { return finished.count() == 1; }));
    // The refund is stored unsent as exactly one row. Its transaction number is the key the
    // simulator counts posts by.
    const QList<InvoiceModel> stored = InvoiceRepository(testDatabase()).getUnsentInvoices();
    ASSERT_EQ(stored.size(), 1);
    const QString stamp = stored.first().transactionNumber;

    tick();
    tick(); // a later tick posts nothing again
    EXPECT_EQ(sim_->postCount(stamp), 1);
    const auto received = sim_->received();
    ASSERT_EQ(received["refunds"].size(), 1u);
    EXPECT_TRUE(InvoiceRepository(testDatabase()).getUnsentInvoices().isEmpty());
    // Querying from a day before now to a day after finds the uploaded row still stored and
    // flagged as a refund.
    const auto rows =
        InvoiceRepository(testDatabase())
            .getInvoices(QDateTime::currentDateTime().addDays(-1), QDateTime::currentDateTime().addDays(1), 1);
    ASSERT_EQ(rows.size(), 1);
    EXPECT_EQ(rows.first().isRefund, 1);
}

TEST_F(ScreensUploadTest, NewCustomersWithoutEmailAreUploadedAndMarkedOneByOne) {
    CustomerPage page{CustomerBook(testDatabase())};
    page.show();
    // Two customers are saved with only a name and no email.
    for (const QString& name : {QStringLiteral("No Mail One"), QStringLiteral("No Mail Two")}) {
        QSignalSpy closed(&page, &CustomerPage::formClosed);
        page.findChild<QPushButton*>(QStringLiteral("addCustomerButton"))->click();
        CustomerFormDialog* form = nullptr;
        ASSERT_TRUE(waitUntil([&] { return (form = visibleTopLevel<CustomerFormDialog>("customerFormDialog")); }));
        form->findChild<QLineEdit*>(QStringLiteral("customerNameField"))->setText(name);
        form->findChild<QPushButton*>(QStringLiteral("saveButton"))->click();
        ASSERT_TRUE(waitUntil([&] { return closed.count() == 1; }));
    }
    // One pass uploads both customers; reload then reads their new state back.
    tick();
    page.reload();
    QStringList codes;
    for (const CustomerRow& row : page.tableModel()->customers()) {
        // Each row must end with sync state 1 and a code, and the two codes must differ, so each
        // customer was posted and marked on its own.
        EXPECT_EQ(row.syncState, 1) << row.customer.Cust_name.toStdString();
        EXPECT_FALSE(row.customer.Cust_code.isEmpty());
        codes << row.customer.Cust_code;
    }
    ASSERT_EQ(codes.size(), 2);
    EXPECT_NE(codes[0], codes[1]);
    EXPECT_EQ(sim_->received()["customers"].size(), 2u);
}

// A stored sale as the sales log lists it (time now, CASH 2.50).
qint64 storeWaitingSale(const QString& filename, int isSent) {
    const QString time = QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzz"));
    // The document carries one cash payment whose reference is the filename, matching the 2.50
    // cash figures set on the row.
    const nlohmann::ordered_json doc{
        {"param",
         {{{"orderlines",
            {{{"price", 2.5}, {"Qty", 1.0}, {"description", "Pen"}, {"stockid", "P1"}, {"discountAmount", 0.0}}}},
           {"custName", "CASH"},
           {"notes", ""}}}},
        {"command", "makeinvoice"},
        {"api", nullptr},
        {"username", "alice"},
        {"payment", {{{"type", "CASH"}, {"refno", filename.toStdString()}, {"cashTendered", 2.5}, {"amount", 2.5}}}},
        {"filename", filename.toStdString()},
        {"tranDateTime", time.toStdString()}};
    InvoiceModel inv;
    inv.transactionNumber = filename;
    inv.transactionDateTime = time;
    inv.invoiceData = QString::fromStdString(doc.dump());
    inv.type = QStringLiteral("CASH");
    inv.cashTendered = 2.5;
    inv.invoiceAmount = 2.5;
    inv.username = QStringLiteral("alice");
    const qint64 id = InvoiceRepository(testDatabase()).addInvoice(inv);
    // -1 stores the row as failed with an unreachable-back-office message; any other value leaves
    // it waiting.
    if (isSent == -1)
        InvoiceRepository(testDatabase())
            .markInvoiceAsFailed(id, QStringLiteral("Other Error: the back office was unreachable"));
    return id;
}

TEST_F(ScreensUploadTest, RetrySyncSendsAFailedSaleOnceAndShowsItSent) {
    storeWaitingSale(QStringLiteral("20261215120001"), -1);
    // No printing, only the upload service that Retry Sync posts through.
    SalesLogScreen screen(SalesLog(testDatabase()), nullptr, uploads.get());
    screen.show();
    ASSERT_EQ(screen.tableModel()->rowCount(), 1);
    ASSERT_EQ(screen.tableModel()->index(0, SalesLogModel::Action).data().toString(), QStringLiteral("Retry Sync"));
    QSignalSpy done(&screen, &SalesLogScreen::actionFinished);
    screen.table()->selectRow(0);
    QTest::keyClick(screen.table(), Qt::Key_Return);
    ASSERT_TRUE(waitUntil([&] { return done.count() == 1; }, std::chrono::seconds(60)));
    // After the retry, the row reads sent (1) and its action changes to Reprint.
    EXPECT_EQ(screen.tableModel()->at(0)->isSent, 1);
    EXPECT_EQ(screen.tableModel()->index(0, SalesLogModel::Action).data().toString(), QStringLiteral("Reprint"));
    tick(); // a failed-then-sent row is not offered again
    // One post in total, the retry's, with none from the later tick.
    EXPECT_EQ(sim_->postCount(QStringLiteral("20261215120001")), 1);
    EXPECT_EQ(sim_->received()["invoices"].size(), 1u);
}

TEST_F(ScreensUploadTest, RetrySyncDuringASlowTickPostsTheSaleOnce) {
    storeWaitingSale(QStringLiteral("20261215120002"), 0);
    // The simulator holds each makeinvoice post for 1.5 seconds, so the pass is still posting when
    // Return is pressed.
    sim_->setFaults({{"delayMs", 1500}, {"commands", {"makeinvoice"}}});
    SalesLogScreen screen(SalesLog(testDatabase()), nullptr, uploads.get());
    screen.show();
    bool tickDone = false;
    // The pass is started without being awaited, so it is still in progress while the test goes
    // on; isRunning confirms this.
    [](BackgroundTaskService& s, bool& d) -> QCoro::Task<void> {
        co_await s.executeTask();
        d = true;
    }(*uploads, tickDone);
    ASSERT_TRUE(uploads->isRunning());
    QSignalSpy done(&screen, &SalesLogScreen::actionFinished);
    screen.table()->selectRow(0);
    QTest::keyClick(screen.table(), Qt::Key_Return); // while the tick is posting the same row
    // Both the pass and the retry must finish. The sale must then have been posted once in all,
    // not once by each.
    ASSERT_TRUE(waitUntil([&] { return tickDone && done.count() == 1; }, std::chrono::seconds(60)));
    EXPECT_EQ(sim_->postCount(QStringLiteral("20261215120002")), 1);
    EXPECT_EQ(screen.tableModel()->at(0)->isSent, 1);
}

} // namespace
