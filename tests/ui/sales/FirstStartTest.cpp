#include "SalesFixture.h"

#include "backoffice-sim/testing/SimProcess.h"
#include "store/BaseRepository.h"
#include "ui/common/SnackBarHost.h"
#include "ui/sales/HomePage.h"
#include "ui/sales/ProductGridModel.h"
#include "ui/sales/ProductGridView.h"

#include <QCoroTask>
#include <QLabel>
#include <QPushButton>
#include <gtest/gtest.h>

using namespace salestest;
using testsupport::waitUntil;

namespace {

int rows(const char* table) {
    return int(BaseRepository(QString::fromLatin1(table)).query().size());
}

class FirstStartTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        simtesting::SimOptions options;
        options.catalogueFile = testsupport::fixturePath(QStringLiteral("backoffice-sim/catalogue.json"));
        sim_ = std::make_unique<simtesting::SimProcess>(options);
        ASSERT_TRUE(sim_->start()) << sim_->lastError().toStdString();
    }
    static void TearDownTestSuite() { sim_.reset(); }

    void SetUp() override {
        sim_->reset();
        AppConfig config;
        config.posUrl = sim_->baseUrl().toString();
        config.authUrl = sim_->baseUrl().toString();
        config.caFile = sim_->caFile();
        config.offlinePassword = QStringLiteral("4321");
        env = std::make_unique<SalesEnv>(config);
        env->ctx->preferences().setString(QString::fromLatin1(PrefKeys::username), QStringLiteral("demo"));
        QCoro::waitFor(env->ctx->secrets().write(QString::fromLatin1(PrefKeys::apikey), sim_->apiKey()));
    }
    void TearDown() override {
        delete page;
        env.reset();
    }

    static inline std::unique_ptr<simtesting::SimProcess> sim_;
    std::unique_ptr<SalesEnv> env;
    HomePage* page = nullptr;
};

} // namespace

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
    ASSERT_TRUE(waitUntil([&] { return page->isStarted(); }));
    EXPECT_FALSE(page->isLoading());
    EXPECT_EQ(visibleTopLevel(QStringLiteral("downloadProgressDialog")), nullptr);
    EXPECT_EQ(page->findChild<QPushButton*>(QStringLiteral("customerButton"))->text(), QStringLiteral("Cash Customer"));
    opening->hide();
}

TEST_F(FirstStartTest, FailedDownloadStopsBeforeTheTillCheck) {
    sim_->setFaults({{"status", 500}, {"commands", {"listitemsbylimit"}}});
    page = new HomePage(*env->ctx, *env->cart);
    page->resize(1500, 820);
    page->show();
    ASSERT_TRUE(waitUntil([&] { return page->isStarted(); }, std::chrono::seconds(20)));
    sim_->clearFaults();
    EXPECT_FALSE(page->isLoading());
    EXPECT_EQ(rows("Products"), 0);
    EXPECT_EQ(rows("Customers"), 0); // the later downloads were skipped
    EXPECT_EQ(visibleTopLevel(QStringLiteral("TillAmountDialog")), nullptr);
    EXPECT_FALSE(SnackBarHost::of(page).currentMessage().isEmpty()); // the cashier is told
    EXPECT_EQ(visibleTopLevel(QStringLiteral("downloadProgressDialog")), nullptr);
}
