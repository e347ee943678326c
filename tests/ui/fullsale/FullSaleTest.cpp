#include "selling/CartProvider.h"
#include "store/InvoiceRepository.h"
#include "store/OpenCloseLogRepository.h"
#include "store/OpenCloseRepository.h"
#include "store/PasswordHash.h"
#include "store/Preferences.h"
#include "store/ProductSalesRepository.h"
#include "store/SettingsRepository.h"
#include "ui/common/Navigator.h"
#include "ui/common/ScanReceiver.h"
#include "ui/common/SnackBarHost.h"
#include "ui/sales/CartLineModel.h"
#include "ui/sales/CartList.h"
#include "ui/sales/HomePage.h"
#include "ui/signin/SignInPage.h"

#include "../common/TestContext.h"
#include "../sales/SalesFixture.h"
#include "CounterKeyboard.h"
#include "support/TestDatabase.h"

#include <QApplication>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMap>
#include <QPushButton>
#include <QTableWidget>
#include <QTest>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

using testsupport::waitUntil;
using namespace fullsale;

TEST(FullSale, SignInSaleAndClosingByKeyboardAndScannerAlone) {
    Till till;
    StartedProgram program(till);
    ASSERT_TRUE(program.active);
    Navigator& nav = program.nav;

    // Sign-in: the user name field waits for the cashier; Shift+Tab reaches the mode toggle, Right picks offline.
    ASSERT_TRUE(waitUntil([&] { return qobject_cast<SignInPage*>(nav.top()) != nullptr; }));
    ASSERT_TRUE(waitUntil([&] { return focusName() == "usernameField"; })) << "focus on " << focusName();
    press(Qt::Key_Backtab, Qt::ShiftModifier);
    ASSERT_EQ(focusName(), "onlineModeButton");
    press(Qt::Key_Right);
    ASSERT_EQ(focusName(), "offlineModeButton");
    EXPECT_FALSE(till.t.ctx->onlineMode());
    press(Qt::Key_Tab);
    ASSERT_EQ(focusName(), "usernameField");
    type(QStringLiteral("alice"));
    press(Qt::Key_Return); // on to the password
    ASSERT_EQ(focusName(), "passwordField");
    type(QStringLiteral("2468"));
    press(Qt::Key_Return);

    // The sales screen asks for the opening cash first: typed digits are cents, Enter submits.
    HomePage* home = nullptr;
    ASSERT_TRUE(waitUntil([&] { return (home = qobject_cast<HomePage*>(nav.top())); }))
        << till.messages.join(QLatin1Char('|')).toStdString();
    QDialog* opening = nullptr;
    ASSERT_TRUE((opening = openedDialog<QDialog>("TillAmountDialog")));
    ASSERT_TRUE(waitUntil([&] { return focusName() == "amountField"; })) << "focus on " << focusName();
    type(QStringLiteral("10000"));
    EXPECT_EQ(opening->findChild<QLineEdit*>(QStringLiteral("amountField"))->text(), QStringLiteral("100.00"));
    press(Qt::Key_Return);
    ASSERT_TRUE(waitUntil([&] { return !visibleDialog("TillAmountDialog") && home->isStarted(); }));
    EXPECT_EQ(home->findChild<QPushButton*>(QStringLiteral("customerButton"))->text(), QStringLiteral("Cash Customer"));

    // Two scans of the latte and one scale label (0.75 kg of cheddar).
    CartProvider& cart = till.t.ctx->cart();
    scan(QStringLiteral("5012345678900"));
    scan(QStringLiteral("5012345678900"));
    scan(QStringLiteral("2040213007501"));
    ASSERT_EQ(cart.orderLines().size(), 2) << till.messages.join(QLatin1Char('|')).toStdString();
    EXPECT_DOUBLE_EQ(cart.quantityInCart(QStringLiteral("P1")), 2.0);
    EXPECT_DOUBLE_EQ(cart.quantityInCart(QStringLiteral("P18")), 0.75);
    auto* amount = home->findChild<QLabel*>(QStringLiteral("checkoutAmount"));
    EXPECT_EQ(amount->text(), QStringLiteral("16.68")); // 2 x 3.84 (3.20 + 20% tax) + 0.75 x 12.00
    EXPECT_EQ(home->cartList()->lineModel()->rowCount(), 2);

    // F7: the customer picker; typing narrows it, Enter takes the highlighted customer.
    press(Qt::Key_F7);
    ASSERT_TRUE(openedDialog("customerDialog"));
    ASSERT_TRUE(waitUntil([&] { return focusName() == "customerSearch"; })) << "focus on " << focusName();
    type(QStringLiteral("harbour"));
    press(Qt::Key_Return);
    auto* customer = home->findChild<QPushButton*>(QStringLiteral("customerButton"));
    ASSERT_TRUE(waitUntil([&] { return customer->text() == QStringLiteral("Harbourside Cafe"); }));
    EXPECT_FALSE(visibleDialog("customerDialog"));
    EXPECT_EQ(cart.orderLines().size(), 2) << "the picker's Enter added nothing";

    // F12: the cash checkout; the tendered amount is typed as cents, Enter pays.
    press(Qt::Key_F12);
    QDialog* checkout = nullptr;
    ASSERT_TRUE((checkout = openedDialog<QDialog>("CheckoutDialog")));
    ASSERT_TRUE(waitUntil([&] { return focusName() == "tenderedField"; })) << "focus on " << focusName();
    EXPECT_EQ(checkout->findChild<QLabel*>(QStringLiteral("totalLabel"))->text(), QStringLiteral("16.68"));
    type(QStringLiteral("2000"));
    EXPECT_EQ(checkout->findChild<QLineEdit*>(QStringLiteral("tenderedField"))->text(), QStringLiteral("20.00"));
    EXPECT_EQ(checkout->findChild<QLabel*>(QStringLiteral("balanceLabel"))->text(), QStringLiteral("3.32"));
    // A croissant scanned while the cash dialog is open: its digits are no tendered amount and its Enter is no
    // Pay. The dialog says the scan was not taken; the sale keeps its two lines.
    QStringList dialogBars;
    QObject::connect(&SnackBarHost::forWindow(checkout), &SnackBarHost::barShown,
                     [&](const QString& m) { dialogBars << m; });
    scan(QStringLiteral("5012345678917"));
    EXPECT_TRUE(checkout->isVisible());
    EXPECT_EQ(checkout->findChild<QLineEdit*>(QStringLiteral("tenderedField"))->text(), QStringLiteral("20.00"));
    EXPECT_EQ(checkout->findChild<QLabel*>(QStringLiteral("balanceLabel"))->text(), QStringLiteral("3.32"));
    EXPECT_EQ(dialogBars, QStringList{ScanReceiver::refusedInDialog(QStringLiteral("5012345678917"))});
    EXPECT_TRUE(InvoiceRepository(testDatabase()).getUnsentInvoices().isEmpty());
    EXPECT_EQ(cart.orderLines().size(), 2);
    press(Qt::Key_Return);
    ASSERT_TRUE(waitUntil([&] { return !visibleDialog("CheckoutDialog"); }));

    // Stored once, in the real database file, with the sale's figures.
    ASSERT_TRUE(waitUntil([&] { return !InvoiceRepository(testDatabase()).getUnsentInvoices().isEmpty(); }));
    const QList<InvoiceModel> stored = InvoiceRepository(testDatabase()).getUnsentInvoices();
    ASSERT_EQ(stored.size(), 1);
    const InvoiceModel& sale = stored.first();
    EXPECT_EQ(sale.type, QStringLiteral("CASH"));
    EXPECT_DOUBLE_EQ(sale.invoiceAmount, 16.68);
    EXPECT_DOUBLE_EQ(sale.cashTendered, 20.0);
    EXPECT_EQ(sale.isRefund, 0);
    EXPECT_EQ(sale.username, QStringLiteral("alice"));
    const auto doc = nlohmann::ordered_json::parse(sale.invoiceData.toStdString());
    EXPECT_EQ(doc["param"][0]["custName"], "C1");
    EXPECT_EQ(doc["param"][0]["orderlines"].size(), 2u);

    // The sold quantities reached the tally; the till holds the opening cash of alice.
    EXPECT_DOUBLE_EQ(ProductSalesRepository(testDatabase()).totalSold(QStringLiteral("P1")), 2.0);
    EXPECT_DOUBLE_EQ(ProductSalesRepository(testDatabase()).totalSold(QStringLiteral("P18")), 0.75);
    EXPECT_DOUBLE_EQ(ProductSalesRepository(testDatabase()).totalSold(QStringLiteral("P2")), 0.0);
    const QList<OpenCloseModel> actions = OpenCloseRepository(testDatabase()).getAllOpenClose();
    ASSERT_EQ(actions.size(), 1);
    EXPECT_EQ(actions.first().action_1, QStringLiteral("OPEN"));
    EXPECT_DOUBLE_EQ(actions.first().amount, 100.0);
    EXPECT_EQ(actions.first().username, QStringLiteral("alice"));

    // The screen is ready for the next customer: empty cart, nothing due, the sale waiting for upload.
    EXPECT_TRUE(cart.orderLines().isEmpty());
    EXPECT_EQ(amount->text(), QStringLiteral("0.00"));
    EXPECT_EQ(home->cartList()->lineModel()->rowCount(), 0);
    EXPECT_TRUE(
        home->findChild<QPushButton*>(QStringLiteral("unsentIndicator"))->text().endsWith(QStringLiteral(" 1")));
    for (const QString& m : till.messages) {
        EXPECT_TRUE(m.startsWith(QStringLiteral("Failed to connect to printer"))) << m.toStdString();
    }

    // The next customer pays a croissant by card: F6 switches to CARD, F12 opens the card checkout, Enter asks
    // for approval. A scan in the approval dialog types no card number and approves nothing.
    scan(QStringLiteral("5012345678917"));
    ASSERT_EQ(cart.orderLines().size(), 1);
    press(Qt::Key_F6);
    ASSERT_EQ(cart.selectedPaymentType(), QStringLiteral("CARD"));
    press(Qt::Key_F12);
    ASSERT_TRUE(openedDialog("CardCheckoutDialog"));
    press(Qt::Key_Return);
    QDialog* approval = nullptr;
    ASSERT_TRUE((approval = openedDialog<QDialog>("CardPaymentApprovalDialog")));
    ASSERT_TRUE(waitUntil([&] { return focusName() == "cardNumberField"; })) << "focus on " << focusName();
    QStringList approvalBars;
    QObject::connect(&SnackBarHost::forWindow(approval), &SnackBarHost::barShown,
                     [&](const QString& m) { approvalBars << m; });
    scan(QStringLiteral("5012345678900"));
    EXPECT_TRUE(approval->isVisible());
    EXPECT_EQ(approval->findChild<QLineEdit*>(QStringLiteral("cardNumberField"))->text(), QString());
    EXPECT_EQ(approvalBars, QStringList{ScanReceiver::refusedInDialog(QStringLiteral("5012345678900"))});
    EXPECT_EQ(InvoiceRepository(testDatabase()).getUnsentInvoices().size(), 1);
    type(QStringLiteral("4242"));
    press(Qt::Key_Return);
    ASSERT_TRUE(
        waitUntil([&] { return !visibleDialog("CardCheckoutDialog") && !visibleDialog("CardPaymentApprovalDialog"); }));
    ASSERT_TRUE(waitUntil([&] { return InvoiceRepository(testDatabase()).getUnsentInvoices().size() == 2; }));
    const InvoiceModel card = InvoiceRepository(testDatabase()).getUnsentInvoices().last();
    EXPECT_EQ(card.type, QStringLiteral("CARD"));
    EXPECT_DOUBLE_EQ(card.invoiceAmount, 1.8);
    EXPECT_DOUBLE_EQ(card.cardTendered, 1.8);
    EXPECT_DOUBLE_EQ(card.cashTendered, 0.0);
    EXPECT_TRUE(cart.orderLines().isEmpty()) << "the refused latte was not added behind the dialog";
    press(Qt::Key_F6);
    press(Qt::Key_F6); // back to CASH for the next customer
    EXPECT_EQ(cart.selectedPaymentType(), QStringLiteral("CASH"));

    // End of the day, still by keyboard: F9 opens the menu, Down moves to "Team Summary", Enter opens it, Enter
    // confirms, the counted cash is typed; the summary shows the sale and Enter closes the register.
    press(Qt::Key_F9);
    ASSERT_TRUE(waitUntil([&] { return focusName() == "drawer_Sale"; })) << "focus on " << focusName();
    for (const char* entry : {"drawer_PrinterSettings", "drawer_AddCustomer", "drawer_Saleslog", "drawer_Syncdata",
                              "drawer_WithdrawCash", "drawer_TeamSummary"}) {
        press(Qt::Key_Down);
        ASSERT_EQ(focusName(), entry);
    }
    press(Qt::Key_Return);
    ASSERT_TRUE(openedDialog("yesNoDialog"));
    press(Qt::Key_Return); // Yes
    QDialog* closing = nullptr;
    ASSERT_TRUE((closing = openedDialog<QDialog>("TillAmountDialog")));
    ASSERT_TRUE(waitUntil([&] { return focusName() == "amountField"; })) << "focus on " << focusName();
    type(QStringLiteral("11668"));
    EXPECT_EQ(closing->findChild<QLineEdit*>(QStringLiteral("amountField"))->text(), QStringLiteral("116.68"));
    press(Qt::Key_Return);
    QDialog* summary = nullptr;
    ASSERT_TRUE((summary = openedDialog<QDialog>("TeamSummaryDialog")));
    auto* table = summary->findChild<QTableWidget*>(QStringLiteral("summaryTable"));
    ASSERT_TRUE(table->isVisible())
        << summary->findChild<QLabel*>(QStringLiteral("summaryMessage"))->text().toStdString();
    QMap<QString, QString> totals;
    for (int r = 0; r < table->rowCount(); ++r)
        totals.insert(table->item(r, 0)->text(), table->item(r, 1)->text());
    EXPECT_EQ(totals.value(QStringLiteral("OPEN")), QStringLiteral("100.00"));
    EXPECT_EQ(totals.value(QStringLiteral("CASH")), QStringLiteral("16.68"));
    EXPECT_EQ(totals.value(QStringLiteral("CARD")), QStringLiteral("1.80"));
    EXPECT_EQ(totals.value(QStringLiteral("CLOSE")), QStringLiteral("116.68"));
    press(Qt::Key_Return); // Close Register

    // The day's log waits for upload and the till is back at the sign-in screen, ready for the next cashier.
    ASSERT_TRUE(waitUntil([&] { return qobject_cast<SignInPage*>(nav.top()) != nullptr; }));
    EXPECT_EQ(nav.depth(), 1);
    const QList<OpenCloseLogModel> logs = OpenCloseLogRepository(testDatabase()).getUnsentLogs();
    ASSERT_EQ(logs.size(), 1);
    const auto log = nlohmann::ordered_json::parse(logs.first().logdata.toStdString());
    EXPECT_DOUBLE_EQ(log["param"]["opening_cash"].get<double>(), 100.0);
    EXPECT_DOUBLE_EQ(log["param"]["cash"].get<double>(), 16.68);
    EXPECT_NEAR(log["param"]["difference"].get<double>(), 0.0, 1e-9); // counted exactly what the drawer holds
    EXPECT_EQ(InvoiceRepository(testDatabase()).getUnsentInvoices().size(), 2) << "closing stores no further sale";
    ASSERT_NE(keyboard(), nullptr);
    EXPECT_EQ(focusName(), "usernameField");
}
