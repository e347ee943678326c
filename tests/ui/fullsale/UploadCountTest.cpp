#include "app/AppContext.h"
#include "app/BackofficeLink.h"
#include "backoffice/BackgroundTaskService.h"
#include "backoffice/UnsentSales.h"
#include "program/MyApp.h"
#include "selling/CartProvider.h"
#include "selling/PaymentProcess.h"
#include "store/InvoiceRepository.h"
#include "store/Preferences.h"
#include "till/TillSession.h"
#include "ui/common/Navigator.h"
#include "ui/common/Routes.h"
#include "ui/sales/HomePage.h"

#include "../common/TestContext.h"
#include "../sales/SalesFixture.h"
#include "support/TestDatabase.h"

#include <QGuiApplication>
#include <QPushButton>
#include <QScreen>
#include <QSignalSpy>
#include <gtest/gtest.h>

using testsupport::waitUntil;

// The app bar's count of unsent sales follows the background upload: after every tick it shows what is still
// waiting, not the count of the last sale made on this till.
TEST(UnsentCount, FollowsEveryUploadTick) {
    qputenv("QUILLMART_SPLASH_MS", "30");
    TestContext t;
    t.ctx->preferences().setString(QString::fromLatin1(PrefKeys::username), QStringLiteral("alice"));
    t.ctx->setUploads(std::make_unique<BackgroundTaskService>(backofficeContext(*t.ctx), std::chrono::hours(1)));
    BackgroundTaskService* uploads = t.ctx->uploads();
    salestest::addProducts({salestest::product(QStringLiteral("P1"), QStringLiteral("Latte"), 3.2)});
    TillSession(t.ctx->preferences(), t.ctx->database()).recordTillAction(QString::fromLatin1(TillAction::Open), 100);
    MyApp app(*t.ctx);
    Navigator& nav = app.window().navigator();
    app.window().resize(1500, 820);
    app.window().show();
    auto* home = qobject_cast<HomePage*>(nav.pushNamed(QString::fromLatin1(Routes::home)));
    ASSERT_NE(home, nullptr);
    ASSERT_TRUE(waitUntil([&] { return home->isStarted(); }));
    auto* unsent = home->findChild<QPushButton*>(QStringLiteral("unsentIndicator"));

    InvoiceModel sale;
    sale.transactionNumber = QStringLiteral("20250307090503");
    sale.transactionDateTime = QStringLiteral("2025-03-07T09:05:03.000");
    sale.invoiceData = QStringLiteral("{}");
    sale.type = QStringLiteral("CASH");
    const qint64 first = InvoiceRepository(testDatabase()).addInvoice(sale);
    InvoiceRepository(testDatabase()).addInvoice(sale);
    emit uploads->tickFinished();
    EXPECT_EQ(unsent->text(), QStringLiteral("Tap to Check Transactions in queue  2"));

    InvoiceRepository(testDatabase()).markInvoiceAsSent(first); // the back office took one of them
    emit uploads->tickFinished();
    EXPECT_EQ(t.ctx->unsentSales().count(), 1);
    EXPECT_EQ(unsent->text(), QStringLiteral("Tap to Check Transactions in queue  1"));
    qunsetenv("QUILLMART_SPLASH_MS");
}

// The count takes the rows still waiting, sales and refunds alike (a refused row, isSent -1, waits for nobody), and
// a sale or refund stored on this till is counted at once, before any upload.
TEST(UnsentCount, CountsWhatWaitsAndFollowsTheTillsOwnSales) {
    TestContext t;
    InvoiceRepository invoices(testDatabase());
    for (auto [isSent, isRefund] : {std::pair{0, 0}, {0, 1}, {1, 0}, {-1, 0}}) {
        InvoiceModel row;
        row.transactionNumber = QStringLiteral("1");
        row.transactionDateTime = QStringLiteral("2025-03-07T09:05:03.412");
        row.invoiceData = QStringLiteral("{}");
        row.type = QStringLiteral("CASH");
        row.isSent = isSent;
        row.isRefund = isRefund;
        invoices.addInvoice(row);
    }
    UnsentSales& unsent = t.ctx->unsentSales();
    QSignalSpy counted(&unsent, &UnsentSales::countChanged);
    unsent.refresh();
    EXPECT_EQ(unsent.count(), 2);

    CartProvider& cart = t.ctx->cart();
    CustomerModel walkIn;
    walkIn.Cust_code = QStringLiteral("CASH");
    cart.setSelectedCustomer(walkIn);
    cart.addToCart(salestest::product(QStringLiteral("P1"), QStringLiteral("Latte"), 3.2));
    cart.cashTendered = 5;
    storeSale(cart);
    EXPECT_EQ(unsent.count(), 3);
    cart.addToCart(salestest::product(QStringLiteral("P1"), QStringLiteral("Latte"), 3.2));
    cart.SetselectedRefundReason(QStringLiteral("Expired"));
    storeRefund(cart);
    EXPECT_EQ(unsent.count(), 4);
    EXPECT_EQ(counted.count(), 3);
}

// A 1366x768 or 1024x768 till screen: the window never asks for more than the screen has.
TEST(MainWindowSize, MinimumIsTheSmallerOfTheTillSizeAndTheScreen) {
    MainWindow window;
    window.showWhenReady();
    const QSize available = QGuiApplication::primaryScreen()->availableGeometry().size();
    EXPECT_EQ(window.minimumSize(), QSize(1500, 820).boundedTo(available));
    EXPECT_LE(window.minimumSize().width(), available.width());
    EXPECT_LE(window.minimumSize().height(), available.height());
}
