/*
 * Tests ViewSavedOrdersDialog on its own, without the sales screen. SetUp saves three orders at
 * fixed clock times 17 minutes apart, then opens the dialog with a recall callback that only
 * records the chosen id and a PIN callback answered by the scripted prompts. The tests cover the
 * listing and its order, search and Enter, the PIN-guarded delete, and the three answers of
 * askRecallIntoCart. The dark theme is applied first when a screenshot folder is set.
 */
#include "SalesFixture.h"
#include "support/Screenshot.h"

#include "selling/SavedOrders.h"
#include "support/TestDatabase.h"
#include "ui/sales/ViewSavedOrdersDialog.h"

#include <QAbstractItemModelTester>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <QTest>
#include <gtest/gtest.h>

using namespace salestest;
using testsupport::waitUntil;

namespace {

// Collects the display text of every column of one row, so a whole row compares as one list.
QStringList rowTexts(const QAbstractItemModel* model, int row) {
    QStringList texts;
    for (int c = 0; c < model->columnCount(); ++c)
        texts << model->index(row, c).data().toString();
    return texts;
}

class SavedOrdersDialogTest : public ::testing::Test {
protected:
    void SetUp() override {
        themeForScreenshots();
        addProducts({product(QStringLiteral("P1"), QStringLiteral("Latte"), 3.2, 20),
                     product(QStringLiteral("P2"), QStringLiteral("Croissant"), 1.8)});
        QDateTime now(QDate(2025, 3, 7), QTime(9, 5));
        // The clock lambda reads now by reference, so moving now forward after each save stamps
        // the orders 09:05, 09:22 and 09:39.
        env.cart->setClock([&now] { return now; });
        // Three orders put aside over the morning: two for named customers, one for the cash customer.
        const struct {
            const char* code;
            const char* name;
            double lattes;
            double croissants;
        } orders[] = {{"C1", "Harbourside Cafe", 2, 3}, {"CASH", "Cash Customer", 1, 0}, {"C7", "Mrs Pemberton", 0, 6}};
        for (const auto& o : orders) {
            if (o.lattes > 0)
                env.cart->addToCart(product(QStringLiteral("P1"), QStringLiteral("Latte"), 3.2, 20), o.lattes);
            if (o.croissants > 0)
                env.cart->addToCart(product(QStringLiteral("P2"), QStringLiteral("Croissant"), 1.8), o.croissants);
            CustomerModel c;
            c.Cust_code = QString::fromLatin1(o.code);
            c.Cust_name = QString::fromLatin1(o.name);
            env.cart->setSelectedCustomer(c);
            // Saving empties the cart, so each order holds only its own products; ids follow save
            // order, making ids[2] the newest.
            ids << SavedOrders::saveOrder(*env.cart).id;
            now = now.addSecs(17 * 60);
        }
        // The system clock is put back before SetUp returns, because the lambda above refers to
        // the local now.
        env.cart->setClock(systemClock());
        dialog = std::make_unique<ViewSavedOrdersDialog>(
            *env.cart, [this](qint64 id) { recalled << id; },
            [this](QWidget* w) { return env.prompts->authenticate(w); });
        dialog->show();
        // Waiting for the window to be active lets key clicks reach the search field that has the
        // focus.
        ASSERT_TRUE(QTest::qWaitForWindowActive(dialog.get()));
    }
    void TearDown() override { dialog.reset(); }

    QLineEdit* searchField() { return dialog->findChild<QLineEdit*>(QStringLiteral("savedOrderSearch")); }
    QTableView* table() { return dialog->findChild<QTableView*>(QStringLiteral("savedOrderList")); }

    SalesEnv env;
    QList<qint64> ids;
    QList<qint64> recalled;
    std::unique_ptr<ViewSavedOrdersDialog> dialog;
};

TEST_F(SavedOrdersDialogTest, ListsNewestFirstWithTimeUserCustomerLinesAndTotal) {
    // The tester checks the model's consistency during the test and reports problems as warnings,
    // not failures.
    QAbstractItemModelTester tester(dialog->ordersModel(), QAbstractItemModelTester::FailureReportingMode::Warning);
    const QAbstractItemModel* model = table()->model();
    ASSERT_EQ(model->rowCount(), 3);
    // Columns are time, user (alice, set by SalesEnv), customer, line count and total, with the
    // newest order first.
    EXPECT_EQ(rowTexts(model, 0), (QStringList{"2025-03-07 09:39", "alice", "Mrs Pemberton", "1", "10.80"}));
    EXPECT_EQ(rowTexts(model, 1), (QStringList{"2025-03-07 09:22", "alice", "Cash Customer", "1", "3.84"}));
    EXPECT_EQ(rowTexts(model, 2), (QStringList{"2025-03-07 09:05", "alice", "Harbourside Cafe", "2", "13.08"}));
    // At opening the newest order is highlighted and the search field has the keyboard.
    EXPECT_EQ(dialog->currentId(), ids[2]);
    EXPECT_EQ(searchField(), QApplication::focusWidget());
    testsupport::saveScreenshot(dialog.get(), QStringLiteral("saved-orders.png"));
}

TEST_F(SavedOrdersDialogTest, TypingSearchesByCustomerAndEnterRecallsTheHighlightedOrder) {
    // "cafe" in lower case finds Harbourside Cafe, so the search ignores case.
    QTest::keyClicks(searchField(), QStringLiteral("cafe"));
    ASSERT_EQ(table()->model()->rowCount(), 1);
    EXPECT_EQ(table()->model()->index(0, 2).data().toString(), QStringLiteral("Harbourside Cafe"));

    // The text is now "cafeteria", which matches nothing: the empty label shows, recall is
    // disabled, and Enter neither recalls nor closes.
    QTest::keyClicks(searchField(), QStringLiteral("teria"));
    EXPECT_TRUE(dialog->findChild<QLabel*>(QStringLiteral("noSavedOrdersLabel"))->isVisible());
    EXPECT_FALSE(dialog->findChild<QPushButton*>(QStringLiteral("recallButton"))->isEnabled());
    testsupport::saveScreenshot(dialog.get(), QStringLiteral("saved-orders-no-match.png"));
    QTest::keyClick(searchField(), Qt::Key_Return);
    EXPECT_TRUE(recalled.isEmpty());
    EXPECT_TRUE(dialog->isVisible());

    searchField()->clear();
    // With the search cleared, Down moves the highlight from the newest order to the cash
    // customer's, and Enter recalls that one and accepts the dialog.
    QTest::keyClick(searchField(), Qt::Key_Down);
    QTest::keyClick(searchField(), Qt::Key_Return);
    EXPECT_EQ(recalled, QList<qint64>{ids[1]});
    EXPECT_FALSE(dialog->isVisible());
    EXPECT_EQ(dialog->result(), QDialog::Accepted);
    EXPECT_EQ(SavedOrders::countSavedOrders(testDatabase()), 3)
        << "the dialog only names the order; the recall removes it";
}

TEST_F(SavedOrdersDialogTest, DeleteAsksForThePinAndRemovesTheOrderOnlyWhenItIsRight) {
    // The first answer is a wrong PIN and the second a right one; Alt+D and the delete button each
    // ask once.
    env.prompts->pinAnswers = {false, true};
    QTest::keyClick(searchField(), Qt::Key_D, Qt::AltModifier);
    ASSERT_TRUE(waitUntil([&] { return env.prompts->pinAsked == 1; }));
    EXPECT_EQ(SavedOrders::countSavedOrders(testDatabase()), 3);
    EXPECT_EQ(table()->model()->rowCount(), 3);

    dialog->findChild<QPushButton*>(QStringLiteral("deleteButton"))->click();
    // The right PIN deletes the highlighted newest order, Mrs Pemberton's, so the cash customer's
    // moves to the top row.
    ASSERT_TRUE(waitUntil([&] { return table()->model()->rowCount() == 2; }));
    EXPECT_EQ(SavedOrders::countSavedOrders(testDatabase()), 2);
    EXPECT_EQ(table()->model()->index(0, 2).data().toString(), QStringLiteral("Cash Customer"));
    EXPECT_TRUE(recalled.isEmpty());
    EXPECT_TRUE(dialog->isVisible());
}

TEST_F(SavedOrdersDialogTest, RecallQuestionDefaultsToSavingTheCartFirst) {
    // Return takes the default SaveCartFirst, Escape gives no mode, and clicking addToCartButton
    // gives AddToCart; the key is unused when a button is named.
    struct Case {
        Qt::Key key;
        const char* button;
        std::optional<RecallMode> answer;
    };
    for (const Case& c :
         {Case{Qt::Key_Return, nullptr, RecallMode::SaveCartFirst}, Case{Qt::Key_Escape, nullptr, std::nullopt},
          Case{Qt::Key_unknown, "addToCartButton", RecallMode::AddToCart}}) {
        // The outer optional says whether the question has returned; the inner one is its answer,
        // empty when dismissed.
        std::optional<std::optional<RecallMode>> got;
        auto ask = [&]() -> QCoro::Task<> { got = co_await askRecallIntoCart(dialog.get(), 2); };
        // running holds the coroutine's task while the loop below waits for the box and its
        // answer.
        auto running = ask();
        QWidget* box = nullptr;
        ASSERT_TRUE(waitUntil([&] {
            return (box = visibleTopLevel<QWidget>(QStringLiteral("recallIntoCartDialog"))) && box->isActiveWindow();
        }));
        if (c.button) {
            testsupport::saveScreenshot(box, QStringLiteral("saved-orders-recall-question.png"));
            box->findChild<QPushButton*>(QLatin1String(c.button))->click();
        } else {
            QTest::keyClick(box, c.key);
        }
        ASSERT_TRUE(waitUntil([&] { return got.has_value(); }));
        EXPECT_EQ(*got, c.answer);
    }
}

} // namespace
