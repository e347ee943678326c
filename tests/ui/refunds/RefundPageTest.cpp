/*
 * These tests drive the refund page through its own widgets, keys and barcode scans, on a test
 * database and a network receipt printer fixture. The fixture's SetUp stocks two products and one
 * customer, points the preferences at the printer and builds PaymentPrinting from them. open()
 * must run before any helper, because every helper reads the page it creates. Each test then acts
 * on the cart the page shares with the environment. It checks that cart, the unsent invoices
 * stored, the printed receipt text and the order of the snack bar messages. Two stand-alone tests
 * push the page over the sales screen and grab it as a picture.
 */
#include "../sales/NetworkReceiptPrinter.h"
#include "../sales/SalesScreen.h"

#include "common/FormatAmount.h"
#include "printing/PaymentPrinting.h"
#include "printing/PrinterTransport.h"
#include "store/InvoiceRepository.h"
#include "support/TestDatabase.h"
#include "ui/common/ScreenAppBar.h"
#include "ui/refunds/RefundPage.h"
#include "ui/sales/CartList.h"
#include "ui/sales/CustomerDialog.h"
#include "ui/sales/ProductGridModel.h"
#include "ui/sales/ProductGridView.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QToolButton>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

using namespace salestest;
using testsupport::waitUntil;

namespace {

// Counts the unsent invoices in the test database, where a finished refund is stored, so zero
// means a refusal stored nothing.
int storedRows() {
    return int(InvoiceRepository(testDatabase()).getUnsentInvoices().size());
}

// The refund page on a real database, a real preference file and the network printer at a listener on 127.0.0.1.
class RefundPageTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Mug has a stock of -3, which the first test expects the grid to show as "0"; Mug's
        // barcode is the one the scanning test uses.
        addProducts({product(QStringLiteral("R1"), QStringLiteral("Kettle"), 10, 0, 4, QStringLiteral("4006381333931")),
                     product(QStringLiteral("R2"), QStringLiteral("Mug"), 5, 0, -3, QStringLiteral("4006381333948"))});
        // The customer that pickCustomer later finds by searching for the name.
        addCustomer(QStringLiteral("C001"), QStringLiteral("Ann Baker"), true, QStringLiteral("0711 222"));
        Preferences& prefs = env.ctx->preferences();
        // The printer settings go into the preferences before PaymentPrinting is built from those
        // same preferences below.
        useNetworkReceiptPrinter(prefs, transport, printer);
        // This user name comes back on the stored refund row.
        prefs.setString(QString::fromLatin1(PrefKeys::username), QStringLiteral("alice"));
        printing = std::make_unique<PaymentPrinting>(prefs, testDatabase(), transport);
    }
    void TearDown() override {
        // The page goes first, then teardown waits until no print job is in flight, so that no job
        // is still running when the fixture's members are destroyed.
        delete page;
        waitUntil([&] { return printing->jobsInFlight() == 0; });
    }

    void open() {
        // The page gets the environment's context and cart, so what the page puts in the cart is
        // what the tests read back from env.cart.
        page = new RefundPage(*env.ctx, *env.cart, printing.get());
        page->resize(1500, 820);
        page->show();
        page->activateWindow();
        // The key clicks in later steps only reach the page once its window is active.
        ASSERT_TRUE(QTest::qWaitForWindowActive(page));
        // Each bar's message is appended as it is shown, so snacks holds the messages in the order
        // they were shown.
        QObject::connect(&SnackBarHost::of(page), &SnackBarHost::barShown, [this](const QString& m) { snacks << m; });
    }
    void pickCustomer(const QString& name) {
        page->findChild<QPushButton*>(QStringLiteral("customerButton"))->click();
        CustomerDialog* picker = nullptr;
        ASSERT_TRUE(
            waitUntil([&] { return (picker = visibleTopLevel<CustomerDialog>(QStringLiteral("customerDialog"))); }));
        picker->search(name);
        picker->choose(0);
        ASSERT_TRUE(waitUntil([&] { return page->customerLabel() == name; }));
        // A desktop gives the keyboard back to the window when the dialog closes.
        page->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(page));
    }
    void chooseReason(const QString& reason) {
        auto* combo = page->findChild<QComboBox*>(QStringLiteral("refundReasonCombo"));
        const int index = combo->findText(reason);
        ASSERT_GE(index, 0);
        combo->setCurrentIndex(index);
        // In Qt, setCurrentIndex does not emit activated, because that signal stands for a user's
        // choice, so the test emits it itself to make the page react.
        emit combo->activated(index);
    }
    void pressRefund() {
        // The spy exists before the click so that no emission is missed; refusals emit
        // refundFinished too, as the refusal test relies on.
        QSignalSpy finished(page, &RefundPage::refundFinished);
        page->findChild<QPushButton*>(QStringLiteral("refundButton"))->click();
        ASSERT_TRUE(waitUntil([&] { return finished.count() == 1; }));
    }
    QString amount() const { return page->findChild<QLabel*>(QStringLiteral("refundAmount"))->text(); }

    SalesEnv env;
    printingtest::FakeNetworkPrinter printer;
    PrinterTransport transport;
    // Built in SetUp; it is declared after transport, so it is destroyed before transport is.
    std::unique_ptr<PaymentPrinting> printing;
    // Owned by the test through this raw pointer and deleted in TearDown; it stays null until
    // open().
    RefundPage* page = nullptr;
    QStringList snacks;
    ScanKeys keys;
};

TEST_F(RefundPageTest, GridShowsFourColumnsAndNegativeStockAsZero) {
    open();
    // The sales grid's panel on the refund page, expected to show four columns.
    EXPECT_EQ(page->grid()->gridModel()->columnCount(), 4);
    ASSERT_EQ(page->grid()->gridModel()->productCount(), 2);
    QStringList stock;
    QStringList prices;
    for (int i = 0; i < 2; ++i) {
        const QModelIndex index = page->grid()->gridModel()->indexOfProduct(i);
        stock << index.data(ProductGridModel::StockTextRole).toString();
        prices << index.data(ProductGridModel::PriceTextRole).toString();
    }
    // Both lists are sorted so the check does not depend on the grid's product order; "$10.0"
    // sorts before "$5.0" as text.
    stock.sort();
    prices.sort();
    EXPECT_EQ(stock, (QStringList{"0", "4.0"}));
    EXPECT_EQ(prices, (QStringList{"$10.0", "$5.0"}));
    QStringList reasons;
    auto* combo = page->findChild<QComboBox*>(QStringLiteral("refundReasonCombo"));
    for (int i = 0; i < combo->count(); ++i)
        reasons << combo->itemText(i);
    EXPECT_EQ(reasons, RefundPage::refundReasons());
    // Besides matching RefundPage::refundReasons(), the combo is expected to offer exactly ten
    // reasons.
    EXPECT_EQ(reasons.size(), 10);
    auto* type = page->findChild<QComboBox*>(QStringLiteral("paymentTypeCombo"));
    // Two payment types: cash and card, between which F6 switches in the keyboard test.
    EXPECT_EQ(type->count(), 2);

    // Search and refresh.
    keys.type(page->findChild<QLineEdit*>(QStringLiteral("searchField")), QStringLiteral("mug"));
    // Typing "mug" leaves one product; the refresh button is expected to bring back both.
    EXPECT_EQ(page->grid()->gridModel()->productCount(), 1);
    page->findChild<QToolButton*>(QStringLiteral("refreshButton"))->click();
    EXPECT_EQ(page->grid()->gridModel()->productCount(), 2);
}

TEST_F(RefundPageTest, RefusalsComeInOrderAndStoreNothing) {
    open();
    page->grid()->tapProduct(0);
    ASSERT_EQ(env.cart->orderLines().size(), 1);

    // Message bars queue up, each shown for a few seconds.
    auto nthBar = [&](int n) {
        // The third bar waits behind the two shown before it, each shown for a few seconds, hence
        // the 20-second limit.
        EXPECT_TRUE(waitUntil([&] { return snacks.size() > n; }, std::chrono::seconds(20)));
        return snacks.value(n);
    };
    pressRefund();
    EXPECT_EQ(nthBar(0), QStringLiteral("Please select customer"));
    pickCustomer(QStringLiteral("Ann Baker"));
    pressRefund();
    EXPECT_EQ(nthBar(1), QStringLiteral("Please select Valid Reason"));
    // The page checks the customer and then the reason before it asks for a PIN.
    EXPECT_EQ(env.prompts->pinAsked, 0);
    chooseReason(QStringLiteral("Damage / Broken"));
    // The prompt answers the single PIN request with a refusal.
    env.prompts->pinAnswers = {false};
    pressRefund();
    EXPECT_EQ(env.prompts->pinAsked, 1);
    EXPECT_EQ(nthBar(2), QStringLiteral("Authentication failed"));
    EXPECT_EQ(storedRows(), 0);
    // After a refused PIN the line is still in the cart, ready for another try.
    EXPECT_EQ(env.cart->orderLines().size(), 1);
}

TEST_F(RefundPageTest, CashRefundOfTwoItemsIsStoredPrintedAndTheReasonStays) {
    // Set before the page opens, to show that opening it resets the payment type to CASH.
    env.cart->SetselectedPaymentType(QStringLiteral("PayLater"));
    open();
    // A pay-later choice of the sales screen does not apply to a refund.
    EXPECT_EQ(env.cart->selectedPaymentType(), QStringLiteral("CASH"));
    EXPECT_EQ(page->findChild<QComboBox*>(QStringLiteral("paymentTypeCombo"))->currentText(), QStringLiteral("CASH"));
    pickCustomer(QStringLiteral("Ann Baker"));
    chooseReason(QStringLiteral("Faulty / Defective"));
    page->grid()->tapProduct(0);
    page->grid()->tapProduct(1);
    // Kettle 10 + Mug 5 = 15.00.
    EXPECT_EQ(amount(), QStringLiteral("15.00"));
    env.prompts->pinAnswers = {true};
    pressRefund();

    const QList<InvoiceModel> rows = InvoiceRepository(testDatabase()).getUnsentInvoices();
    ASSERT_EQ(rows.size(), 1);
    const InvoiceModel& refund = rows.first();
    EXPECT_EQ(refund.isRefund, 1);
    EXPECT_EQ(refund.type, QStringLiteral("CASH"));
    // A cash refund tenders exactly the amount, 15, so the receipt has no change line.
    EXPECT_DOUBLE_EQ(refund.cashTendered, 15);
    EXPECT_DOUBLE_EQ(refund.cardTendered, 0);
    EXPECT_DOUBLE_EQ(refund.invoiceAmount, 15);
    EXPECT_EQ(refund.username, QStringLiteral("alice"));
    // The same 14-character number is printed after "Tran No: " on the receipt.
    EXPECT_EQ(refund.transactionNumber.size(), 14);
    const auto doc = nlohmann::ordered_json::parse(refund.invoiceData.toStdString());
    EXPECT_EQ(doc["command"], "newposrefund");
    EXPECT_EQ(doc["param"]["reason"], "Faulty / Defective");
    EXPECT_EQ(doc["param"]["customercode"], "C001");
    EXPECT_EQ(doc["param"]["orderlines"].size(), 2u);

    // Waits until the fake printer has received one job before its bytes are decoded to text.
    ASSERT_TRUE(printer.waitForJobs(1));
    const QString text = decodePrintableText(printer.received.at(0));
    EXPECT_TRUE(text.contains(QStringLiteral("=============== Customer Refund ================")))
        << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("Tran No: ") + refund.transactionNumber));
    EXPECT_TRUE(text.contains(QStringLiteral("Cash Tendered: 15.00")));
    EXPECT_FALSE(text.contains(QStringLiteral("Change: ")));

    // Ready for the next refund: the lines are gone, the reason and the customer stay, the page is still shown.
    EXPECT_TRUE(env.cart->orderLines().isEmpty());
    EXPECT_EQ(amount(), QStringLiteral("0.00"));
    EXPECT_EQ(env.cart->selectedRefundReason(), QStringLiteral("Faulty / Defective"));
    EXPECT_EQ(page->findChild<QComboBox*>(QStringLiteral("refundReasonCombo"))->currentText(),
              QStringLiteral("Faulty / Defective"));
    EXPECT_EQ(page->customerLabel(), QStringLiteral("Ann Baker"));
    EXPECT_TRUE(page->isVisible());
}

TEST_F(RefundPageTest, CardRefundByKeyboardAlone) {
    open();
    pickCustomer(QStringLiteral("Ann Baker"));
    chooseReason(QStringLiteral("Wrong Order"));
    // Starting from CASH, one F6 gives CARD.
    QTest::keyClick(page, Qt::Key_F6); // cash -> card
    EXPECT_EQ(env.cart->selectedPaymentType(), QStringLiteral("CARD"));
    // F2 moves the keyboard to the search field.
    QTest::keyClick(page, Qt::Key_F2);
    ASSERT_TRUE(page->findChild<QLineEdit*>(QStringLiteral("searchField"))->hasFocus());
    keys.type(QApplication::focusWidget(), QStringLiteral("kettle"));
    ASSERT_EQ(page->grid()->gridModel()->productCount(), 1);
    keys.press(QApplication::focusWidget(), Qt::Key_Return); // the only product found goes in
    ASSERT_EQ(env.cart->orderLines().size(), 1);
    keys.press(QApplication::focusWidget(), Qt::Key_Escape); // leaves the search field, the page stays
    env.prompts->pinAnswers = {true};
    QSignalSpy finished(page, &RefundPage::refundFinished);
    ASSERT_TRUE(page->hasFocus());
    // The spy is connected before the key, and pinAnswers is already set to accept the PIN.
    QTest::keyClick(page, Qt::Key_Return); // Enter on the page is the refund button
    ASSERT_TRUE(waitUntil([&] { return finished.count() == 1; }));
    const QList<InvoiceModel> rows = InvoiceRepository(testDatabase()).getUnsentInvoices();
    ASSERT_EQ(rows.size(), 1);
    EXPECT_EQ(rows.first().type, QStringLiteral("CARD"));
    // The whole refund, the Kettle's 10, goes to the card, and none to cash.
    EXPECT_DOUBLE_EQ(rows.first().cardTendered, 10);
    EXPECT_DOUBLE_EQ(rows.first().cashTendered, 0);
}

// The product panel's keys are the sales screen's: Down leads from the search field into the grid, Enter adds the
// focused tile, and Escape leaves the grid for the page (Enter on the page is then the refund button).
TEST_F(RefundPageTest, ArrowsLeadIntoTheGridAndEscapeLeavesIt) {
    open();
    QTest::keyClick(page, Qt::Key_F2);
    auto* search = page->findChild<QLineEdit*>(QStringLiteral("searchField"));
    ASSERT_TRUE(search->hasFocus());
    keys.press(search, Qt::Key_Down);
    ASSERT_TRUE(page->grid()->hasFocus());
    // Right moves from the first tile to the second, which is why the line checked below matches
    // products().at(1).
    keys.press(page->grid(), Qt::Key_Right);
    keys.press(page->grid(), Qt::Key_Return);
    ASSERT_EQ(env.cart->orderLines().size(), 1);
    EXPECT_EQ(env.cart->orderLines().at(0).p_code, page->grid()->gridModel()->products().at(1).p_code);
    keys.press(page->grid(), Qt::Key_Escape);
    EXPECT_TRUE(page->hasFocus());
    EXPECT_TRUE(page->isVisible());
    // Escape only moves the focus; no refund is stored.
    EXPECT_EQ(storedRows(), 0);
}

TEST_F(RefundPageTest, ScanningAddsTheProduct) {
    open();
    // The scan goes to the focused widget, or to the page when nothing has focus.
    keys.scan(QApplication::focusWidget() ? QApplication::focusWidget() : page, QStringLiteral("4006381333948"));
    // Polled because the line is only checked once it has arrived in the cart.
    ASSERT_TRUE(waitUntil([&] { return env.cart->orderLines().size() == 1; }));
    EXPECT_EQ(env.cart->orderLines().first().p_code, QStringLiteral("R2"));
    // The scanned barcode is expected to stay shown in the scan area.
    EXPECT_EQ(page->findChild<QLabel*>(QStringLiteral("scanArea"))->text(), QStringLiteral("4006381333948"));
}

// The refund page over the sales screen, as the drawer opens it: both show the one cart.
TEST(RefundOverSalesScreenTest, ItemsPickedAndNotRefundedAreInTheSalesCartAfterGoingBack) {
    SalesEnv env;
    stockedEnv(env);
    addCustomer(QStringLiteral("C001"), QStringLiteral("Ann Baker"), true);
    Screen sales(env);
    // No PaymentPrinting is given here; the test never presses the refund button.
    auto* refund = new RefundPage(*env.ctx, *env.cart, nullptr);
    sales.nav.push(refund);
    ASSERT_TRUE(waitUntil([&] { return refund->isVisible(); }));
    refund->grid()->tapProduct(0);
    refund->grid()->tapProduct(1);
    ASSERT_EQ(env.cart->orderLines().size(), 2);
    // The navigation window must be active for the Escape key below to reach the refund page.
    sales.nav.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&sales.nav));
    QTest::keyClick(refund, Qt::Key_Escape);
    ASSERT_TRUE(waitUntil([&] { return sales.nav.top() == sales.page; }));
    // Both tapped lines are still in the shared cart after going back.
    EXPECT_EQ(env.cart->orderLines().size(), 2);
    EXPECT_GT(env.cart->cartTotalAmount(), 0);
    // The sales screen's amount due is expected to equal the cart total in formatMoney's form.
    EXPECT_EQ(sales.label(QStringLiteral("checkoutAmount")), formatMoney(env.cart->cartTotalAmount()));
}

// The refund page with the sample catalogue and two returned items, saved as a picture for the documentation when
// QUILLMART_SCREENSHOT_DIR names a folder.
TEST(RefundPageScreenshot, TwoReturnedItems) {
    themeForScreenshots();
    SalesEnv env;
    const SampleCatalogue catalogue = sampleCatalogue();
    ASSERT_FALSE(catalogue.products.isEmpty());
    addProducts(catalogue.products);
    CustomerModel ann;
    ann.Cust_code = QStringLiteral("C1001");
    ann.Cust_name = QStringLiteral("Ann Baker");
    env.cart->setSelectedCustomer(ann);
    env.cart->SetselectedRefundReason(QStringLiteral("Damage / Broken"));
    RefundPage page(*env.ctx, *env.cart, nullptr);
    page.resize(1500, 820);
    page.show();
    page.grid()->tapProduct(6);
    page.grid()->tapProduct(7);
    page.grid()->tapGuard().reset();
    page.grid()->tapProduct(7);
    // Lets pending layout and painting run before the page is grabbed.
    QCoreApplication::processEvents();
    const QPixmap picture = page.grab();
    // The grab has the size the page was resized to.
    EXPECT_EQ(picture.size(), QSize(1500, 820));
    testsupport::saveScreenshot(picture, QStringLiteral("refund.png"));
}

} // namespace
