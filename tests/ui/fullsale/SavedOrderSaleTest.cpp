#include "selling/CartProvider.h"
#include "selling/SavedOrders.h"
#include "store/InvoiceRepository.h"
#include "store/PasswordHash.h"
#include "store/Preferences.h"
#include "store/SettingsRepository.h"
#include "ui/common/Navigator.h"
#include "ui/common/ScanReceiver.h"
#include "ui/common/SnackBarHost.h"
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
#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

using testsupport::waitUntil;
using namespace fullsale;

// A sale put aside by keyboard and scanner alone, another customer served meanwhile, then the first one taken up
// again and paid.
namespace {

// Signs in offline as alice and opens the till with 100.00, all by keyboard; returns the sales screen.
HomePage* signInAndOpenTill(Navigator& nav, Till& till) {
    EXPECT_TRUE(waitUntil([&] { return qobject_cast<SignInPage*>(nav.top()) != nullptr; }));
    EXPECT_TRUE(waitUntil([&] { return focusName() == "usernameField"; })) << "focus on " << focusName();
    press(Qt::Key_Backtab, Qt::ShiftModifier);
    press(Qt::Key_Right);
    press(Qt::Key_Tab);
    type(QStringLiteral("alice"));
    press(Qt::Key_Return);
    type(QStringLiteral("2468"));
    press(Qt::Key_Return);
    HomePage* home = nullptr;
    EXPECT_TRUE(waitUntil([&] { return (home = qobject_cast<HomePage*>(nav.top())); }))
        << till.messages.join(QLatin1Char('|')).toStdString();
    EXPECT_TRUE(openedDialog<QDialog>("TillAmountDialog"));
    EXPECT_TRUE(waitUntil([&] { return focusName() == "amountField"; })) << "focus on " << focusName();
    type(QStringLiteral("10000"));
    press(Qt::Key_Return);
    EXPECT_TRUE(waitUntil([&] { return !visibleDialog("TillAmountDialog") && home && home->isStarted(); }));
    return home;
}

// F12, the tendered amount typed as cents, Enter; waits until the dialog has gone.
void payCash(const QString& cents) {
    press(Qt::Key_F12);
    ASSERT_TRUE(openedDialog<QDialog>("CheckoutDialog"));
    ASSERT_TRUE(waitUntil([&] { return focusName() == "tenderedField"; })) << "focus on " << focusName();
    type(cents);
    press(Qt::Key_Return);
    ASSERT_TRUE(waitUntil([&] { return !visibleDialog("CheckoutDialog"); }));
}

} // namespace

TEST(FullSale, SaleSavedAnotherServedThenRecalledAndPaidByKeyboardAlone) {
    Till till;
    StartedProgram program(till);
    ASSERT_TRUE(program.active);
    Navigator& nav = program.nav;
    HomePage* home = signInAndOpenTill(nav, till);
    ASSERT_NE(home, nullptr);
    CartProvider& cart = till.t.ctx->cart();
    auto* amount = home->findChild<QLabel*>(QStringLiteral("checkoutAmount"));

    // The first customer: a latte and a croissant, then F4 puts the sale aside.
    scan(QStringLiteral("5012345678900"));
    scan(QStringLiteral("5012345678917"));
    ASSERT_EQ(cart.orderLines().size(), 2) << till.messages.join(QLatin1Char('|')).toStdString();
    EXPECT_EQ(amount->text(), QStringLiteral("5.64")); // 3.84 (3.20 + 20% tax) + 1.80
    press(Qt::Key_F4);
    ASSERT_TRUE(waitUntil([&] { return cart.orderLines().isEmpty(); }));
    EXPECT_EQ(amount->text(), QStringLiteral("0.00"));
    EXPECT_EQ(SavedOrders::countSavedOrders(testDatabase()), 1);
    EXPECT_TRUE(InvoiceRepository(testDatabase()).getUnsentInvoices().isEmpty()) << "saving stores no sale";

    // The next customer is served to the end: one latte, paid in cash.
    scan(QStringLiteral("5012345678900"));
    ASSERT_EQ(cart.orderLines().size(), 1);
    payCash(QStringLiteral("500"));
    ASSERT_TRUE(waitUntil([&] { return InvoiceRepository(testDatabase()).getUnsentInvoices().size() == 1; }));
    EXPECT_DOUBLE_EQ(InvoiceRepository(testDatabase()).getUnsentInvoices().first().invoiceAmount, 3.84);

    // F8 lists the saved order (highlighted, the search field has the keyboard); Enter puts it back.
    press(Qt::Key_F8);
    QDialog* saved = nullptr;
    ASSERT_TRUE((saved = openedDialog<QDialog>("ViewSavedOrdersDialog")));
    ASSERT_TRUE(waitUntil([&] { return focusName() == "savedOrderSearch"; })) << "focus on " << focusName();
    // A scan while the list is open is not typed into its search and recalls nothing; the dialog says so.
    QStringList dialogBars;
    QObject::connect(&SnackBarHost::forWindow(saved), &SnackBarHost::barShown,
                     [&](const QString& m) { dialogBars << m; });
    scan(QStringLiteral("5012345678917"));
    EXPECT_TRUE(saved->isVisible());
    EXPECT_EQ(saved->findChild<QLineEdit*>(QStringLiteral("savedOrderSearch"))->text(), QString());
    EXPECT_EQ(dialogBars, QStringList{ScanReceiver::refusedInDialog(QStringLiteral("5012345678917"))});
    EXPECT_TRUE(cart.orderLines().isEmpty());
    press(Qt::Key_Return);
    ASSERT_TRUE(waitUntil([&] { return !visibleDialog("ViewSavedOrdersDialog") && cart.orderLines().size() == 2; }))
        << till.messages.join(QLatin1Char('|')).toStdString();
    EXPECT_EQ(amount->text(), QStringLiteral("5.64"));
    EXPECT_EQ(SavedOrders::countSavedOrders(testDatabase()), 0);

    // Paid: the stored sale holds the recalled lines.
    payCash(QStringLiteral("1000"));
    ASSERT_TRUE(waitUntil([&] { return InvoiceRepository(testDatabase()).getUnsentInvoices().size() == 2; }));
    const QList<InvoiceModel> stored = InvoiceRepository(testDatabase()).getUnsentInvoices();
    const InvoiceModel& sale = stored.last();
    EXPECT_DOUBLE_EQ(sale.invoiceAmount, 5.64);
    EXPECT_DOUBLE_EQ(sale.cashTendered, 10.0);
    const auto doc = nlohmann::ordered_json::parse(sale.invoiceData.toStdString());
    const auto& lines = doc["param"][0]["orderlines"];
    ASSERT_EQ(lines.size(), 2u);
    QStringList codes;
    for (const auto& line : lines)
        codes << QString::fromStdString(line["stockid"].get<std::string>());
    codes.sort();
    EXPECT_EQ(codes, (QStringList{QStringLiteral("P1"), QStringLiteral("P2")}));
    EXPECT_TRUE(cart.orderLines().isEmpty());
    EXPECT_EQ(SavedOrders::countSavedOrders(testDatabase()), 0);
    for (const QString& m : till.messages) {
        EXPECT_TRUE(m.startsWith(QStringLiteral("Failed to connect to printer")) ||
                    m.startsWith(QStringLiteral("Order saved")))
            << m.toStdString();
    }
}
