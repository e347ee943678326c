// Till touchscreens of 1366x768 and 1024x768: the sales screen and every dialog it opens stay whole there.
#include "CartLines.h"
#include "SalesScreen.h"
#include "support/Screenshot.h"

#include "ui/checkout/CardCheckoutDialog.h"
#include "ui/checkout/CardPaymentApprovalDialog.h"
#include "ui/checkout/CheckoutDialog.h"
#include "ui/common/Feedback.h"
#include "ui/common/Theme.h"
#include "ui/sales/CartList.h"
#include "ui/sales/CustomerDialog.h"
#include "ui/sales/ManualPriceChangeDialog.h"
#include "ui/sales/ProductGridModel.h"
#include "ui/sales/ProductGridView.h"
#include "ui/sales/ProductOptionsDialog.h"
#include "ui/sales/SalesDrawer.h"

#include <QDir>
#include <QLabel>
#include <QPushButton>
#include <memory>

using namespace salestest;

namespace {

// The two till resolutions each layout test runs at.
const QSize tillScreens[] = {{1366, 768}, {1024, 768}};

// Gives for example "1366x768", used in traces and screenshot names.
QString sizeName(QSize s) {
    return QStringLiteral("%1x%2").arg(s.width()).arg(s.height());
}

// A till with a long-named product and one with options in the cart.
void fillCart(SalesEnv& env) {
    // Both long names force text to fit or be cut; the syrup is stored as a product and also used
    // as the latte's option.
    ProductModel syrup =
        product(QStringLiteral("O1"), QStringLiteral("Hazelnut Syrup with Caramel Drizzle and Extra Cream"), 0.45, 15);
    addProducts({syrup, product(QStringLiteral("P7"), QStringLiteral("Organic Free Range Medium Eggs Box of Twelve"),
                                4.75, 0)});
    env.cart->addToCart(
        product(QStringLiteral("P7"), QStringLiteral("Organic Free Range Medium Eggs Box of Twelve"), 4.75, 0), 2);
    ProductModel latte = product(QStringLiteral("P1"), QStringLiteral("Latte"), 3.2, 20);
    // The option line counts one syrup, not the stock of 10 that product sets.
    syrup.p_Quantity = 1;
    latte.additionalItems = QList<ProductModel>{syrup};
    // The cart ends with two lines: two egg boxes, and a latte carrying its syrup option.
    env.cart->addToCart(latte);
}

} // namespace

TEST(SmallScreens, TheSalesScreenKeepsEveryControlOnTheScreen) {
    applyDarkTheme(*qApp); // as the program draws it: the theme's paddings count
    for (const QSize size : tillScreens) {
        SCOPED_TRACE(sizeName(size).toStdString());
        SalesEnv env;
        stockedEnv(env);
        // A long customer name tests that the customer button still fits.
        addCustomer(QStringLiteral("CASH"), QStringLiteral("Harbourside Cafe and Bakery Wholesale Account"), true);
        Screen s(env);
        fillCart(env);
        // The page's minimum size must fit before the resize, or the window could not shrink to
        // the screen.
        EXPECT_LE(s.page->minimumSizeHint().width(), size.width());
        EXPECT_LE(s.page->minimumSizeHint().height(), size.height());
        s.nav.resize(size);
        QCoreApplication::processEvents();
        // The resize must take exactly, or the position checks below would measure a larger
        // window.
        ASSERT_EQ(s.nav.size(), size);

        const QRect screen(QPoint(0, 0), size);
        for (const char* name :
             {"menuButton", "unsentIndicator", "scanArea", "searchField", "filterButton", "refreshButton",
              "checkoutButton", "paymentTypeCombo", "customerButton", "deleteAllButton", "cartLines"}) {
            auto* w = s.page->findChild<QWidget*>(QString::fromLatin1(name));
            ASSERT_NE(w, nullptr) << name;
            EXPECT_TRUE(w->isVisible()) << name;
            // Each control's rect is mapped into the navigator's coordinates, so it compares with
            // a screen rect starting at 0,0.
            const QRect r(w->mapTo(&s.nav, QPoint(0, 0)), w->size());
            EXPECT_TRUE(screen.contains(r))
                << name << " at " << r.x() << "," << r.y() << " " << r.width() << "x" << r.height();
            // 30 px is the least height for a control a finger can hit.
            EXPECT_GE(r.height(), 30) << name << " stays big enough to touch";
        }
        // Every line's remove button and total stay in view, beside its name; a long option name ends in an
        // ellipsis (its price stays in view) and shows whole as the tool tip.
        CartList* list = s.page->cartList();
        QWidget* lines = list->lineView()->viewport();
        const QRect shown(lines->mapTo(&s.nav, QPoint(0, 0)), lines->size());
        ASSERT_EQ(list->lineModel()->rowCount(), 2);
        for (int row = 0; row < 2; ++row) {
            SCOPED_TRACE(row);
            // The line rects are in viewport coordinates and are shifted by the viewport's
            // position in the navigator before the checks.
            const CartLineLayout line = cartLineLayout(list, row);
            const QPoint at = lines->mapTo(&s.nav, QPoint(0, 0));
            EXPECT_TRUE(shown.contains(line.remove.translated(at)));
            EXPECT_GE(line.remove.height(), 30) << "the remove button stays big enough to touch";
            EXPECT_TRUE(shown.contains(line.price.translated(at)));
            EXPECT_GE(line.price.left(), line.name.right()) << "the total does not cover the name";
            const QString price = cartLineText(list, row, CartLineModel::PriceTextRole);
            QFont bold = list->lineView()->font();
            bold.setBold(true);
            // The price area must be at least as wide as its bold text, so the total is never cut.
            EXPECT_GE(line.price.width(), QFontMetrics(bold).horizontalAdvance(price));
            for (const CartLineLayout::OptionRow& option : line.options) {
                EXPECT_TRUE(shown.contains(option.price.translated(at)));
                // Only at 1024 wide must an option name be shortened to end with the ellipsis
                // character U+2026.
                if (size.width() < 1366) {
                    EXPECT_TRUE(option.shownName.endsWith(QChar(0x2026))) << option.shownName.toStdString();
                }
            }
        }
        // The grid shows fewer columns when the screen is narrow.
        const int columns = s.page->grid()->gridModel()->columnCount();
        // 4 grid columns at 1366 wide, 3 at 1024.
        EXPECT_EQ(columns, size.width() >= 1366 ? 4 : 3);
        testsupport::saveScreenshot(&s.nav, QStringLiteral("sales-%1.png").arg(sizeName(size)));
    }
}

// The menu keeps its header whole and every entry at its full height; entries below the screen's edge scroll into
// view as the keyboard reaches them.
TEST(SmallScreens, TheMenuKeepsEveryEntryWholeAndReachable) {
    applyDarkTheme(*qApp);
    for (const QSize size : tillScreens) {
        SCOPED_TRACE(sizeName(size).toStdString());
        SalesEnv env;
        stockedEnv(env);
        Screen s(env);
        s.nav.resize(size);
        QCoreApplication::processEvents();
        auto* drawer = s.child<SalesDrawer>(QStringLiteral("drawer"));
        for (const QString& entry : HomePage::drawerEntries()) // as in the program, every screen wired
            drawer->setEntryVisible(entry, true);
        // With every entry visible the menu is at its longest, the hardest case for the screen
        // height.
        drawer->open();
        QCoreApplication::processEvents();
        const QRect screen(QPoint(0, 0), size);
        auto* header = drawer->findChild<QLabel*>(QStringLiteral("drawerHeader"));
        ASSERT_NE(header, nullptr);
        // The header must be at least as tall as it asks to be, so its text is not clipped.
        EXPECT_GE(header->height(), header->sizeHint().height());
        for (const QString& entry : HomePage::drawerEntries()) {
            QPushButton* button = drawer->button(entry);
            ASSERT_NE(button, nullptr);
            // Focusing each entry in turn lets the drawer scroll it into view before its position
            // and visible region are checked.
            button->setFocus();
            QCoreApplication::processEvents();
            EXPECT_GE(button->height(), button->sizeHint().height()) << entry.toStdString();
            const QRect r(button->mapTo(&s.nav, QPoint(0, 0)), button->size());
            EXPECT_TRUE(screen.contains(r)) << entry.toStdString() << " at " << r.y();
            EXPECT_FALSE(button->visibleRegion().isEmpty()) << entry.toStdString();
        }
        testsupport::saveScreenshot(&s.nav, QStringLiteral("menu-%1.png").arg(sizeName(size)));
    }
}

TEST(SmallScreens, EveryDialogOfTheSaleFitsTheSmallestScreen) {
    applyDarkTheme(*qApp);
    SalesEnv env;
    stockedEnv(env);
    fillCart(env);
    addCustomer(QStringLiteral("CASH"), QStringLiteral("Cash Customer"), true);
    QWidget parent;
    const QSize smallest(1024, 768);
    // A payment runner that finishes at once, so no dialog starts a real payment.
    const PaymentRunner noPayment = []() -> QCoro::Task<void> { co_return; };
    std::vector<std::unique_ptr<QDialog>> dialogs;
    dialogs.push_back(std::make_unique<CheckoutDialog>(*env.cart, noPayment, &parent));
    dialogs.push_back(std::make_unique<CardCheckoutDialog>(*env.cart, noPayment, &parent));
    dialogs.push_back(std::make_unique<CardPaymentApprovalDialog>(*env.cart, noPayment, &parent));
    dialogs.push_back(std::make_unique<ManualPriceChangeDialog>(
        0, env.cart->orderLines().at(0), *env.cart, [](QWidget*) -> QCoro::Task<bool> { co_return false; }, &parent));
    dialogs.push_back(std::make_unique<CustomerDialog>(*env.cart, &parent));
    ProductModel withOptions = product(QStringLiteral("P9"), QStringLiteral("Latte"), 3.2, 20);
    // Five option codes, every one stocked by stockedEnv or fillCart, to fill the options dialog.
    withOptions.p_salesoptionName = QStringLiteral("[O1, P7, P1, P2, P18]");
    dialogs.push_back(std::make_unique<ProductOptionsDialog>(withOptions, *env.cart, &parent));
    for (auto& dialog : dialogs) {
        SCOPED_TRACE(dialog->objectName().toStdString());
        // needed is the larger of the layout's minimum and any fixed minimum size.
        const QSize needed = dialog->minimumSizeHint().expandedTo(dialog->minimumSize());
        // A window frame and the task bar take some of the screen.
        EXPECT_LE(needed.width(), smallest.width() - 40);
        EXPECT_LE(needed.height(), smallest.height() - 80);
        // Each dialog gets its preferred size, capped at 984x688, the smallest screen less the
        // frame and task bar allowance.
        dialog->resize(dialog->sizeHint().boundedTo(smallest - QSize(40, 80)));
        dialog->show();
        QCoreApplication::processEvents();
        // Each visible push button must lie wholly inside the dialog once laid out.
        for (auto* button : dialog->findChildren<QPushButton*>()) {
            if (!button->isVisible())
                continue;
            const QRect r(button->mapTo(dialog.get(), QPoint(0, 0)), button->size());
            EXPECT_TRUE(dialog->rect().contains(r)) << button->objectName().toStdString();
        }
        if (dialog->objectName() == QStringLiteral("CheckoutDialog"))
            testsupport::saveScreenshot(dialog.get(), QStringLiteral("cash-checkout-1024x768.png"));
        dialog->hide();
    }
}
