// The sales screen at the counter: the change to hand back after a cash sale, and the cart lines by keyboard.
#include "CartLines.h"
#include "SalesScreen.h"

#include "store/InvoiceRepository.h"
#include "support/TestDatabase.h"
#include "ui/common/Theme.h"
#include "ui/sales/CartList.h"
#include "ui/sales/ProductGridView.h"

#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

using namespace salestest;

TEST(SalesCounter, TheChangeOfTheLastCashSaleStaysShownUntilTheNextItem) {
    const bool pictures = !testsupport::screenshotDir().isEmpty();
    if (pictures)
        applyDarkTheme(*qApp);
    SalesEnv env;
    stockedEnv(env);
    addCustomer(QStringLiteral("CASH"), QStringLiteral("Cash Customer"), true);
    Screen s(env);
    s.scan(QStringLiteral("2040213007501"));                                       // 0.75 kg of cheddar at 12.50
    s.scan(QStringLiteral("5012345678917"));                                       // and a croissant at 1.80
    EXPECT_EQ(s.label(QStringLiteral("checkoutAmount")), QStringLiteral("11.18")); // 9.375 + 1.80, to the cent
    auto* change = s.child<QLabel>(QStringLiteral("changeDue"));
    EXPECT_FALSE(change->isVisible());

    QTest::keyClick(s.page, Qt::Key_F12);
    QDialog* dialog = nullptr;
    ASSERT_TRUE(waitUntil([&] { return (dialog = visibleTopLevel<QDialog>(QStringLiteral("CheckoutDialog"))); }));
    dialog->findChild<QLineEdit*>(QStringLiteral("tenderedField"))->setText(QStringLiteral("20.00"));
    EXPECT_EQ(dialog->findChild<QLabel*>(QStringLiteral("balanceLabel"))->text(), QStringLiteral("8.82"));
    if (pictures) {
        dialog->resize(dialog->sizeHint());
        QCoreApplication::processEvents();
        testsupport::saveScreenshot(dialog->grab(), QStringLiteral("cash-checkout.png"));
    }
    dialog->findChild<QPushButton*>(QStringLiteral("payButton"))->click();
    ASSERT_TRUE(waitUntil([&] { return !dialog->isVisible(); }));

    // The dialog is gone; the change to hand back is not.
    ASSERT_TRUE(waitUntil([&] { return change->isVisible(); }));
    EXPECT_EQ(change->text(), QStringLiteral("Change 8.82"));
    EXPECT_EQ(s.label(QStringLiteral("checkoutAmount")), QStringLiteral("0.00"));
    const QList<InvoiceModel> rows = InvoiceRepository(testDatabase()).getUnsentInvoices();
    ASSERT_EQ(rows.size(), 1);
    EXPECT_DOUBLE_EQ(rows.first().invoiceAmount, 11.18);
    if (pictures) {
        QCoreApplication::processEvents();
        testsupport::saveScreenshot(s.nav.grab(), QStringLiteral("sales-after-sale.png"));
    }

    // The next customer's first item: the change has been handed back.
    s.page->grid()->tapProduct(0);
    EXPECT_FALSE(change->isVisible());
}

TEST(SalesCounter, CartLinesAreReachableAndEditableByKeyboard) {
    SalesEnv env;
    stockedEnv(env);
    Screen s(env);
    s.page->grid()->tapProduct(0);
    s.page->grid()->tapProduct(1);
    s.page->grid()->tapProduct(2);
    ASSERT_EQ(env.cart->orderLines().size(), 3);
    s.nav.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&s.nav));
    auto focusName = [] { return QApplication::focusWidget() ? QApplication::focusWidget()->objectName() : QString(); };

    CartList* list = s.page->cartList();
    s.keys.press(s.page, Qt::Key_F10);
    EXPECT_EQ(focusName(), QStringLiteral("cartLines"));
    EXPECT_EQ(list->focusedLine(), 0);
    s.keys.press(QApplication::focusWidget(), Qt::Key_Down);
    EXPECT_EQ(list->focusedLine(), 1);
    // The line with the keyboard shows it: a yellow border, which the other lines do not have.
    const QImage shown = list->lineView()->viewport()->grab().toImage();
    auto borderColour = [&](int row) {
        const QRect card = cartLineLayout(list, row).card;
        return shown.pixelColor(card.left() + 1, card.center().y()).name();
    };
    EXPECT_EQ(borderColour(1), QStringLiteral("#ffca28"));
    EXPECT_NE(borderColour(0), QStringLiteral("#ffca28"));

    // Enter opens the line's price change; Escape closes it again.
    s.keys.press(QApplication::focusWidget(), Qt::Key_Return);
    QWidget* change = nullptr;
    ASSERT_TRUE(waitUntil([&] { return (change = visibleTopLevel(QStringLiteral("manualPriceChangeDialog"))); }));
    QTest::keyClick(change, Qt::Key_Escape);
    ASSERT_TRUE(waitUntil([&] { return !visibleTopLevel(QStringLiteral("manualPriceChangeDialog")); }));

    // Delete removes the line with the keyboard, after the PIN; a refused PIN keeps it.
    const QString second = env.cart->orderLines().at(1).p_code;
    s.keys.press(QApplication::focusWidget() ? QApplication::focusWidget() : s.page, Qt::Key_F10);
    s.keys.press(QApplication::focusWidget(), Qt::Key_Down);
    env.prompts->pinAnswers = {false, true};
    s.keys.press(QApplication::focusWidget(), Qt::Key_Delete);
    EXPECT_EQ(env.cart->orderLines().size(), 3);
    s.keys.press(QApplication::focusWidget(), Qt::Key_Delete);
    ASSERT_EQ(env.cart->orderLines().size(), 2);
    for (const ProductModel& line : env.cart->orderLines())
        EXPECT_NE(line.p_code, second);
    EXPECT_EQ(env.prompts->pinAsked, 2);
    EXPECT_EQ(list->focusedLine(), 1) << "the keyboard stays in the list";
    // Up stops at the top line.
    s.keys.press(QApplication::focusWidget(), Qt::Key_Up);
    s.keys.press(QApplication::focusWidget(), Qt::Key_Up);
    EXPECT_EQ(list->focusedLine(), 0);

    // Escape gives the keyboard back to the screen, where the next scan goes.
    s.keys.press(QApplication::focusWidget(), Qt::Key_Escape);
    EXPECT_EQ(focusName(), QStringLiteral("homePage"));

    // Removing the last line by keyboard gives the keyboard back to the screen too.
    s.keys.press(s.page, Qt::Key_F10);
    env.prompts->pinAnswers = {true, true};
    s.keys.press(QApplication::focusWidget(), Qt::Key_Delete);
    s.keys.press(QApplication::focusWidget(), Qt::Key_Delete);
    EXPECT_TRUE(env.cart->orderLines().isEmpty());
    EXPECT_EQ(focusName(), QStringLiteral("homePage"));
}
