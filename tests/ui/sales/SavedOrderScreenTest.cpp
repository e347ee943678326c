/*
 * Tests the saved-order path on the full sales screen. SetUp stocks the till, adds the CASH and C1
 * customers, builds a started Screen and shortens its snack bars, and each test drives buttons,
 * scans and the saved-orders dialog. recallFirst opens the list with the save icon and presses
 * Enter, which recalls the highlighted order; a filled cart then brings the recall-into-cart
 * question, and products gone from the catalogue bring a notice. Checks read the cart, the
 * checkout label, the snack bar messages and the saved order count in the database.
 */
#include "SalesScreen.h"

#include "selling/SavedOrders.h"
#include "store/BaseRepository.h"
#include "support/TestDatabase.h"

#include <QDialog>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>

using namespace salestest;

namespace {

// The sales screen's saved orders: the Save Order button, the save icon, and what a recall shows.
class SavedOrderScreenTest : public ::testing::Test {
protected:
    void SetUp() override {
        stockedEnv(env);
        addCustomer(QStringLiteral("CASH"), QStringLiteral("Cash Customer"), true);
        addCustomer(QStringLiteral("C1"), QStringLiteral("Harbourside Cafe"), true);
        screen = std::make_unique<Screen>(env);
        // Snack bars shown for only 50 ms keep tests that wait for a second message short.
        SnackBarHost::of(screen->page).setDisplayMs(50);
    }
    // The screen is dropped here while env still holds the open database it was built on.
    void TearDown() override { screen.reset(); }

    // Opens the saved orders with the save icon and recalls the highlighted one with Enter.
    void recallFirst() {
        screen->click(QStringLiteral("savedOrdersButton"));
        QWidget* dialog = nullptr;
        // Waiting until the dialog is active, not only visible, makes the Return below go to the
        // dialog's focus widget rather than the sales page.
        ASSERT_TRUE(waitUntil([&] {
            return (dialog = visibleTopLevel<QDialog>(QStringLiteral("ViewSavedOrdersDialog"))) &&
                   dialog->isActiveWindow();
        }));
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    }

    SalesEnv env;
    std::unique_ptr<Screen> screen;
};

TEST_F(SavedOrderScreenTest, SaveOrderPutsTheSaleAsideAndSaysSo) {
    screen->click(QStringLiteral("saveOrderButton"));
    // An empty cart is refused with a message and nothing is saved.
    ASSERT_TRUE(waitUntil([&] { return !screen->snacks.isEmpty(); }));
    EXPECT_EQ(screen->snacks.last(), QStringLiteral("The cart is empty"));
    EXPECT_EQ(SavedOrders::countSavedOrders(testDatabase()), 0);

    screen->scan(QStringLiteral("5012345678900"));
    screen->scan(QStringLiteral("5012345678917"));
    ASSERT_EQ(env.cart->orderLines().size(), 2);
    screen->click(QStringLiteral("saveOrderButton"));
    // Saving empties the cart, so the checkout amount returns to 0.00, and the second message
    // names the customer and the line count.
    ASSERT_TRUE(waitUntil([&] { return env.cart->orderLines().isEmpty(); }));
    EXPECT_EQ(SavedOrders::countSavedOrders(testDatabase()), 1);
    EXPECT_EQ(screen->label(QStringLiteral("checkoutAmount")), QStringLiteral("0.00"));
    ASSERT_TRUE(waitUntil([&] { return screen->snacks.size() == 2; }));
    EXPECT_EQ(screen->snacks.last(), QStringLiteral("Order saved for Cash Customer: 2 lines"));
}

// Added to a sale in progress, the order brings its lines only: the sale stays the cash customer's (the cashier changes
// the customer on screen when the order's should apply).
TEST_F(SavedOrderScreenTest, RecallIntoAFilledCartAsksAndKeepsTheSalesCustomer) {
    // Harbourside Cafe's two lattes are put aside; the screen then serves the cash customer a croissant.
    CustomerModel cafe;
    cafe.Cust_code = QStringLiteral("C1");
    cafe.Cust_name = QStringLiteral("Harbourside Cafe");
    // Keeps the cart's current customer so it can be put back once the cafe's order is saved.
    const std::optional<CustomerModel> cash = env.cart->selectedCustomer;
    env.cart->addToCart(product(QStringLiteral("P1"), QStringLiteral("Latte"), 3.2, 20), 2);
    env.cart->setSelectedCustomer(cafe);
    // Saving through SavedOrders empties the cart, as the button does, so after the croissant scan
    // the cart holds exactly one line.
    SavedOrders::saveOrder(*env.cart);
    env.cart->setSelectedCustomer(cash);
    screen->scan(QStringLiteral("5012345678917"));
    ASSERT_EQ(env.cart->orderLines().size(), 1);

    recallFirst();
    QWidget* question = nullptr;
    ASSERT_TRUE(waitUntil([&] {
        return (question = visibleTopLevel<QWidget>(QStringLiteral("recallIntoCartDialog"))) &&
               question->isActiveWindow();
    }));
    question->findChild<QPushButton*>(QStringLiteral("addToCartButton"))->click();

    // Adding to the cart keeps the croissant line and appends the recalled latte line.
    ASSERT_TRUE(waitUntil([&] { return env.cart->orderLines().size() == 2; }));
    EXPECT_EQ(screen->label(QStringLiteral("checkoutAmount")), QStringLiteral("9.48")); // 2 x 3.84 + 1.80
    EXPECT_EQ(screen->child<QPushButton>(QStringLiteral("customerButton"))->text(), QStringLiteral("Cash Customer"));
    ASSERT_TRUE(env.cart->selectedCustomer);
    EXPECT_EQ(env.cart->selectedCustomer->Cust_name, QStringLiteral("Cash Customer"));
    // The recall deletes the saved order once its lines are in the cart.
    EXPECT_EQ(SavedOrders::countSavedOrders(testDatabase()), 0);
}

TEST_F(SavedOrderScreenTest, RecallTellsWhichProductsAreGone) {
    env.cart->addToCart(product(QStringLiteral("P1"), QStringLiteral("Latte"), 3.2, 20), 1);
    // Half a unit of cheddar, so the saved order holds two lines.
    env.cart->addToCart(product(QStringLiteral("P18"), QStringLiteral("Mature Cheddar"), 12.5), 0.5);
    SavedOrders::saveOrder(*env.cart);
    // With P18 deleted after the save, the stored order names a product the catalogue no longer
    // has.
    BaseRepository(testDatabase(), QStringLiteral("Products"))
        .rawQuery(QStringLiteral("DELETE FROM Products WHERE p_code = 'P18'"));

    recallFirst();
    QMessageBox* notice = nullptr;
    ASSERT_TRUE(
        waitUntil([&] { return (notice = visibleTopLevel<QMessageBox>(QStringLiteral("recallNoticeDialog"))); }));
    EXPECT_EQ(notice->text(), QStringLiteral("No longer in the catalogue, left out: Mature Cheddar."));
    // Only the missing product is dropped; the latte line is still recalled.
    ASSERT_EQ(env.cart->orderLines().size(), 1);
    EXPECT_EQ(env.cart->orderLines().first().p_code, QStringLiteral("P1"));
    notice->accept();
}

} // namespace
