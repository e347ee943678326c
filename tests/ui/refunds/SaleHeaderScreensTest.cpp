// The sale's header on the screens: a service charge typed in the cash dialog is shown on the sales screen and the
// refund page while it is in force, and goes with the cart when the cart is emptied; signing out empties the cart,
// after asking.
#include "../sales/SalesScreen.h"

#include "selling/CartProvider.h"
#include "store/InvoiceRepository.h"
#include "support/EventLoop.h"
#include "support/Screenshot.h"
#include "support/TestDatabase.h"
#include "ui/refunds/RefundPage.h"
#include "ui/sales/CartList.h"
#include "ui/sales/ProductGridView.h"
#include "ui/sales/SalesDrawer.h"

#include <QComboBox>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <gtest/gtest.h>
#include <memory>

using namespace salestest;
using testsupport::waitUntil;

namespace {

QLabel* chargeNotice(QWidget* screen) {
    return screen->findChild<QLabel*>(QStringLiteral("serviceChargeNotice"));
}

// Seen at the counter: 20.00 in the cart, 10 typed as service charge in the cash dialog, Escape, Delete All; then the
// same item scanned back on the refund page was refunded and paid out as 22.00.
TEST(SaleHeaderScreens, AChargeIsShownWhileInForceAndGoesWithTheCart) {
    themeForScreenshots();
    SalesEnv env;
    addProducts({product(QStringLiteral("K1"), QStringLiteral("Kettle"), 20, 0, 5, QStringLiteral("4006381333931"))});
    addCustomer(QStringLiteral("CASH"), QStringLiteral("Cash Customer"), true);
    openTill(env);
    {
        Screen s(env);
        s.page->grid()->tapProduct(0);
        s.click(QStringLiteral("checkoutButton"));
        QDialog* dialog = nullptr;
        ASSERT_TRUE(waitUntil([&] { return (dialog = visibleTopLevel<QDialog>(QStringLiteral("CheckoutDialog"))); }));
        QTest::keyClicks(dialog->findChild<QLineEdit*>(QStringLiteral("serviceChargeField")), QStringLiteral("10"));
        QTest::keyClick(dialog, Qt::Key_Escape);
        ASSERT_TRUE(waitUntil([&] { return !dialog->isVisible(); }));

        // The charge is in force: the sales screen says so beside the amount due.
        EXPECT_EQ(s.label(QStringLiteral("checkoutAmount")), QStringLiteral("22.00"));
        ASSERT_TRUE(chargeNotice(s.page)->isVisibleTo(s.page));
        EXPECT_EQ(chargeNotice(s.page)->text(), QStringLiteral("Service charge 10% included: 2.00"));
        testsupport::saveScreenshot(&s.nav, QStringLiteral("sales-service-charge.png"));

        env.prompts->pinAnswers = {true};
        s.page->cartList()->findChild<QPushButton*>(QStringLiteral("deleteAllButton"))->click();
        ASSERT_TRUE(env.cart->orderLines().isEmpty());
        EXPECT_FALSE(chargeNotice(s.page)->isVisibleTo(s.page));
        EXPECT_EQ(env.cart->serviceCharge(), 0);
        EXPECT_TRUE(env.cart->selectedCustomer.has_value()); // the till's customer stays
    }

    auto* page = new RefundPage(*env.ctx, *env.cart, nullptr);
    page->resize(1500, 820);
    page->show();
    page->grid()->tapProduct(0);
    EXPECT_EQ(page->findChild<QLabel*>(QStringLiteral("refundAmount"))->text(), QStringLiteral("20.00"));
    EXPECT_FALSE(chargeNotice(page)->isVisibleTo(page));
    // A charge in force is shown on the refund page too.
    env.cart->setServiceCharge(5);
    EXPECT_TRUE(chargeNotice(page)->isVisibleTo(page));
    EXPECT_EQ(chargeNotice(page)->text(), QStringLiteral("Service charge 5% included: 1.00"));
    env.cart->setServiceCharge(0);

    auto* reason = page->findChild<QComboBox*>(QStringLiteral("refundReasonCombo"));
    reason->setCurrentIndex(reason->findText(QStringLiteral("Faulty / Defective")));
    emit reason->activated(reason->currentIndex());
    env.prompts->pinAnswers = {true};
    QSignalSpy finished(page, &RefundPage::refundFinished);
    page->findChild<QPushButton*>(QStringLiteral("refundButton"))->click();
    ASSERT_TRUE(waitUntil([&] { return finished.count() == 1; }));
    const QList<InvoiceModel> rows = InvoiceRepository(testDatabase()).getUnsentInvoices();
    ASSERT_EQ(rows.size(), 1);
    EXPECT_EQ(rows[0].isRefund, 1);
    EXPECT_DOUBLE_EQ(rows[0].invoiceAmount, 20.0);
    EXPECT_DOUBLE_EQ(rows[0].cashTendered, 20.0);
    delete page;
}

// A sale in progress with its header, and the drawer's Logout.
struct SignOutScreen {
    SalesEnv env;
    std::unique_ptr<Screen> s;
    SignOutScreen() {
        stockedEnv(env);
        addCustomer(QStringLiteral("CASH"), QStringLiteral("Cash Customer"), true);
        s = std::make_unique<Screen>(env);
        s->page->grid()->tapProduct(0);
        env.cart->SetselectedPaymentType(QStringLiteral("PayLater"));
        env.cart->setOrderNotes(QStringLiteral("table 4"));
        env.cart->setServiceCharge(10);
    }
    void logout() {
        s->click(QStringLiteral("menuButton"));
        s->child<SalesDrawer>(QStringLiteral("drawer"))->button(QStringLiteral("Logout"))->click();
    }
    bool signedOut() const { return s->nav.top() && s->nav.top()->objectName() == QStringLiteral("signInScreen"); }
};

// Logout left the lines, payment type, notes and charge in the cart for the next cashier.
TEST(SaleHeaderScreens, SigningOutEmptiesTheCart) {
    SignOutScreen screen;
    screen.logout();
    // Whether or not the till asks first, yes is the answer here.
    ASSERT_TRUE(waitUntil([&] {
        if (QWidget* confirm = visibleTopLevel(QStringLiteral("yesNoDialog")))
            confirm->findChild<QPushButton*>(QStringLiteral("yesButton"))->click();
        return screen.signedOut();
    }));
    CartProvider& cart = *screen.env.cart;
    EXPECT_TRUE(cart.orderLines().isEmpty());
    EXPECT_EQ(cart.selectedPaymentType(), QStringLiteral("CASH"));
    EXPECT_FALSE(cart.selectedCustomer.has_value());
    EXPECT_TRUE(cart.orderNotes().isEmpty());
    EXPECT_EQ(cart.serviceCharge(), 0);
}

TEST(SaleHeaderScreens, LogoutAsksFirstWhenTheCartHoldsASale) {
    SignOutScreen screen;
    screen.logout();
    QWidget* confirm = nullptr;
    ASSERT_TRUE(waitUntil([&] { return (confirm = visibleTopLevel(QStringLiteral("yesNoDialog"))); }));
    EXPECT_EQ(confirm->windowTitle(), QStringLiteral("Logout"));
    // "No" keeps the sale and the cashier signed in.
    confirm->findChild<QPushButton*>(QStringLiteral("noButton"))->click();
    testsupport::processPendingEvents();
    EXPECT_FALSE(screen.signedOut());
    EXPECT_EQ(screen.env.cart->orderLines().size(), 1);
    EXPECT_EQ(screen.env.cart->serviceCharge(), 10);
    EXPECT_TRUE(screen.env.ctx->preferences().contains(QStringLiteral("username")));
}

} // namespace
