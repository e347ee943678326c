/*
 * Tests how the sales screen handles barcode scans. A scan into any modal dialog it opens is
 * refused with a message on that dialog and changes no field, cart line, sale or till record; a
 * scan on the sales screen adds the product wherever the focus is; a scan over another screen only
 * tells the cashier. Each dialog case gets a fresh env, stocked till and Screen with one product
 * tapped from the grid, then its open function shows the dialog before the scan.
 */
#include "SalesScreen.h"
#include "support/EventLoop.h"

#include "app/GuardedTask.h"
#include "store/InvoiceRepository.h"
#include "store/OpenCloseRepository.h"
#include "support/TestDatabase.h"
#include "ui/common/AuthenticateDialog.h"
#include "ui/common/ScanReceiver.h"
#include "ui/sales/CartList.h"
#include "ui/sales/ProductGridView.h"
#include "ui/sales/SalesDrawer.h"
#include "ui/sales/YesNoDialog.h"
#include "ui/till/TillDialogs.h"

#include <QDialog>
#include <QLineEdit>
#include <QPushButton>
#include <functional>

using namespace salestest;

namespace {

// The croissant's barcode from stockedEnv, used as the scanned code throughout.
const QString croissantCode = QStringLiteral("5012345678917");

// Every modal dialog the sales screen can show, each opened over a cart that holds one latte.
struct DialogCase {
    const char* name;
    std::function<void(Screen&, SalesEnv&)> open;
    const char* dialog;
    const char* field; // the field that has the keyboard when the scanner fires
};

// Gives the text of the named line edit, or a fixed marker when the field is not one (the yes
// button), so the before and after comparison works for every case.
QString fieldText(QWidget* dialog, const char* field) {
    if (auto* edit = dialog->findChild<QLineEdit*>(QString::fromLatin1(field)))
        return edit->text();
    return QStringLiteral("(no field)");
}

} // namespace

TEST(ScanRule, AScanDuringAnyDialogTypesNothingPressesNothingAndIsRefusedOnTheDialog) {
    const DialogCase cases[] = {
        {"cash checkout", [](Screen& s, SalesEnv&) { QTest::keyClick(s.page, Qt::Key_F12); }, "CheckoutDialog",
         "tenderedField"},
        {"card approval",
         [](Screen& s, SalesEnv& env) {
             // The card payment type makes F12 open the card checkout, whose pay button leads to
             // the approval dialog.
             env.cart->SetselectedPaymentType(QStringLiteral("CARD"));
             QTest::keyClick(s.page, Qt::Key_F12);
             QWidget* card = nullptr;
             ASSERT_TRUE(waitUntil([&] { return (card = visibleTopLevel(QStringLiteral("CardCheckoutDialog"))); }));
             card->findChild<QPushButton*>(QStringLiteral("payButton"))->click();
         },
         "CardPaymentApprovalDialog", "cardNumberField"},
        {"till amount",
         [](Screen& s, SalesEnv& env) {
             // The dialog's coroutine is started and left running, so open returns while the
             // dialog waits for input.
             startGuarded(showCashWithdrawalDialog(s.page, env.ctx->tillSession()), QStringLiteral("test"));
         },
         "TillAmountDialog", "amountField"},
        {"PIN",
         [](Screen& s, SalesEnv& env) {
             // The lambda coroutine is called at once with page and context as arguments, not
             // captures, so the coroutine frame holds them rather than the lambda temporary.
             startGuarded([](QWidget* page, AppContext& ctx) -> QCoro::Task<void> {
                 co_await showAuthenticateDialog(page, ctx);
             }(s.page, *env.ctx));
         },
         "authenticateDialog", "pinField"},
        {"customer picker", [](Screen& s, SalesEnv&) { QTest::keyClick(s.page, Qt::Key_F7); }, "customerDialog",
         "customerSearch"},
        {"yes/no question",
         [](Screen& s, SalesEnv&) {
             s.click(QStringLiteral("menuButton"));
             s.child<SalesDrawer>(QStringLiteral("drawer"))->button(QStringLiteral("Sync data"))->click();
         },
         "yesNoDialog", "yesButton"},
    };
    for (const DialogCase& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh env and screen for each case keeps one dialog's leftovers out of the next.
        SalesEnv env;
        stockedEnv(env);
        addCustomer(QStringLiteral("CASH"), QStringLiteral("Cash Customer"), true);
        Screen s(env);
        s.page->grid()->tapProduct(0);
        ASSERT_EQ(env.cart->orderLines().size(), 1);
        // The total and the till row count are taken before the dialog opens, to show afterwards
        // that the scan changed neither.
        const double due = env.cart->cartTotalAmount();
        const int tillRows = int(OpenCloseRepository(testDatabase()).getAllOpenClose().size());

        c.open(s, env);
        QWidget* dialog = nullptr;
        ASSERT_TRUE(waitUntil([&] { return (dialog = visibleTopLevel(QString::fromLatin1(c.dialog))); }));
        auto* field = dialog->findChild<QWidget*>(QString::fromLatin1(c.field));
        ASSERT_NE(field, nullptr);
        // Focus goes to the named field so the scan's keys land where the cashier's typing would.
        field->setFocus();
        const QString before = fieldText(dialog, c.field);
        QStringList bars;
        // Messages are caught on the dialog's own snack bar host, not the page's.
        QObject::connect(&SnackBarHost::forWindow(dialog), &SnackBarHost::barShown,
                         [&](const QString& m) { bars << m; });

        s.keys.scan(field, croissantCode);
        // Queued events run first, so a late reaction to the scan would still be seen by the
        // checks below.
        testsupport::processPendingEvents();

        EXPECT_TRUE(dialog->isVisible()) << "the scan's Enter closed the dialog";
        EXPECT_EQ(fieldText(dialog, c.field), before);
        // Exactly one message, the refusal text for this code.
        EXPECT_EQ(bars, QStringList{ScanReceiver::refusedInDialog(croissantCode)});
        EXPECT_EQ(env.cart->orderLines().size(), 1);
        EXPECT_DOUBLE_EQ(env.cart->cartTotalAmount(), due);
        // No sale was stored and no till action recorded.
        EXPECT_TRUE(InvoiceRepository(testDatabase()).getUnsentInvoices().isEmpty());
        EXPECT_EQ(OpenCloseRepository(testDatabase()).getAllOpenClose().size(), tillRows);

        // The person's own typing still reaches the dialog.
        if (auto* edit = qobject_cast<QLineEdit*>(field)) {
            s.keys.type(edit, QStringLiteral("4"));
            EXPECT_NE(edit->text(), before);
        }
        // Each visible dialog is rejected and also hidden, since rejecting alone does not close
        // the till dialogs.
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* d = qobject_cast<QDialog*>(w); d && d->isVisible()) {
                d->reject();
                d->hide(); // the till dialogs cannot be dismissed by the cashier
            }
        // After the dialogs are gone, pending events run once more so a scan held back until then
        // would show in the cart.
        ASSERT_TRUE(waitUntil([] { return !QApplication::activeModalWidget(); }));
        testsupport::processPendingEvents();
        EXPECT_EQ(env.cart->orderLines().size(), 1) << "a refused scan is not added later";
    }
}

TEST(ScanRule, AScanOnTheSalesScreenIsAddedWhereverTheFocusIs) {
    SalesEnv env;
    stockedEnv(env);
    Screen s(env);
    // Focus sits on the cart list, not on any input field, and the scan still reaches the cart.
    s.page->cartList()->setFocus();
    s.scan(croissantCode);
    ASSERT_EQ(env.cart->orderLines().size(), 1);
    EXPECT_EQ(env.cart->orderLines().at(0).p_code, QStringLiteral("P2"));

    // Another screen on top of the sales screen takes no scans: the cashier is told.
    auto* other = new QWidget;
    // Another screen pushed over the sales page receives the scan: the croissant stays at quantity
    // 1 and the page reports notOnThisScreen.
    s.nav.push(other);
    s.keys.scan(other, croissantCode);
    EXPECT_EQ(env.cart->orderLines().at(0).p_Quantity, 1.0);
    ASSERT_FALSE(s.snacks.isEmpty());
    EXPECT_EQ(s.snacks.last(), ScanReceiver::notOnThisScreen(croissantCode));
}
