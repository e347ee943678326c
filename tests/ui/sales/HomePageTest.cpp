/*
 * Tests the sales screen, HomePage, through the Screen helper built on a SalesEnv: the start-up
 * choice of customer and till check, checkout for each payment type, the customer picker, the
 * product grid, search and keyboard paths, scanning, the cart lines, the app bar, the drawer and a
 * picture of the screen. A test acts through named child widgets, key presses via s.keys, scans
 * and grid taps. It then reads the result from env.cart, the labels, the snack bar texts gathered
 * in s.snacks, visible top-level dialogs found by object name, and the stored invoices. PIN
 * prompts are answered from env.prompts->pinAnswers in order and counted in pinAsked, so one test
 * can refuse a deletion and then allow it.
 */
#include "CartLines.h"
#include "SalesScreen.h"
#include "support/EventLoop.h"

#include "store/DiscountMatrixRepository.h"
#include "store/InvoiceRepository.h"
#include "store/OpenCloseRepository.h"
#include "support/TestDatabase.h"
#include "till/TillSession.h"
#include "ui/common/Navigator.h"
#include "ui/common/Routes.h"
#include "ui/common/SnackBarHost.h"
#include "ui/sales/CartLineText.h"
#include "ui/sales/CartList.h"
#include "ui/sales/DecimalText.h"
#include "ui/sales/HomePage.h"
#include "ui/sales/ProductGridModel.h"
#include "ui/sales/ProductGridView.h"
#include "ui/sales/SalesDrawer.h"

#include <QComboBox>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QSignalSpy>
#include <QTest>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

using namespace salestest;
using testsupport::waitUntil;

// A customer coded CASH is chosen at start even when another customer was added before it. The
// sale receives a copy with only four fields, so the phone is left empty. The grid shows the three
// stocked products.
TEST(HomePageStart, CashCustomerIsTheDefault) {
    SalesEnv env;
    stockedEnv(env);
    addCustomer(QStringLiteral("C1"), QStringLiteral("Harbourside Cafe"), true);
    addCustomer(QStringLiteral("CASH"), QStringLiteral("Cash Customer"), true);
    Screen s(env);
    EXPECT_EQ(s.child<QPushButton>(QStringLiteral("customerButton"))->text(), QStringLiteral("Cash Customer"));
    ASSERT_TRUE(env.cart->selectedCustomer.has_value());
    EXPECT_EQ(env.cart->selectedCustomer->Cust_code, QStringLiteral("CASH"));
    EXPECT_TRUE(env.cart->selectedCustomer->isSynced);
    EXPECT_FALSE(env.cart->selectedCustomer->Cust_phone.has_value()); // only the four fields of the sale
    EXPECT_EQ(s.page->grid()->gridModel()->productCount(), 3);
    EXPECT_FALSE(s.page->isLoading());
}

// Without a CASH customer the cart still gets the first customer, C1, but the button keeps its
// "Select Customer" text.
TEST(HomePageStart, WithoutCashTheFirstCustomerIsChosenSilently) {
    SalesEnv env;
    stockedEnv(env);
    addCustomer(QStringLiteral("C1"), QStringLiteral("Harbourside Cafe"), true);
    addCustomer(QStringLiteral("C2"), QStringLiteral("Bakery Two"), true);
    Screen s(env);
    EXPECT_EQ(s.child<QPushButton>(QStringLiteral("customerButton"))->text(), QStringLiteral("Select Customer"));
    ASSERT_TRUE(env.cart->selectedCustomer.has_value());
    EXPECT_EQ(env.cart->selectedCustomer->Cust_code, QStringLiteral("C1"));
}

// Each case lists today's till actions and whether the opening-cash dialog must appear. No action,
// or a CLOSE as the latest, asks. An OPEN followed by a WITHDRAWAL does not, because the latest
// action is still not a close.
TEST(HomePageStart, TillCheckFollowsTheLatestActionOfToday) {
    const struct {
        QStringList actions;
        bool asks;
    } cases[] = {{{}, true},
                 {{QStringLiteral("OPEN")}, false},
                 {{QStringLiteral("OPEN"), QStringLiteral("WITHDRAWAL")}, false},
                 {{QStringLiteral("OPEN"), QStringLiteral("CLOSE")}, true}};
    for (const auto& c : cases) {
        SalesEnv env;
        addProducts({product(QStringLiteral("P1"), QStringLiteral("Latte"), 3.2)});
        // Each action a second after the one before, all of them today: the latest action is the one that counts.
        const QDateTime start = QDateTime(QDate::currentDate(), QTime(8, 0));
        int recorded = 0;
        // The clock reads start plus recorded seconds. The actions are therefore stamped at
        // 08:00:00, 08:00:01 and so on, strictly in order, all on today's date.
        TillSession till(env.ctx->preferences(), env.ctx->database(), [&] { return start.addSecs(recorded); });
        for (const QString& action : c.actions) {
            till.recordTillAction(action, 10);
            ++recorded;
        }
        Screen s(env); // returns once the start sequence, the till check included, has run
        // When no dialog is expected it is looked up once, after the pending events; waiting for
        // it would only run until the timeout.
        testsupport::processPendingEvents();
        QWidget* dialog = nullptr;
        const bool asked =
            c.asks ? waitUntil([&] { return (dialog = visibleTopLevel(QStringLiteral("TillAmountDialog"))); })
                   : (dialog = visibleTopLevel(QStringLiteral("TillAmountDialog"))) != nullptr;
        EXPECT_EQ(asked, c.asks) << c.actions.join(QLatin1Char(',')).toStdString();
        if (dialog) {
            EXPECT_TRUE(dialog->findChild<QLabel*>(QStringLiteral("tillDialogTitle"))
                            ->text()
                            .contains(QStringLiteral("Opening")));
            // Hidden so the next case's lookup does not find this case's dialog.
            dialog->hide();
        }
    }
}

// stockedEnv adds no customer, so checkout stops with a message and no dialog opens.
TEST(HomePageCheckout, WithoutCustomerSaysSo) {
    SalesEnv env;
    stockedEnv(env);
    Screen s(env);
    EXPECT_FALSE(env.cart->selectedCustomer.has_value());
    s.page->grid()->tapProduct(0);
    s.click(QStringLiteral("checkoutButton"));
    EXPECT_EQ(s.snacks, QStringList{QStringLiteral("Please select customer")});
    EXPECT_EQ(visibleTopLevel(QStringLiteral("CheckoutDialog")), nullptr);
}

// CHECKOUT with nothing in the cart stores, prints and uploads nothing, whatever the payment type.
TEST(HomePageCheckout, AnEmptyCartCannotBeCheckedOut) {
    SalesEnv env;
    stockedEnv(env);
    addCustomer(QStringLiteral("CASH"), QStringLiteral("Cash Customer"), true);
    Screen s(env);
    // A 1 ms display time lets each bar go almost at once. The loop below waits for the current
    // bar to be gone before clearing snacks, so an earlier bar is not counted twice.
    SnackBarHost::of(s.page).setDisplayMs(1);
    for (const char* type : {"CASH", "CARD", "PayLater"}) {
        SCOPED_TRACE(type);
        ASSERT_TRUE(waitUntil([&] { return SnackBarHost::of(s.page).currentBar() == nullptr; }));
        s.snacks.clear();
        env.cart->SetselectedPaymentType(QString::fromLatin1(type));
        QTest::keyClick(s.page, Qt::Key_F12);
        s.click(QStringLiteral("checkoutButton"));
        // Both F12 and the button refuse, one "The cart is empty" each, which makes two messages
        // per payment type.
        ASSERT_TRUE(waitUntil([&] { return s.snacks.size() == 2; }));
        EXPECT_EQ(s.snacks, (QStringList{QStringLiteral("The cart is empty"), QStringLiteral("The cart is empty")}));
        for (QWidget* w : QApplication::topLevelWidgets())
            EXPECT_FALSE(w->isVisible() && qobject_cast<QDialog*>(w)) << w->objectName().toStdString();
        EXPECT_TRUE(InvoiceRepository(testDatabase()).getUnsentInvoices().isEmpty());
    }
}

TEST(HomePageCheckout, PayLaterStoresTheSaleWithoutAnyDialog) {
    SalesEnv env;
    stockedEnv(env);
    addCustomer(QStringLiteral("CASH"), QStringLiteral("Cash Customer"), true);
    Screen s(env);
    s.page->grid()->tapProduct(0);
    auto* type = s.child<QComboBox>(QStringLiteral("paymentTypeCombo"));
    type->setCurrentIndex(type->findData(QStringLiteral("PayLater")));
    // setCurrentIndex does not emit activated, which Qt sends only for user choices, so the test
    // emits it to hand the choice to the screen.
    emit type->activated(type->currentIndex());
    EXPECT_EQ(env.cart->selectedPaymentType(), QStringLiteral("PayLater"));
    // The total after one tap of the first product. Paying later must store it with nothing
    // tendered.
    EXPECT_EQ(s.label(QStringLiteral("checkoutAmount")), QStringLiteral("3.84"));

    QTest::keyClick(s.page, Qt::Key_F12); // the CHECKOUT shortcut
    ASSERT_TRUE(waitUntil([&] { return InvoiceRepository(testDatabase()).getUnsentInvoices().size() == 1; }));
    const InvoiceModel sale = InvoiceRepository(testDatabase()).getUnsentInvoices().first();
    EXPECT_EQ(sale.type, QStringLiteral("PayLater"));
    EXPECT_EQ(sale.cashTendered, 0.0);
    EXPECT_EQ(sale.cardTendered, 0.0);
    EXPECT_TRUE(env.cart->orderLines().isEmpty());
    // The payment type stays PayLater for the next sale, while the cart and total are reset.
    EXPECT_EQ(s.page->currentPaymentType(), QStringLiteral("PayLater"));
    for (QWidget* w : QApplication::topLevelWidgets())
        EXPECT_FALSE(w->isVisible() && qobject_cast<QDialog*>(w)) << w->objectName().toStdString();
    EXPECT_EQ(s.label(QStringLiteral("checkoutAmount")), QStringLiteral("0.00"));
}

TEST(HomePageCheckout, CashOpensTheCashDialog) {
    SalesEnv env;
    stockedEnv(env);
    addCustomer(QStringLiteral("CASH"), QStringLiteral("Cash Customer"), true);
    Screen s(env);
    s.page->grid()->tapProduct(0);
    s.click(QStringLiteral("checkoutButton"));
    QWidget* dialog = nullptr;
    ASSERT_TRUE(waitUntil([&] { return (dialog = visibleTopLevel(QStringLiteral("CheckoutDialog"))); }));
    // A second press while the dialog is open does not open another one.
    s.click(QStringLiteral("checkoutButton"));
    // Counts the visible top-levels named CheckoutDialog after the second press: exactly one must
    // be open.
    int open = 0;
    for (QWidget* w : QApplication::topLevelWidgets())
        open += w->isVisible() && w->objectName() == QStringLiteral("CheckoutDialog");
    EXPECT_EQ(open, 1);
    // Rejected so that the dialog does not stay open for later tests.
    qobject_cast<QDialog*>(dialog)->reject();
}

// F7 opens the picker. Typing "harbour" must find "Harbourside Cafe" despite the case, and Return
// picks it and closes the picker.
TEST(HomePageCustomer, PickedCustomerStaysTheSalesCustomer) {
    SalesEnv env;
    stockedEnv(env);
    addCustomer(QStringLiteral("CASH"), QStringLiteral("Cash Customer"), true);
    addCustomer(QStringLiteral("C1"), QStringLiteral("Harbourside Cafe"), true);
    Screen s(env);
    QTest::keyClick(s.page, Qt::Key_F7);
    QWidget* picker = nullptr;
    ASSERT_TRUE(waitUntil([&] { return (picker = visibleTopLevel(QStringLiteral("customerDialog"))); }));
    auto* search = picker->findChild<QLineEdit*>(QStringLiteral("customerSearch"));
    s.keys.type(search, QStringLiteral("harbour"));
    s.keys.press(search, Qt::Key_Return);
    auto* button = s.child<QPushButton>(QStringLiteral("customerButton"));
    ASSERT_TRUE(waitUntil([&] { return button->text() == QStringLiteral("Harbourside Cafe"); }));
    EXPECT_FALSE(picker->isVisible());

    // Adding a product must not reset the sale's customer: the cart still holds C1.
    s.page->grid()->tapProduct(1); // the cart notifies: the screen hands its customer to the sale again
    ASSERT_TRUE(env.cart->selectedCustomer.has_value());
    EXPECT_EQ(env.cart->selectedCustomer->Cust_code, QStringLiteral("C1"));
}

TEST(HomePageGrid, TapAddsAndTheTileShowsTheQuantity) {
    SalesEnv env;
    stockedEnv(env);
    Screen s(env);
    qint64 now = 0;
    // A test clock replaces real time in the tap guard. Taps at 0, 200 and 400 ms give a quantity
    // of 2: the 200 ms tap is rejected and the 400 ms one accepted. The bounce window is therefore
    // counted from the last accepted tap and lies above 200 ms and at most 400 ms.
    s.page->grid()->tapGuard().setClock([&] { return now; });
    ProductGridModel* model = s.page->grid()->gridModel();
    const int latte = [&] {
        for (int i = 0; i < model->productCount(); ++i)
            if (model->products().at(i).p_code == QStringLiteral("P1"))
                return i;
        return -1;
    }();
    s.page->grid()->tapProduct(latte);
    now += 200; // a bounce, although the cart has redrawn the screen in between
    s.page->grid()->tapProduct(latte);
    now += 200;
    s.page->grid()->tapProduct(latte);
    ASSERT_EQ(env.cart->orderLines().size(), 1);
    EXPECT_EQ(env.cart->orderLines().at(0).p_Quantity, 2.0);
    EXPECT_EQ(model->data(model->indexOfProduct(latte), ProductGridModel::InCartQuantityRole).toDouble(), 2.0);
    // Twice the single-tap total of 3.84.
    EXPECT_EQ(s.label(QStringLiteral("checkoutAmount")), QStringLiteral("7.68"));
}

TEST(HomePageGrid, SearchAndCategoryNarrowTheGridAndRefreshShowsAll) {
    SalesEnv env;
    stockedEnv(env);
    Screen s(env);
    auto* search = s.child<QLineEdit>(QStringLiteral("searchField"));
    EXPECT_EQ(search->placeholderText(), QStringLiteral("Search..."));
    QTest::keyClick(s.page, Qt::Key_F2);
    EXPECT_TRUE(search->hasFocus());
    s.keys.type(search, QStringLiteral("crois"));
    EXPECT_EQ(s.page->filter().searchTerm(), QStringLiteral("crois"));
    ASSERT_EQ(s.page->grid()->gridModel()->productCount(), 1);
    EXPECT_EQ(s.page->grid()->gridModel()->products().first().p_code, QStringLiteral("P2"));

    // A category no product has empties the grid. Refresh then shows all three products while
    // leaving the filter set to NOPE.
    s.page->filter().updateCategory(QStringLiteral("NOPE"));
    EXPECT_EQ(s.page->grid()->gridModel()->productCount(), 0);
    s.click(QStringLiteral("refreshButton"));
    EXPECT_EQ(s.page->grid()->gridModel()->productCount(), 3);
    EXPECT_EQ(s.page->filter().category(), QStringLiteral("NOPE")); // refresh leaves the filter as it is
}

namespace {

// Position of a product code in the grid's current list, or -1 when the code is not shown.
int positionOf(const ProductGridModel* model, const QString& code) {
    for (int i = 0; i < model->productCount(); ++i)
        if (model->products().at(i).p_code == code)
            return i;
    return -1;
}

// F2, then text typed into the search field as a person types; returns the field.
QLineEdit* typeSearch(Screen& s, const QString& text) {
    auto* search = s.child<QLineEdit>(QStringLiteral("searchField"));
    QTest::keyClick(s.page, Qt::Key_F2);
    EXPECT_TRUE(search->hasFocus());
    s.keys.type(search, text);
    return search;
}

} // namespace

// Options that arrived as null are stored as the text "null"; that text, like a blank one, names no options, so the
// tile adds the product at once instead of opening an empty options popup. The stored text stays as it came.
TEST(HomePageGrid, OptionsStoredAsNullOrBlankAddTheProductAtOnce) {
    SalesEnv env;
    // The seventh product argument is the options text. N1 carries "null", N2 only spaces, N3
    // none, and W1 names OPT as its one option.
    addProducts({product(QStringLiteral("N1"), QStringLiteral("Null Options"), 1, 0, 10, {}, QStringLiteral("null")),
                 product(QStringLiteral("N2"), QStringLiteral("Blank Options"), 1, 0, 10, {}, QStringLiteral("  ")),
                 product(QStringLiteral("N3"), QStringLiteral("No Options"), 1),
                 product(QStringLiteral("OPT"), QStringLiteral("Extra Shot"), 0.5),
                 product(QStringLiteral("W1"), QStringLiteral("With Options"), 2, 0, 10, {}, QStringLiteral("[OPT]"))});
    openTill(env);
    Screen s(env);
    ProductGridModel* model = s.page->grid()->gridModel();
    const QStringList atOnce{QStringLiteral("N1"), QStringLiteral("N2"), QStringLiteral("N3")};
    for (const QString& code : atOnce) {
        const int position = positionOf(model, code);
        ASSERT_GE(position, 0) << code.toStdString();
        EXPECT_FALSE(model->data(model->indexOfProduct(position), ProductGridModel::HasOptionsRole).toBool())
            << code.toStdString();
        s.page->grid()->tapProduct(position);
        // Pending events are processed so that a popup opened by a posted event would already be
        // visible when the check runs.
        testsupport::processPendingEvents();
        EXPECT_EQ(visibleTopLevel(QStringLiteral("productOptionsDialog")), nullptr) << code.toStdString();
        EXPECT_GT(env.cart->quantityInCart(code), 0) << code.toStdString();
    }
    EXPECT_EQ(env.cart->orderLines().size(), 3);
    // The stored options text of N1 is read back: it stays the text "null" rather than being
    // rewritten as empty.
    EXPECT_EQ(ProductsRepository(testDatabase())
                  .findbyProductCode(QStringLiteral("N1"))
                  .first()
                  .value(QStringLiteral("p_salesoptionName"))
                  .toString(),
              QStringLiteral("null"));

    // A product with an option list still opens the popup.
    const int withOptions = positionOf(model, QStringLiteral("W1"));
    EXPECT_TRUE(model->data(model->indexOfProduct(withOptions), ProductGridModel::HasOptionsRole).toBool());
    s.page->grid()->tapProduct(withOptions);
    QWidget* popup = nullptr;
    ASSERT_TRUE(waitUntil([&] { return (popup = visibleTopLevel(QStringLiteral("productOptionsDialog"))); }));
    popup->close();
    // Closing the popup without a choice adds nothing, so the three earlier lines remain.
    EXPECT_EQ(env.cart->orderLines().size(), 3);
}

// A cashier without a mouse: Enter in the search field adds the only product found; with several found it adds
// nothing, and the arrow keys lead from the field into the grid, where Enter adds the tile that has the focus.
TEST(HomePageKeys, EnterInTheSearchFieldAddsTheOnlyMatch) {
    SalesEnv env;
    stockedEnv(env);
    Screen s(env);
    // "e" matches two products, so Enter adds nothing.
    QLineEdit* search = typeSearch(s, QStringLiteral("e")); // Latte and Mature Cheddar
    ASSERT_EQ(s.page->grid()->gridModel()->productCount(), 2);
    s.keys.press(search, Qt::Key_Return);
    EXPECT_TRUE(env.cart->orderLines().isEmpty());

    search->clear();
    s.keys.type(search, QStringLiteral("croissant"));
    ASSERT_EQ(s.page->grid()->gridModel()->productCount(), 1);
    s.keys.press(search, Qt::Key_Return);
    ASSERT_EQ(env.cart->orderLines().size(), 1);
    EXPECT_EQ(env.cart->orderLines().at(0).p_code, QStringLiteral("P2"));
    // The field keeps "croissant" after the add, and no snack bar is shown.
    EXPECT_EQ(search->text(), QStringLiteral("croissant"));
    EXPECT_TRUE(s.snacks.isEmpty()) << s.snacks.join(QLatin1Char('|')).toStdString();
}

TEST(HomePageKeys, ArrowsLeadFromTheSearchFieldIntoTheGridAndEnterAddsTheFocusedTile) {
    SalesEnv env;
    stockedEnv(env);
    Screen s(env);
    ProductGridView* grid = s.page->grid();
    QLineEdit* search = typeSearch(s, QStringLiteral("e")); // Latte and Mature Cheddar
    ASSERT_EQ(grid->gridModel()->productCount(), 2);

    // Down moves the focus from the field to the grid's first tile, and Right moves it to the
    // second. Return adds the product on that tile while the grid keeps the focus.
    s.keys.press(search, Qt::Key_Down);
    ASSERT_TRUE(grid->hasFocus());
    EXPECT_EQ(grid->currentIndex(), grid->gridModel()->indexOfProduct(0));
    s.keys.press(grid, Qt::Key_Right);
    EXPECT_EQ(grid->currentIndex(), grid->gridModel()->indexOfProduct(1));
    s.keys.press(grid, Qt::Key_Return);
    ASSERT_EQ(env.cart->orderLines().size(), 1);
    EXPECT_EQ(env.cart->orderLines().at(0).p_code, grid->gridModel()->products().at(1).p_code);
    EXPECT_TRUE(grid->hasFocus()); // the next item can be picked at once

    // Up from the first row goes back to the search field.
    s.keys.press(grid, Qt::Key_Up);
    EXPECT_TRUE(search->hasFocus());
}

TEST(HomePageKeys, F5ShowsAllProductsWithAnEmptySearchField) {
    SalesEnv env;
    stockedEnv(env);
    Screen s(env);
    QLineEdit* search = typeSearch(s, QStringLiteral("crois"));
    ASSERT_EQ(s.page->grid()->gridModel()->productCount(), 1);

    // F5 clears both the field and the filter's search term, so all three products show again.
    QTest::keyClick(search, Qt::Key_F5);
    EXPECT_EQ(search->text(), QString());
    EXPECT_EQ(s.page->filter().searchTerm(), QString());
    EXPECT_EQ(s.page->grid()->gridModel()->productCount(), 3);

    // The next search starts from an empty field.
    s.keys.type(search, QStringLiteral("latte"));
    ASSERT_EQ(s.page->grid()->gridModel()->productCount(), 1);
    EXPECT_EQ(s.page->grid()->gridModel()->products().first().p_code, QStringLiteral("P1"));
}

TEST(HomePageScan, WeightCodeAddsTheWeighedProductAndShowsTheCode) {
    SalesEnv env;
    stockedEnv(env);
    Screen s(env);
    // The scan area starts with its prompt text and then shows the last code scanned, even one
    // that found no product.
    EXPECT_EQ(s.label(QStringLiteral("scanArea")), QStringLiteral("SCAN BARCODE"));
    s.scan(QStringLiteral("2040213007501"));
    ASSERT_EQ(env.cart->orderLines().size(), 1);
    EXPECT_EQ(env.cart->orderLines().at(0).p_code, QStringLiteral("P18"));
    // The weight code yields P18 with a quantity of 0.75, not a count of 1.
    EXPECT_DOUBLE_EQ(env.cart->orderLines().at(0).p_Quantity, 0.75);
    EXPECT_EQ(s.label(QStringLiteral("scanArea")), QStringLiteral("2040213007501"));

    s.scan(QStringLiteral("999999"));
    EXPECT_EQ(s.snacks.last(), QStringLiteral("No record found for the given barcode!"));
    EXPECT_EQ(s.label(QStringLiteral("scanArea")), QStringLiteral("999999"));
}

TEST(HomePageScan, ScanNeverTypesIntoTheSearchFieldAndTypingThereIsNeverAScan) {
    SalesEnv env;
    stockedEnv(env);
    Screen s(env);
    auto* search = s.child<QLineEdit>(QStringLiteral("searchField"));
    search->setFocus();
    s.keys.type(search, QStringLiteral("la"));
    // keys.scan sends the characters at scanner speed. Three characters are too short to be taken
    // as a code, so they land in the field as typing, while the long code goes to the cart and
    // never to the field.
    s.keys.scan(search, QStringLiteral("BP2")); // three characters: too short for a code, typed by a person
    s.keys.scan(search, QStringLiteral("2040213007501"));
    EXPECT_EQ(search->text(), QStringLiteral("laBP2"));
    ASSERT_EQ(env.cart->orderLines().size(), 1);
    EXPECT_EQ(env.cart->orderLines().at(0).p_code, QStringLiteral("P18"));

    // Fast typing ended by Enter stays in the field: the last keys are no code.
    search->clear();
    s.keys.type(search, QStringLiteral("crois"));
    s.keys.press(search, Qt::Key_Return);
    // settle lets the input that Enter ended finish before the checks: the field keeps "crois",
    // and the scan area still shows the earlier code.
    ScanKeys::settle();
    EXPECT_EQ(search->text(), QStringLiteral("crois"));
    EXPECT_EQ(s.label(QStringLiteral("scanArea")), QStringLiteral("2040213007501"));
    EXPECT_TRUE(s.snacks.isEmpty()) << s.snacks.join(QLatin1Char('|')).toStdString();
}

TEST(HomePageCart, LinesShowPricesAndNeedAPinToGo) {
    SalesEnv env;
    stockedEnv(env);
    Screen s(env);
    s.page->grid()->tapProduct(0);
    s.page->grid()->tapProduct(1);
    ASSERT_EQ(env.cart->orderLines().size(), 2);
    CartList* list = s.page->cartList();
    ASSERT_EQ(list->lineModel()->rowCount(), 2);
    const ProductModel& top = env.cart->orderLines().at(0);
    EXPECT_EQ(cartLineText(list, 0, CartLineModel::NameRole), top.p_name);
    // A quantity of 1 is shown with one decimal, and an undiscounted line leaves both discount
    // texts empty.
    EXPECT_EQ(cartLineText(list, 0, CartLineModel::QuantityTextRole), QStringLiteral("Qty: 1.0"));
    EXPECT_FALSE(list->lineModel()->index(0, 0).data(CartLineModel::DiscountedRole).toBool());
    EXPECT_TRUE(cartLineText(list, 0, CartLineModel::DiscountTextRole).isEmpty());
    EXPECT_TRUE(cartLineText(list, 0, CartLineModel::DiscountedUnitPriceTextRole).isEmpty());

    // The round button of a line, clicked: the PIN, then the line goes.
    env.prompts->pinAnswers = {false, true};
    clickCartLine(list, 0, true);
    EXPECT_EQ(env.cart->orderLines().size(), 2); // PIN refused
    const QString second = env.cart->orderLines().at(1).p_code;
    clickCartLine(list, 0, true);
    ASSERT_EQ(env.cart->orderLines().size(), 1);
    EXPECT_EQ(env.cart->orderLines().at(0).p_code, second);
    EXPECT_EQ(list->lineModel()->rowCount(), 1);

    env.prompts->pinAnswers = {true};
    auto* deleteAll = list->findChild<QPushButton*>(QStringLiteral("deleteAllButton"));
    EXPECT_TRUE(deleteAll->isVisibleTo(list));
    deleteAll->click();
    EXPECT_TRUE(env.cart->orderLines().isEmpty());
    // With the cart empty, the clear-all button is hidden.
    EXPECT_FALSE(deleteAll->isVisibleTo(list));
    EXPECT_EQ(list->lineModel()->rowCount(), 0);
    EXPECT_EQ(env.prompts->pinAsked, 3);
}

TEST(HomePageCart, DiscountedLineStrikesThroughAndShowsBoth) {
    // Text only: CartLineText is built from the price line of a discounted product with an extra
    // item, without any screen.
    const CartLineText text = CartLineText::of(priceLine(discountedWaterWithIce()));
    EXPECT_TRUE(text.discounted);
    EXPECT_EQ(text.price, QStringLiteral("$112.00"));           // (20 + 2) x 5 + 2
    EXPECT_EQ(text.discountedPrice, QStringLiteral("$101.00")); // (18 + 1.8) x 5 + 2
    EXPECT_EQ(text.discount, QStringLiteral("Discount: 2.00"));
    EXPECT_EQ(text.unitPrice, QStringLiteral("Unit Price: 22.00"));
    EXPECT_EQ(text.discountedUnitPrice, QStringLiteral("19.80"));
    ASSERT_EQ(text.options.size(), 1);
    EXPECT_EQ(text.options[0].quantity, QStringLiteral("Qty: 2.0"));
    EXPECT_EQ(text.options[0].price, QStringLiteral("$2.00"));
}

TEST(HomePageCart, TappingALineOpensItsPriceChange) {
    SalesEnv env;
    stockedEnv(env);
    Screen s(env);
    s.page->grid()->tapProduct(0);
    // A click on the line itself, without the round-button flag, opens the manual price change.
    clickCartLine(s.page->cartList(), 0);
    QWidget* dialog = nullptr;
    ASSERT_TRUE(waitUntil([&] { return (dialog = visibleTopLevel(QStringLiteral("manualPriceChangeDialog"))); }));
    QTest::keyClick(dialog, Qt::Key_Escape);
    EXPECT_TRUE(waitUntil([&] { return !dialog || !dialog->isVisible(); }));
}

// A product added again moves its line to the top; every line shows its own line's texts in cart order, and a
// moved line's clicks act on its new position.
TEST(HomePageCart, LinesFollowTheCartWhenALineMovesToTheTop) {
    SalesEnv env;
    stockedEnv(env);
    Screen s(env);
    for (int i = 0; i < 3; ++i)
        s.page->grid()->tapProduct(i);
    CartList* list = s.page->cartList();
    const QString oldTop = cartLineText(list, 0, CartLineModel::ProductCodeRole);
    // orderLines().at(2) is the first product tapped, since each new line goes on top. Adding it
    // again raises its quantity to 2 and moves its line back to the top.
    env.cart->addToCart(env.cart->orderLines().at(2)); // the first product once more
    const auto& lines = env.cart->orderLines();
    ASSERT_EQ(lines.size(), 3);
    EXPECT_EQ(lines.at(0).p_Quantity, 2.0);
    ASSERT_EQ(list->lineModel()->rowCount(), 3);
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(cartLineText(list, i, CartLineModel::NameRole), lines.at(i).p_name);
        EXPECT_EQ(cartLineText(list, i, CartLineModel::QuantityTextRole),
                  QStringLiteral("Qty: ") + defaultDecimal(lines.at(i).p_Quantity));
    }
    // The line that was on top is second now: a tap on it is a tap on position 1.
    ASSERT_EQ(cartLineText(list, 1, CartLineModel::ProductCodeRole), oldTop);
    QSignalSpy tapped(list, &CartList::lineTapped);
    clickCartLine(list, 1);
    ASSERT_EQ(tapped.count(), 1);
    EXPECT_EQ(tapped[0][0].toInt(), 1);
    QWidget* dialog = nullptr;
    ASSERT_TRUE(waitUntil([&] { return (dialog = visibleTopLevel(QStringLiteral("manualPriceChangeDialog"))); }));
    QTest::keyClick(dialog, Qt::Key_Escape);
    EXPECT_TRUE(waitUntil([&] { return !dialog || !dialog->isVisible(); }));
    // lines refers to the cart's live list, so the code of the line at position 2 is copied before
    // the removal changes it. Removing position 1 with the PIN leaves the moved line first and
    // that copied line second.
    const QString last = lines.at(2).p_code;
    env.prompts->pinAnswers = {true};
    clickCartLine(list, 1, true);
    ASSERT_EQ(env.cart->orderLines().size(), 2);
    EXPECT_EQ(env.cart->orderLines().at(0).p_code, lines.at(0).p_code);
    EXPECT_EQ(env.cart->orderLines().at(1).p_code, last);
}

// What the window shows of the cart after each change is what a fresh rendering of it shows (no line left behind,
// none half drawn), with lines of one and of two text rows, past the height of the list, a line moved to the top,
// one removed, and the next sale's lines; the newest line is in view.
TEST(HomePageCart, LinesOnScreenMatchAFreshRenderingAsTheCartChanges) {
    SalesEnv env;
    QList<ProductModel> stock;
    // Fourteen products, where every third one, P0, P3 and so on, has a name long enough to wrap
    // to a second row.
    for (int i = 0; i < 14; ++i)
        stock << product(
            QStringLiteral("P%1").arg(i),
            i % 3 ? QStringLiteral("Item %1").arg(i)
                  : QStringLiteral("Item %1 with a name long enough to take a second row in the cart").arg(i),
            1.5 + i);
    addProducts(stock);
    openTill(env);
    Screen s(env);
    CartList* list = s.page->cartList();
    // The lines' viewport (the scroll bar beside it is drawn by the style, shaded a little differently each way).
    QWidget* lines = list->lineView()->viewport();
    // A change may take a few rounds of posted events to settle (the scroll bar goes once the list has been laid
    // out, and is painted over after that); stale pixels never go, however long the loop runs.
    auto shownMatchesFresh = [&] {
        for (int round = 0; round < 10; ++round) {
            testsupport::processPendingEvents();
            const QRect area(lines->mapTo(&s.nav, QPoint(0, 0)), lines->size());
            // The offscreen platform hands back the window's backing store: what has been painted so far.
            const QImage onScreen = s.nav.screen()->grabWindow(s.nav.winId()).toImage().copy(area);
            const QImage fresh = s.nav.grab().toImage().copy(area);
            if (onScreen.convertToFormat(QImage::Format_RGB32) == fresh.convertToFormat(QImage::Format_RGB32))
                return true;
        }
        return false;
    };
    auto topInView = [&] {
        const QRect top = list->lineView()->visualRect(list->lineModel()->index(0, 0));
        // The top line counts as in view only when it starts at the viewport's own top edge.
        return top.top() == 0 && lines->rect().contains(top.topLeft());
    };
    for (int i = 0; i < stock.size(); ++i) {
        env.cart->addToCart(stock[i]);
        EXPECT_TRUE(shownMatchesFresh()) << "after adding line " << i;
    }
    // Scrolling to the bottom first puts the top of the list out of view, so the later in-view
    // check shows that a line moved to the top is scrolled back into view.
    list->lineView()->scrollToBottom();
    env.cart->addToCart(stock[5]);
    EXPECT_TRUE(shownMatchesFresh()) << "after a line moved to the top";
    EXPECT_TRUE(topInView()) << "the line moved to the top is in view";
    env.cart->removefromCartByIdex(3);
    EXPECT_TRUE(shownMatchesFresh()) << "after a removal";
    list->lineView()->scrollToBottom();
    env.cart->addToCart(stock[3]);
    EXPECT_TRUE(shownMatchesFresh()) << "after adding again";
    EXPECT_TRUE(topInView()) << "the line added is in view";
    env.cart->clearCart();
    EXPECT_TRUE(shownMatchesFresh()) << "after the cart was emptied";
    EXPECT_EQ(list->lineModel()->rowCount(), 0);
    // After the cart is emptied, products 7, 0 and 2 are added. Newest on top gives the order P2,
    // P0, P7, and of these only P0 has the long, two-row name.
    for (int i : {7, 0, 2}) {
        env.cart->addToCart(stock[i]);
        EXPECT_TRUE(shownMatchesFresh()) << "after adding line " << i << " to the next sale";
    }
    // The lines stand one below the other in cart order, a long name on two rows.
    ASSERT_EQ(list->lineModel()->rowCount(), 3);
    for (int i = 0; i < env.cart->orderLines().size(); ++i) {
        SCOPED_TRACE(i);
        const CartLineLayout line = cartLineLayout(list, i);
        if (i > 0) {
            EXPECT_GT(line.card.top(), cartLineLayout(list, i - 1).card.bottom());
        }
        // A long name shows as at least two quantity rows high, and only P0's name does.
        EXPECT_EQ(line.name.height() >= 2 * line.quantity.height(),
                  env.cart->orderLines().at(i).p_code == QStringLiteral("P0"));
        EXPECT_EQ(cartLineText(list, i, CartLineModel::NameRole), env.cart->orderLines().at(i).p_name);
        EXPECT_EQ(cartLineText(list, i, CartLineModel::PriceTextRole),
                  CartLineText::of(priceLine(env.cart->orderLines().at(i))).price);
    }
}

TEST(HomePageAppBar, UnsentIndicatorCountsOnTap) {
    SalesEnv env;
    stockedEnv(env);
    Screen s(env);
    auto* unsent = s.child<QPushButton>(QStringLiteral("unsentIndicator"));
    EXPECT_EQ(unsent->text(), QStringLiteral("Tap to Check Transactions in queue  0"));
    addUnsentSale();
    // The queue count is read again when the indicator is tapped: it goes from 0 to 1 after the
    // unsent sale is added.
    unsent->click();
    EXPECT_EQ(unsent->text(), QStringLiteral("Tap to Check Transactions in queue  1"));
}

TEST(HomePageDrawer, EntriesConfirmFirstAndLogoutSignsOut) {
    SalesEnv env;
    stockedEnv(env);
    Screen s(env);
    s.click(QStringLiteral("menuButton"));
    auto* drawer = s.child<SalesDrawer>(QStringLiteral("drawer"));
    ASSERT_TRUE(drawer->isVisible());
    QStringList shown;
    for (const QString& entry : HomePage::drawerEntries())
        if (drawer->button(entry)->isVisibleTo(drawer))
            shown << entry;
    // Only these five entries are visible in the drawer out of those HomePage lists.
    EXPECT_EQ(shown, (QStringList{QStringLiteral("Sale"), QStringLiteral("Sync data"), QStringLiteral("Withdraw Cash"),
                                  QStringLiteral("Team Summary"), QStringLiteral("Logout")}));

    // "No" changes nothing.
    drawer->button(QStringLiteral("Withdraw Cash"))->click();
    EXPECT_FALSE(drawer->isVisible());
    QWidget* confirm = nullptr;
    ASSERT_TRUE(waitUntil([&] { return (confirm = visibleTopLevel(QStringLiteral("yesNoDialog"))); }));
    EXPECT_EQ(confirm->windowTitle(), QStringLiteral("Confirm Withdraw Cash"));
    // Answering No opens no till dialog.
    confirm->findChild<QPushButton*>(QStringLiteral("noButton"))->click();
    testsupport::processPendingEvents();
    EXPECT_EQ(visibleTopLevel(QStringLiteral("TillAmountDialog")), nullptr);

    // "Yes" opens the withdrawal.
    s.click(QStringLiteral("menuButton"));
    drawer->button(QStringLiteral("Withdraw Cash"))->click();
    ASSERT_TRUE(waitUntil([&] { return (confirm = visibleTopLevel(QStringLiteral("yesNoDialog"))); }));
    // Return triggers Yes, which opens the withdrawal amount dialog.
    QTest::keyClick(confirm, Qt::Key_Return); // Enter answers Yes
    QWidget* amount = nullptr;
    ASSERT_TRUE(waitUntil([&] { return (amount = visibleTopLevel(QStringLiteral("TillAmountDialog"))); }));
    EXPECT_TRUE(
        amount->findChild<QLabel*>(QStringLiteral("tillDialogTitle"))->text().contains(QStringLiteral("Withdrawn")));
    amount->hide();

    // A printer name is stored before logout so the test can check that logout removes it together
    // with the username.
    env.ctx->preferences().setString(QStringLiteral("printerName"), QStringLiteral("Front"));
    s.click(QStringLiteral("menuButton"));
    drawer->button(QStringLiteral("Logout"))->click();
    // Logout leaves the sign-in screen as the navigator's only page.
    ASSERT_TRUE(waitUntil([&] { return s.nav.top() && s.nav.top()->objectName() == QStringLiteral("signInScreen"); }));
    EXPECT_EQ(s.nav.depth(), 1);
    EXPECT_FALSE(env.ctx->preferences().contains(QStringLiteral("printerName")));
    EXPECT_FALSE(env.ctx->preferences().contains(QStringLiteral("username")));
}

// The sales screen with a filled cart, saved as a picture for the documentation when QUILLMART_SCREENSHOT_DIR
// names a folder; otherwise it checks that the screen draws at the till's window size.
TEST(HomePageScreenshot, FilledCart) {
    themeForScreenshots();
    SalesEnv env;
    const SampleCatalogue catalogue = sampleCatalogue();
    const QList<ProductModel>& products = catalogue.products;
    ASSERT_FALSE(products.isEmpty());
    addProducts(products);
    // The discount tiers are stored so that six pieces of P0007 reach a discounted price.
    DiscountMatrixRepository(testDatabase()).addBatch(catalogue.tiers);
    addCustomer(QStringLiteral("CASH"), QStringLiteral("Cash Customer"), true);
    openTill(env);

    Screen s(env);
    auto find = [&](const QString& code) {
        for (const ProductModel& p : products)
            if (p.p_code == code)
                return p;
        return ProductModel{};
    };
    ProductModel latte = find(QStringLiteral("P0001"));
    ProductModel shot = find(QStringLiteral("OPT01"));
    // The latte carries two extra shots as its additional item, so the cart shows an option line.
    shot.p_Quantity = 2;
    latte.additionalItems = QList<ProductModel>{shot};
    env.cart->addToCart(latte);
    env.cart->addToCart(find(QStringLiteral("P0006")), 2);
    env.cart->addToCart(find(QStringLiteral("P0007")), 6); // reaches the 5-piece tier
    // The weighed product from the scan is the fourth line.
    s.scan(QStringLiteral("2040213007501"));
    ASSERT_EQ(env.cart->orderLines().size(), 4);
    s.nav.resize(1500, 820);
    QCoreApplication::processEvents();
    const QPixmap picture = s.nav.grab();
    // The grab must match the window size set above; without a folder, the picture is not saved
    // and only this size is checked.
    EXPECT_EQ(picture.size(), QSize(1500, 820));
    testsupport::saveScreenshot(picture, QStringLiteral("sales.png"));
}
