#include "../sales/SalesScreen.h"

#include "program/MyApp.h"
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

} // namespace
