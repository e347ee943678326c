#include "../sales/SalesScreen.h"

#include "program/MyApp.h"
#include "selling/CartProvider.h"
#include "ui/customers/CustomerPage.h"
#include "ui/refunds/RefundPage.h"
#include "ui/sales/SalesDrawer.h"
#include "ui/saleslog/SalesLogScreen.h"

#include <QPushButton>
#include <gtest/gtest.h>

using namespace salestest;

namespace {

// The program's routes: the sales drawer's "Add Customer", "Sales log" and "Refund" each push their screen over the
// sales screen, and Escape brings the sales screen back.
TEST(DrawerRoutes, EachEntryOpensItsScreenAndEscapeComesBack) {
    SalesEnv env;
    stockedEnv(env);
    addCustomer(QStringLiteral("CASH"), QStringLiteral("Cash Customer"), true);
    env.ctx->createSharedHolders();
    Navigator nav;
    installRoutes(nav, *env.ctx);
    auto* home = qobject_cast<HomePage*>(nav.pushNamed(QString::fromLatin1(Routes::home)));
    ASSERT_NE(home, nullptr);
    nav.resize(1500, 820);
    nav.show();
    ASSERT_TRUE(waitUntil([&] { return home->isStarted(); }));
    const std::pair<QString, const char*> entries[] = {{QStringLiteral("Add Customer"), "CustomerPage"},
                                                       {QStringLiteral("Sales log"), "SalesLogScreen"},
                                                       {QStringLiteral("Refund"), "RefundPage"}};
    for (const auto& [entry, screen] : entries) {
        home->openDrawer();
        QPushButton* button = home->findChild<SalesDrawer*>()->button(entry);
        ASSERT_NE(button, nullptr) << entry.toStdString();
        ASSERT_TRUE(button->isVisible()) << entry.toStdString();
        button->click();
        ASSERT_TRUE(waitUntil([&] { return nav.top() && nav.top()->objectName() == QLatin1String(screen); }))
            << entry.toStdString();
        nav.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&nav));
        QTest::keyClick(nav.top(), Qt::Key_Escape);
        ASSERT_TRUE(waitUntil([&] { return nav.top() == home; })) << entry.toStdString();
    }
}

// Close Register, Logout and an account change all go through the sign-in screen (another account can only be signed
// into there): whatever leads to it, nothing of the last cashier's sale, lines or header, is left in the cart.
TEST(DrawerRoutes, TheSignInScreenStartsWithAnEmptyCart) {
    SalesEnv env;
    addCustomer(QStringLiteral("ACME"), QStringLiteral("Acme Ltd"), true);
    env.ctx->createSharedHolders();
    CartProvider& cart = env.ctx->cart();
    cart.addToCart(product(QStringLiteral("K1"), QStringLiteral("Kettle"), 20));
    CustomerModel acme;
    acme.Cust_code = QStringLiteral("ACME");
    cart.setSelectedCustomer(acme);
    cart.SetselectedPaymentType(QStringLiteral("PayLater"));
    cart.setOrderNotes(QStringLiteral("table 4"));
    cart.setServiceCharge(10);
    Navigator nav;
    installRoutes(nav, *env.ctx);
    ASSERT_NE(nav.pushNamed(QString::fromLatin1(Routes::signIn)), nullptr);
    EXPECT_TRUE(cart.orderLines().isEmpty());
    EXPECT_FALSE(cart.selectedCustomer.has_value());
    EXPECT_EQ(cart.selectedPaymentType(), QStringLiteral("CASH"));
    EXPECT_TRUE(cart.orderNotes().isEmpty());
    EXPECT_EQ(cart.serviceCharge(), 0);
}

} // namespace
