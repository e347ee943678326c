// Paying when the database cannot write: the cashier reads what happened, nothing half-written remains, the cart
// and the dialog stay for another try, and the next Pay once space is back stores the sale exactly once.
#include "CheckoutFixture.h"
#include "support/DiskFaults.h"
#include "support/Screenshot.h"
#include "support/TestSupport.h"

#include "common/Money.h"
#include "models/CustomerModel.h"
#include "selling/CartProvider.h"
#include "store/AppDatabase.h"
#include "store/InvoiceRepository.h"
#include "store/Preferences.h"
#include "store/ProductSalesRepository.h"
#include "support/TestDatabase.h"
#include "ui/checkout/Checkout.h"
#include "ui/checkout/CheckoutDialog.h"
#include "ui/common/SnackBarHost.h"
#include "ui/common/Theme.h"

#include <QLabel>
#include <QPushButton>
#include <QSqlQuery>
#include <QTest>
#include <gtest/gtest.h>
#include <memory>
#include <nlohmann/json.hpp>

using checkouttest::keepResult;
using testsupport::DiskFault;
using testsupport::waitUntil;

namespace {

// One run of the suite: the fault in force while Pay runs, and the cause the message bar must show
// right after "The sale was not stored: ".
struct FaultCase {
    DiskFault fault;
    const char* says; // the cause as the cashier reads it
};

// Adds helpers that read the database directly, so the checks do not rely on what the cart or the
// dialog report about the failed write.
class FullDiskCheckoutTest : public checkouttest::CheckoutFixture<::testing::TestWithParam<FaultCase>> {
protected:
    void SetUp() override {
        // The dark theme is applied only when screenshots are saved, and before the base SetUp
        // creates and shows the parent window.
        if (!testsupport::screenshotDir().isEmpty())
            applyDarkTheme(*qApp); // the picture shows the message bar as the cashier sees it
        CheckoutFixture::SetUp();
    }
    // Counts every row in Invoices with plain SQL, so a row in any state is seen, not only the
    // unsent ones that getUnsentInvoices returns.
    static int invoiceRows() {
        return InvoiceRepository(testDatabase())
            .runRawQuery(QStringLiteral("SELECT COUNT(*) AS n FROM Invoices"))
            .first()
            .value(QStringLiteral("n"))
            .toInt();
    }
    // Returns the first row of SQLite's integrity check, which is "ok" for a whole file; a failed
    // query or no row gives an empty string, which never equals "ok".
    static QString integrity() {
        QSqlQuery q(testDatabase().db());
        return q.exec(QStringLiteral("PRAGMA integrity_check")) && q.next() ? q.value(0).toString() : QString();
    }
};

TEST_P(FullDiskCheckoutTest, PayingSaysWhyKeepsTheCartAndStoresOnceWhenSpaceIsBack) {
    const FaultCase& c = GetParam();
    CustomerModel walkIn;
    walkIn.Cust_code = QStringLiteral("C1");
    walkIn.Cust_name = QStringLiteral("Walk-in");
    cart->setSelectedCustomer(walkIn);
    // A big basket: its document needs pages the full file no longer has.
    for (int i = 0; i < 120; ++i) {
        ProductModel p;
        p.p_code = QStringLiteral("P%1").arg(i, 3, 10, QLatin1Char('0'));
        p.p_name = QStringLiteral("Product number %1 of the big basket").arg(i);
        p.p_price = 1.25;
        // Quantities cycle 1, 2, 3 by index, so P000 gets 1 and P001 gets 2; the tallies checked
        // after the paid sale build on these.
        cart->addToCart(p, 1 + i % 3);
    }
    // Seeds a tally of 5 for P000, so the test can see that a failed Pay leaves an existing tally
    // alone and the later success adds exactly 1.
    ProductSalesRepository(testDatabase()).addOrUpdateProductSalesList({ProductSalesModel{QStringLiteral("P000"), 5}});
    const qint64 totalBefore = cart->cartTotalCents();
    const QList<ProductModel> linesBefore = cart->orderLines();

    std::optional<bool> result;
    // No receipt printer is passed. The dialog is looked up right after this call, so
    // runCashCheckout has already opened it by the time the call returns.
    auto run = keepResult(runCashCheckout(&parent, *cart, static_cast<ReceiptPrinter*>(nullptr)), &result);
    auto* dialog = parent.findChild<CheckoutDialog*>();
    ASSERT_NE(dialog, nullptr);
    QTest::mouseClick(dialog->findChild<QPushButton*>(QStringLiteral("suggestion2")), Qt::LeftButton);
    auto* pay = dialog->findChild<QPushButton*>(QStringLiteral("payButton"));
    ASSERT_NE(pay, nullptr);

    // The fault is armed only once the dialog is ready, and it is held in a unique_ptr so that
    // lift() can end it partway through the test.
    auto fault = std::make_unique<testsupport::ScopedDiskFault>(c.fault);
    QTest::mouseClick(pay, Qt::LeftButton);
    SnackBarHost& bar = SnackBarHost::of(&parent);
    ASSERT_TRUE(waitUntil([&] { return !bar.currentMessage().isEmpty(); }));
    const QString message = bar.currentMessage();
    EXPECT_TRUE(message.startsWith(QStringLiteral("The sale was not stored: ") + QLatin1String(c.says)))
        << message.toStdString();
    EXPECT_TRUE(message.contains(QStringLiteral("the cart is kept"))) << message.toStdString();
    EXPECT_TRUE(message.contains(QStringLiteral("try again"))) << message.toStdString();
    QLabel* shown = bar.currentBar();
    ASSERT_NE(shown, nullptr);
    // Compares the bar's height with what its label needs at its current width, so a message
    // wrapped over several lines is not cut off.
    EXPECT_GE(shown->height(), shown->heightForWidth(shown->width())) << "the bar shows every line of the message";
    if (c.fault == DiskFault::Full)
        testsupport::saveScreenshot(parent.grab(), QStringLiteral("checkout-disk-full.png"));
    // A failed write must not end the checkout: there is no result yet, the dialog is still shown,
    // and Pay stays enabled for another try.
    EXPECT_FALSE(result.has_value());
    EXPECT_TRUE(dialog->isVisible());
    EXPECT_TRUE(pay->isEnabled());
    // Space comes back before the database is read, so the checks below see the file exactly as
    // the failed Pay left it.
    fault->lift();

    // Nothing half-written: no row, the tally as it was, the database whole; the cart as it was.
    EXPECT_EQ(invoiceRows(), 0);
    EXPECT_DOUBLE_EQ(ProductSalesRepository(testDatabase()).totalSold(QStringLiteral("P000")), 5);
    EXPECT_DOUBLE_EQ(ProductSalesRepository(testDatabase()).totalSold(QStringLiteral("P001")), 0);
    EXPECT_EQ(integrity(), QStringLiteral("ok"));
    EXPECT_EQ(cart->cartTotalCents(), totalBefore);
    ASSERT_EQ(cart->orderLines().size(), linesBefore.size());
    for (qsizetype i = 0; i < linesBefore.size(); ++i) {
        EXPECT_EQ(cart->orderLines()[i].p_code, linesBefore[i].p_code);
        EXPECT_DOUBLE_EQ(cart->orderLines()[i].p_Quantity, linesBefore[i].p_Quantity);
    }

    // Space is back: the same Pay stores the sale once.
    QTest::mouseClick(pay, Qt::LeftButton);
    // The same Pay button on the same dialog now ends the checkout with a result.
    ASSERT_TRUE(waitUntil([&] { return result.has_value(); }));
    EXPECT_TRUE(*result);
    const auto rows = InvoiceRepository(testDatabase()).getUnsentInvoices();
    ASSERT_EQ(rows.size(), 1);
    EXPECT_EQ(invoiceRows(), 1);
    // The stored amount equals the cart total taken before the failure, so the retry stores the
    // same sale.
    EXPECT_EQ(money::toCents(rows[0].invoiceAmount), totalBefore);
    const auto doc = nlohmann::ordered_json::parse(rows[0].invoiceData.toStdString());
    EXPECT_EQ(doc["param"][0]["orderlines"].size(), 120u);
    // Each tally grows only once by its cart quantity: P000 goes from the seeded 5 to 6 and P001
    // from 0 to 2.
    EXPECT_DOUBLE_EQ(ProductSalesRepository(testDatabase()).totalSold(QStringLiteral("P000")), 5 + 1);
    EXPECT_DOUBLE_EQ(ProductSalesRepository(testDatabase()).totalSold(QStringLiteral("P001")), 2);
    // The cart is emptied only after the payment that succeeded.
    EXPECT_TRUE(cart->orderLines().isEmpty());
}

// Each fault runs the whole test, and diskFaultName turns the fault into the suffix of the test's
// name.
INSTANTIATE_TEST_SUITE_P(Faults, FullDiskCheckoutTest,
                         ::testing::Values(FaultCase{DiskFault::Full, "the disk is full"},
                                           FaultCase{DiskFault::FileSizeLimit, "the disk could not be written"},
                                           FaultCase{DiskFault::ReadOnly, "the till's data file cannot be written to"}),
                         [](const auto& info) { return std::string(testsupport::diskFaultName(info.param.fault)); });

} // namespace
