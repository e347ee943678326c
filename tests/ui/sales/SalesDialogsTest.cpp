/*
 * Drives the sales dialogs (manual price change, product options, category filter and customer
 * picker) the way a cashier would, by finding child widgets by object name and pressing them, then
 * checks what each dialog wrote back to the cart of a SalesEnv. Catalogue rows and customers are
 * always added before a dialog is constructed, because each test only looks at what the dialog
 * offers right after it is built. The helpers look widgets up by object name, so renaming a widget
 * breaks these tests. A dialog is accepted by its pay, add, choose or Return path and rejected by
 * cancel, close or Escape, and the tests check the cart against both outcomes.
 */
#include "SalesFixture.h"

#include "models/CategoryModel.h"
#include "models/SalesCategoryModel.h"
#include "store/CategoryRepository.h"
#include "store/SalesCategoryRepository.h"
#include "support/TestDatabase.h"
#include "ui/common/SnackBarHost.h"
#include "ui/sales/CustomerDialog.h"
#include "ui/sales/FilterCategoryDialog.h"
#include "ui/sales/ManualPriceChangeDialog.h"
#include "ui/sales/ProductOptionsDialog.h"

#include <QAbstractItemModelTester>
#include <QAction>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>
#include <gtest/gtest.h>

using namespace salestest;
using testsupport::waitUntil;

namespace {

// Returns a marker that names the missing field instead of dereferencing null, so a renamed line
// edit shows up as a readable mismatch such as "<missing qtyField>" rather than a crash.
QString textOf(QWidget* parent, const char* name) {
    auto* edit = parent->findChild<QLineEdit*>(QLatin1String(name));
    return edit ? edit->text() : QStringLiteral("<missing %1>").arg(QLatin1String(name));
}

// A missing button records a fatal failure, but ASSERT_NE leaves only this helper; the calling
// test goes on running.
void click(QWidget* parent, const QString& name) {
    auto* button = parent->findChild<QPushButton*>(name);
    ASSERT_NE(button, nullptr) << name.toStdString();
    button->click();
}

// Adapts the scripted prompts to the dialog's Authorize callback. Only the pointer is captured, so
// the SalesEnv that owns the prompts has to outlive the dialog.
ManualPriceChangeDialog::Authorize authorizeWith(ScriptedPrompts* prompts) {
    return [prompts](QWidget* w) { return prompts->authenticate(w); };
}

} // namespace

// ---------------------------------------------------------------- manual price change

class PriceChangeTest : public ::testing::Test {
protected:
    void SetUp() override {
        addProducts({product(QStringLiteral("P1"), QStringLiteral("Cheddar"), 12.5, 10)});
        env.cart->addToCart(product(QStringLiteral("P1"), QStringLiteral("Cheddar"), 12.5, 10));
        dialog = std::make_unique<ManualPriceChangeDialog>(0, env.cart->orderLines().at(0), *env.cart,
                                                           authorizeWith(env.prompts));
        dialog->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(dialog.get()));
    }
    // Destroys the dialog before the fixture's members are torn down, so it is gone before the
    // cart it was built on.
    void TearDown() override { dialog.reset(); }

    // Clicking a field makes it the keypad's target. The later keypad presses write into whichever
    // field was clicked last.
    void clickField(const char* name) {
        QTest::mouseClick(dialog->findChild<QLineEdit*>(QLatin1String(name)), Qt::LeftButton);
    }
    void keys(const QStringList& keys) {
        for (const QString& key : keys)
            click(dialog.get(),
                  key == QStringLiteral("\u2190") ? QStringLiteral("keypad_back") : QStringLiteral("keypad_") + key);
    }
    // Queues exactly one PIN answer before triggering the action, so the prompt the action raises
    // takes that answer.
    void unlockPrice(bool granted) {
        env.prompts->pinAnswers = {granted};
        dialog->findChild<QAction*>(QStringLiteral("priceEditButton"))->trigger();
    }

    // Declared before dialog, so it is destroyed after it.
    SalesEnv env;
    std::unique_ptr<ManualPriceChangeDialog> dialog;
};

// One piece at 12.50 with 10 % tax gives a total of 12.50 + 1.25 = 13.75. Every figure is shown
// with two decimals.
TEST_F(PriceChangeTest, OpensWithTheLinesFigures) {
    EXPECT_EQ(dialog->windowTitle(), QStringLiteral("Manual Price Change"));
    EXPECT_EQ(textOf(dialog.get(), "priceField"), QStringLiteral("12.50"));
    EXPECT_EQ(textOf(dialog.get(), "taxField"), QStringLiteral("1.25"));
    EXPECT_EQ(textOf(dialog.get(), "totalPriceField"), QStringLiteral("13.75"));
    EXPECT_EQ(textOf(dialog.get(), "qtyField"), QStringLiteral("1.00"));
    EXPECT_EQ(textOf(dialog.get(), "discountField"), QStringLiteral("0.00"));
    EXPECT_EQ(dialog->findChild<QPlainTextEdit*>(QStringLiteral("notesField"))->placeholderText(),
              QStringLiteral("Enter Notes for the order "));
}

// While the price is locked it stays read-only, and keypad presses aimed at it change nothing.
TEST_F(PriceChangeTest, LockedPriceTakesNoKeypadInputUntilAPinUnlocksIt) {
    clickField("priceField");
    keys({QStringLiteral("9")});
    EXPECT_EQ(textOf(dialog.get(), "priceField"), QStringLiteral("12.50"));
    EXPECT_TRUE(dialog->findChild<QLineEdit*>(QStringLiteral("priceField"))->isReadOnly());

    // A granted PIN unlocks the price and moves the keypad onto the price field.
    unlockPrice(true);
    EXPECT_FALSE(dialog->priceLocked());
    EXPECT_EQ(dialog->keypadTarget(), ManualPriceChangeDialog::Target::Price);
    auto* price = dialog->findChild<QLineEdit*>(QStringLiteral("priceField"));
    // Selecting all makes the first key replace the text instead of adding to it.
    price->selectAll();
    const struct {
        QString key;
        const char* price;
    } steps[] = {{QStringLiteral("9"), "0.09"},
                 {QStringLiteral("9"), "0.99"},
                 {QStringLiteral("\u2190"), "0.09"},
                 {QStringLiteral("C"), ""}};
    // Digits shift in from the right as cents. 9 gives 0.09, a second 9 gives 0.99, back drops the
    // last digit to give 0.09 again, and C empties the field.
    for (const auto& step : steps) {
        keys({step.key});
        EXPECT_EQ(price->text(), QLatin1String(step.price)) << step.key.toStdString();
    }
    // An empty price field counts as a price of 0, so the total drops to 0.00.
    EXPECT_EQ(dialog->line().p_price, 0.0);
    EXPECT_EQ(textOf(dialog.get(), "totalPriceField"), QStringLiteral("0.00"));
}

// The priced line says whether its price is the catalogue's or one the PIN approved (a recall keeps such a price with
// its own pieces); typing the same price back is no change.
TEST_F(PriceChangeTest, APinApprovedPriceMarksTheLine) {
    // Typing 1, 2, 5, 0 builds 12.50, which equals the catalogue price, so the line is not marked.
    // Two backs leave 0.12, and 0, 0 then make 12.00, which differs, so the mark appears.
    unlockPrice(true);
    auto* price = dialog->findChild<QLineEdit*>(QStringLiteral("priceField"));
    price->selectAll();
    keys({QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("5"), QStringLiteral("0")});
    EXPECT_FALSE(dialog->line().priceChanged);
    keys({QStringLiteral("\u2190"), QStringLiteral("\u2190"), QStringLiteral("0"), QStringLiteral("0")});
    EXPECT_TRUE(dialog->line().priceChanged);
    click(dialog.get(), QStringLiteral("payButton"));
    ASSERT_EQ(dialog->result(), QDialog::Accepted);
    // After Pay, the priced sale carries the mark, and its listPrice is the approved 12.00.
    const PricedSale priced = env.cart->pricedSale();
    ASSERT_EQ(priced.lines.size(), 1u);
    EXPECT_TRUE(priced.lines.front().priceChanged);
    EXPECT_EQ(priced.lines.front().listPrice, 12.0);
}

// A refused PIN on the price leaves it locked and shows "Authentication Failed" in the dialog's
// snack bar host.
TEST_F(PriceChangeTest, FailedPinOnPriceSaysSoOnDiscountSaysNothing) {
    auto& host = SnackBarHost::of(dialog.get());
    unlockPrice(false);
    EXPECT_TRUE(dialog->priceLocked());
    EXPECT_EQ(host.currentMessage(), QStringLiteral("Authentication Failed"));

    // The spy connects only after the first message, so it sees nothing but what the discount
    // attempt shows. pinAsked reaching 2 proves the discount prompt really ran, and a pending
    // count of 0 shows nothing was queued for later either.
    QStringList shown;
    QObject::connect(&host, &SnackBarHost::barShown, [&](const QString& m) { shown << m; });
    env.prompts->pinAnswers = {false};
    dialog->findChild<QAction*>(QStringLiteral("discountEditButton"))->trigger();
    EXPECT_EQ(env.prompts->pinAsked, 2);
    EXPECT_TRUE(shown.isEmpty());
    EXPECT_EQ(host.pendingCount(), 0);
}

// Keying 3, 0, 0 goes 0.03, 0.30, 3.00. The total is 3 × 13.75 = 41.25. The dialog edits its own
// copy of the line, so the cart keeps quantity 1 until Pay.
TEST_F(PriceChangeTest, QuantityByKeypadThenPayUpdatesTheCart) {
    clickField("qtyField");
    dialog->findChild<QLineEdit*>(QStringLiteral("qtyField"))->selectAll();
    keys({QStringLiteral("3"), QStringLiteral("0"), QStringLiteral("0")});
    EXPECT_EQ(textOf(dialog.get(), "qtyField"), QStringLiteral("3.00"));
    EXPECT_EQ(textOf(dialog.get(), "totalPriceField"), QStringLiteral("41.25"));
    EXPECT_EQ(dialog->line().p_Quantity, 3.0);
    EXPECT_EQ(env.cart->orderLines().at(0).p_Quantity, 1.0); // applied by Pay, not before

    click(dialog.get(), QStringLiteral("payButton"));
    EXPECT_EQ(dialog->result(), QDialog::Accepted);
    EXPECT_EQ(env.cart->orderLines().at(0).p_Quantity, 3.0);
    EXPECT_DOUBLE_EQ(env.cart->cartTotalAmount(), 41.25);
    // Only the quantity was changed, so the price still counts as the catalogue's.
    EXPECT_FALSE(env.cart->pricedSale().lines.front().priceChanged); // the catalogue's price, three times
}

// The quantity typed here is thrown away by Cancel. Notes, however, are written to the order as
// soon as they are typed.
TEST_F(PriceChangeTest, CancelLeavesTheLineAsItWas) {
    clickField("qtyField");
    keys({QStringLiteral("5")});
    dialog->findChild<QPlainTextEdit*>(QStringLiteral("notesField"))->setPlainText(QStringLiteral("no onions"));
    EXPECT_EQ(env.cart->orderNotes(), QStringLiteral("no onions")); // notes belong to the order at once
    click(dialog.get(), QStringLiteral("cancelButton"));
    EXPECT_EQ(dialog->result(), QDialog::Rejected);
    EXPECT_EQ(env.cart->orderLines().at(0).p_Quantity, 1.0);
    EXPECT_EQ(env.cart->orderLines().at(0).p_price, 12.5);
}

// After unlocking, C clears the price to empty, so Pay has nothing valid to charge.
TEST_F(PriceChangeTest, PayWithoutPriceIsRefusedAndTheDialogStays) {
    unlockPrice(true);
    keys({QStringLiteral("C")});
    click(dialog.get(), QStringLiteral("payButton"));
    QWidget* alert = nullptr;
    // The alert is polled for with waitUntil instead of being expected at once after the click.
    // qt_msgbox_label is the QMessageBox's own text label.
    ASSERT_TRUE(waitUntil([&] { return (alert = visibleTopLevel(QStringLiteral("checkoutAlert"))) != nullptr; }));
    EXPECT_TRUE(qobject_cast<QDialog*>(alert)
                    ->findChild<QLabel*>(QStringLiteral("qt_msgbox_label"))
                    ->text()
                    .contains(QStringLiteral("Please Enter a Valid amount to pay")));
    EXPECT_EQ(alert->windowTitle(), QStringLiteral("Checkout"));
    // The refusal keeps the dialog open and leaves the cart's price untouched.
    EXPECT_TRUE(dialog->isVisible());
    EXPECT_EQ(env.cart->orderLines().at(0).p_price, 12.5);
    // Closes the alert so it does not linger into later tests.
    alert->close();
}

// Return in the quantity field accepts the dialog exactly like Pay.
TEST_F(PriceChangeTest, EnterPaysAndEscapeCancels) {
    clickField("qtyField");
    QTest::keyClick(dialog->findChild<QLineEdit*>(QStringLiteral("qtyField")), Qt::Key_Return);
    EXPECT_EQ(dialog->result(), QDialog::Accepted);
    EXPECT_FALSE(dialog->isVisible());

    // The first dialog has been accepted and hidden, so a fresh one is built to test that Escape
    // rejects, as a QDialog does.
    dialog = std::make_unique<ManualPriceChangeDialog>(0, env.cart->orderLines().at(0), *env.cart,
                                                       authorizeWith(env.prompts));
    dialog->show();
    QTest::keyClick(dialog.get(), Qt::Key_Escape);
    EXPECT_EQ(dialog->result(), QDialog::Rejected);
}

// ---------------------------------------------------------------- options popup

// Only what the cashier edits is written back: a weighed 0.755 kg line or a price below a cent keeps its value
// when Pay is pressed without touching it, although the fields show two decimals.
TEST(PriceChangePrecision, UntouchedFieldsKeepTheirValueAndTypingReplacesTheQuantity) {
    // Each value carries more precision than the two decimals shown. The values are compared
    // exactly, so any rounding through the displayed text would fail.
    const struct {
        const char* name;
        double price, quantity;
    } cases[] = {{"weighed line", 12.5, 0.755}, {"price below a cent", 0.004, 3}, {"both", 0.125, 1.005}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        SalesEnv env;
        // The price and quantity shown in each case come straight from the cart line the dialog is
        // built on.
        env.cart->addToCart(product(QStringLiteral("P1"), QStringLiteral("Cheddar"), c.price, 0), c.quantity);
        ManualPriceChangeDialog dialog(0, env.cart->orderLines().at(0), *env.cart, authorizeWith(env.prompts));
        dialog.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
        click(&dialog, QStringLiteral("payButton"));
        EXPECT_EQ(env.cart->orderLines().at(0).p_Quantity, c.quantity);
        EXPECT_EQ(env.cart->orderLines().at(0).p_price, c.price);
    }

    // The second half types straight into the quantity field instead of using the keypad.
    SalesEnv env;
    env.cart->addToCart(product(QStringLiteral("P1"), QStringLiteral("Cheddar"), 12.5, 0), 0.755);
    ManualPriceChangeDialog dialog(0, env.cart->orderLines().at(0), *env.cart, authorizeWith(env.prompts));
    dialog.show();
    // The window has to be active before setFocus delivers the focus-in that selects the text.
    dialog.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&dialog));
    auto* qty = dialog.findChild<QLineEdit*>(QStringLiteral("qtyField"));
    qty->setFocus();
    // Because focus selects the whole quantity, typing replaces the 0.755 instead of appending to
    // it.
    ASSERT_TRUE(waitUntil([&] { return qty->selectedText() == qty->text(); })) << "focus selects the quantity";
    // Typed as "200", the entry shows as 2.00: the same shift-in-as-cents rule the keypad follows.
    QTest::keyClicks(qty, QStringLiteral("200"));
    EXPECT_EQ(qty->text(), QStringLiteral("2.00"));
    click(&dialog, QStringLiteral("payButton"));
    EXPECT_EQ(env.cart->orderLines().at(0).p_Quantity, 2.0);
    EXPECT_EQ(env.cart->orderLines().at(0).p_price, 12.5);
}

class OptionsTest : public ::testing::Test {
protected:
    // OPT1 costs 0.50 with 20 % tax and OPT2 costs 0.40 with none. The latte's option list names
    // OPT1, OPT2 and GONE, and GONE is in no catalogue row.
    void SetUp() override {
        addProducts({product(QStringLiteral("OPT1"), QStringLiteral("Extra Shot"), 0.5, 20),
                     product(QStringLiteral("OPT2"), QStringLiteral("Syrup"), 0.4),
                     product(QStringLiteral("P1"), QStringLiteral("Latte"), 3.0, 0, 10, {},
                             QStringLiteral("[OPT1, OPT2, GONE]"))});
        // The latte is built here again rather than read back, with the same arguments as the
        // catalogue row.
        latte = product(QStringLiteral("P1"), QStringLiteral("Latte"), 3.0, 0, 10, {},
                        QStringLiteral("[OPT1, OPT2, GONE]"));
    }
    // Looks up the label inside card n, "optionCard_<n>". A missing card or label dereferences
    // null.
    QString cardText(ProductOptionsDialog& d, int card, const char* label) {
        return d.findChild<QWidget*>(QStringLiteral("optionCard_%1").arg(card))
            ->findChild<QLabel*>(QLatin1String(label))
            ->text();
    }
    void press(ProductOptionsDialog& d, int card, const char* button) {
        d.findChild<QWidget*>(QStringLiteral("optionCard_%1").arg(card))
            ->findChild<QPushButton*>(QLatin1String(button))
            ->click();
    }

    SalesEnv env;
    ProductModel latte;
};

// Each card shows the price of one piece with its tax until some are chosen, then what the chosen pieces cost.
TEST_F(OptionsTest, ListsTheKnownOptionsAtZeroWithTheirPrice) {
    ProductOptionsDialog dialog(latte, *env.cart);
    ASSERT_EQ(dialog.options().size(), 2); // the unknown code is left out without a message
    EXPECT_EQ(cardText(dialog, 0, "optionQty"), QStringLiteral("0.0"));
    // 0.50 × 1.20 = 0.60.
    EXPECT_EQ(cardText(dialog, 0, "optionPrice"), QStringLiteral("Price: $0.60")); // 0.50 + 20 % tax
    EXPECT_EQ(cardText(dialog, 1, "optionPrice"), QStringLiteral("Price: $0.40"));
    // The latte was added with tax 0, so the rate shows 0.00% and the unit price its bare 3.00.
    EXPECT_EQ(dialog.findChild<QLabel*>(QStringLiteral("optionsTaxRate"))->text(), QStringLiteral("Tax Rate: 0.00%"));
    EXPECT_EQ(dialog.findChild<QLabel*>(QStringLiteral("optionsUnitPrice"))->text(),
              QStringLiteral("Unit Price: $3.00"));
    // Minus at zero keeps the count at 0.0; it never goes below zero.
    press(dialog, 0, "optionMinus");
    EXPECT_EQ(cardText(dialog, 0, "optionQty"), QStringLiteral("0.0"));
    press(dialog, 1, "optionPlus");
    press(dialog, 1, "optionPlus");
    press(dialog, 1, "optionPlus");
    // Three syrups at 0.40 each cost 1.20.
    EXPECT_EQ(cardText(dialog, 1, "optionPrice"), QStringLiteral("Price: $1.20"));
    // Clearing sets every count back to zero, so the card shows the single-piece price again.
    click(&dialog, QStringLiteral("clearSelectionsButton"));
    EXPECT_EQ(cardText(dialog, 1, "optionPrice"), QStringLiteral("Price: $0.40"));
}

TEST_F(OptionsTest, AddsTheProductWithTheChosenOptions) {
    ProductOptionsDialog dialog(latte, *env.cart);
    press(dialog, 0, "optionPlus");
    press(dialog, 0, "optionPlus");
    press(dialog, 1, "optionPlus");
    // Two extra shots: 2 × 0.60 = 1.20.
    EXPECT_EQ(cardText(dialog, 0, "optionPrice"), QStringLiteral("Price: $1.20")); // 0.5 + 20 % tax, twice
    click(&dialog, QStringLiteral("addToCartButton"));
    EXPECT_EQ(dialog.result(), QDialog::Accepted);

    // The options ride on a single line, in card order and with their counts, and are not added as
    // lines of their own.
    ASSERT_EQ(env.cart->orderLines().size(), 1);
    const ProductModel& line = env.cart->orderLines().at(0);
    ASSERT_TRUE(line.additionalItems.has_value());
    ASSERT_EQ(line.additionalItems->size(), 2);
    EXPECT_EQ(line.additionalItems->at(0).p_Quantity, 2.0);
    EXPECT_EQ(line.additionalItems->at(1).p_Quantity, 1.0);
    // 3.00 for the latte, plus 1.20 for two extra shots, plus 0.40 for one syrup, gives 4.60.
    EXPECT_DOUBLE_EQ(env.cart->cartTotalAmount(), 3.0 + 1.2 + 0.4);
    EXPECT_EQ(dialog.chosen().size(), 2);
}

TEST_F(OptionsTest, ClearAndCloseChangeNothing) {
    {
        // Scoped so that this dialog is destroyed before the cart is inspected.
        ProductOptionsDialog dialog(latte, *env.cart);
        press(dialog, 0, "optionPlus");
        click(&dialog, QStringLiteral("clearSelectionsButton"));
        EXPECT_EQ(cardText(dialog, 0, "optionQty"), QStringLiteral("0.0"));
        click(&dialog, QStringLiteral("addToCartButton")); // nothing above 0: the product alone, one piece
    }
    ASSERT_EQ(env.cart->orderLines().size(), 1);
    EXPECT_EQ(env.cart->orderLines().at(0).p_Quantity, 1.0);
    EXPECT_TRUE(!env.cart->orderLines().at(0).additionalItems ||
                env.cart->orderLines().at(0).additionalItems->isEmpty());

    const auto before = env.cart->orderLines();
    // The second dialog is opened on the existing cart line, not on the catalogue latte.
    ProductOptionsDialog dialog(env.cart->orderLines().at(0), *env.cart);
    press(dialog, 1, "optionPlus");
    // Close rejects the dialog, so the pressed plus never reaches the cart.
    click(&dialog, QStringLiteral("closeButton"));
    EXPECT_EQ(dialog.result(), QDialog::Rejected);
    EXPECT_EQ(env.cart->orderLines().size(), 1);
    EXPECT_EQ(env.cart->orderLines().at(0).p_Quantity, before.at(0).p_Quantity);
    EXPECT_EQ(env.cart->orderLines().at(0).additionalItems.has_value(), before.at(0).additionalItems.has_value());
}

// ---------------------------------------------------------------- filter dialog

// The options popup of the sample catalogue's latte, saved as a picture for the documentation when a picture folder
// is set.
TEST(OptionsScreenshot, LatteWithItsOptions) {
    themeForScreenshots();
    SalesEnv env;
    const SampleCatalogue catalogue = sampleCatalogue();
    addProducts(catalogue.products);
    // Fails the test if the sample catalogue has no product named Latte. The option count then
    // confirms that the picture will show two cards.
    const auto latte = std::find_if(catalogue.products.begin(), catalogue.products.end(),
                                    [](const ProductModel& p) { return p.p_name == QStringLiteral("Latte"); });
    ASSERT_NE(latte, catalogue.products.end());
    ProductOptionsDialog dialog(*latte, *env.cart);
    dialog.resize(960, 560);
    dialog.show();
    ASSERT_EQ(dialog.options().size(), 2);
    testsupport::saveScreenshot(&dialog, QStringLiteral("product-options.png"));
}

// With empty tables, both tabs show their "nothing found" text.
TEST(FilterCategoryDialog, EmptyTablesSayNothingFound) {
    SalesEnv env;
    FilterCategoryDialog dialog(ProductCatalogue(testDatabase()), QString(), {}, {});
    EXPECT_EQ(dialog.findChild<QLabel*>(QStringLiteral("filtersMessage"))->text(), QStringLiteral("No filters found."));
    EXPECT_EQ(dialog.findChild<QLabel*>(QStringLiteral("categoriesMessage"))->text(),
              QStringLiteral("No categories found."));
    auto* tabs = dialog.findChild<QTabWidget*>(QStringLiteral("filterTabs"));
    EXPECT_EQ(tabs->tabText(0), QStringLiteral("Filters"));
    EXPECT_EQ(tabs->tabText(1), QStringLiteral("Categories"));
}

TEST(FilterCategoryDialog, ChoicesGoToTheCallbacksAndClose) {
    SalesEnv env;
    // Seeds two sales categories, Food and then Beverages, in that order, since the buttons are
    // numbered by that order.
    for (const auto& [sid, name] : {std::pair{"1", "Food"}, std::pair{"2", "Beverages"}})
        SalesCategoryRepository(testDatabase())
            .addCategory(SalesCategoryModel{QString::fromLatin1(sid), QString::fromLatin1(name)}.toMap());
    // The category has a background colour without '#' and an empty text colour.
    CategoryModel bakery{QStringLiteral("Bakery"), QStringLiteral("BAK"), QStringLiteral("f4a261"), QString()};
    CategoryRepository(testDatabase()).addCategory(bakery.toMap());

    QStringList salesCategories, categories;
    // Each call builds a new dialog with Beverages as the current sales category. Both callbacks
    // append to lists that outlive the dialogs.
    auto make = [&] {
        return std::make_unique<FilterCategoryDialog>(
            ProductCatalogue(testDatabase()), QStringLiteral("Beverages"),
            [&](const QString& s) { salesCategories << s; }, [&](const QString& c) { categories << c; });
    };
    auto dialog = make();
    EXPECT_FALSE(dialog->findChild<QPushButton*>(QStringLiteral("salesCategory_0"))->isChecked());
    // Only the button of the current sales category starts checked.
    EXPECT_TRUE(dialog->findChild<QPushButton*>(QStringLiteral("salesCategory_1"))->isChecked()); // the current one
    // Choosing a sales category passes its name to the first callback and accepts the dialog.
    click(dialog.get(), QStringLiteral("salesCategory_0"));
    EXPECT_EQ(dialog->result(), QDialog::Accepted);
    EXPECT_EQ(salesCategories, QStringList{QStringLiteral("Food")});

    dialog = make();
    auto* card = dialog->findChild<QPushButton*>(QStringLiteral("category_0"));
    EXPECT_EQ(card->text(), QStringLiteral("Bakery"));
    // The empty text colour becomes #000000, and the background is written with a leading '#'.
    EXPECT_TRUE(card->styleSheet().contains(QStringLiteral("color: #000000"))); // no text colour: black
    EXPECT_TRUE(card->styleSheet().contains(QStringLiteral("#f4a261")));
    card->click();
    // A category card passes the category's code, BAK, not its name.
    EXPECT_EQ(categories, QStringList{QStringLiteral("BAK")});

    dialog = make();
    click(dialog.get(), QStringLiteral("closeButton"));
    EXPECT_EQ(dialog->result(), QDialog::Rejected);
    // Closing calls neither callback, so the two earlier choices remain the only ones.
    EXPECT_EQ(salesCategories.size() + categories.size(), 2);
}

// ---------------------------------------------------------------- customer picker

class PickerTest : public ::testing::Test {
protected:
    void SetUp() override {
        // CASH and C1002 are added with the third argument true. The customer without a code is
        // added with false, and the search below treats that one as not yet uploaded.
        addCustomer(QStringLiteral("CASH"), QStringLiteral("Cash Customer"), true);
        addCustomer(QStringLiteral("C1002"), QStringLiteral("Harbourside Cafe"), true, QStringLiteral("0117 496 0201"),
                    QStringLiteral("grace@harbourside.test"));
        addCustomer(QString(), QStringLiteral("Walk-in Added Here"), false, {}, QStringLiteral("new@shop.test"));
    }
    // Reads the list model in its current, filtered order.
    QStringList names(CustomerDialog& d) {
        QStringList result;
        for (const auto& c : d.listModel()->customers())
            result << c.Cust_name;
        return result;
    }
    SalesEnv env;
};

TEST_F(PickerTest, OffersSyncedCustomersAndSearchesFourColumns) {
    CustomerDialog dialog(*env.cart);
    // The tester checks every signal of the list model as the search filters it.
    QAbstractItemModelTester tester(dialog.listModel(), QAbstractItemModelTester::FailureReportingMode::Fatal);
    EXPECT_EQ(names(dialog), (QStringList{QStringLiteral("Cash Customer"), QStringLiteral("Harbourside Cafe")}));
    const QModelIndex cash = dialog.listModel()->index(0, 0);
    // A customer without a phone or e-mail still gets both labels, with nothing after the colon.
    EXPECT_EQ(cash.data(CustomerListModel::PhoneTextRole).toString(), QStringLiteral("Phone: "));
    EXPECT_EQ(cash.data(CustomerListModel::EmailTextRole).toString(), QStringLiteral("Email: "));

    auto* search = dialog.findChild<QLineEdit*>(QStringLiteral("customerSearch"));
    EXPECT_EQ(search->placeholderText(), QStringLiteral("Search by name, phone, or email"));
    const struct {
        const char* text;
        QStringList expected;
    } cases[] = {{"C10", {QStringLiteral("Harbourside Cafe")}},    // part of a code
                 {"496 02", {QStringLiteral("Harbourside Cafe")}}, // phone
                 {"GRACE@", {QStringLiteral("Harbourside Cafe")}}, // e-mail, any case
                 {"Walk-in", {}},                                  // not yet uploaded
                 {"zzz", {}}};
    // Each search runs against the full list, not against the result of the previous case.
    for (const auto& c : cases) {
        search->setText(QString::fromLatin1(c.text));
        EXPECT_EQ(names(dialog), c.expected) << c.text;
    }
    // isVisibleTo is used because the dialog itself is never shown in this test.
    EXPECT_TRUE(dialog.findChild<QLabel*>(QStringLiteral("noCustomersLabel"))->isVisibleTo(&dialog));
    EXPECT_EQ(dialog.findChild<QLabel*>(QStringLiteral("noCustomersLabel"))->text(),
              QStringLiteral("No customers found"));
}

// A sale names its customer by code: customers the back office does not know (upload failed, no code) are not
// offered, or the document would say "CASH" while the screen shows the name.
TEST_F(PickerTest, NeverOffersCustomersTheBackOfficeDoesNotKnow) {
    CustomerModel failed;
    failed.Cust_code = QStringLiteral("C2001");
    failed.Cust_name = QStringLiteral("Upload Failed Ltd");
    // The row is built by hand so isSynced can be set to -1, a value the CustomerModel is not
    // given directly here.
    Row row = failed.toMap();
    for (auto& [column, value] : row)
        if (column == QStringLiteral("isSynced"))
            value = -1; // its upload was refused
    CustomerRepository(testDatabase()).addCustomer(row);
    // These two are synced, but an empty code and a code of only spaces both keep them out of the
    // list.
    addCustomer(QString(), QStringLiteral("No Code Synced"), true);
    addCustomer(QStringLiteral("  "), QStringLiteral("Blank Code Synced"), true);

    CustomerDialog dialog(*env.cart);
    EXPECT_EQ(names(dialog), (QStringList{QStringLiteral("Cash Customer"), QStringLiteral("Harbourside Cafe")}));
    // Even a search that matches the refused customer's name finds nothing.
    dialog.findChild<QLineEdit*>(QStringLiteral("customerSearch"))->setText(QStringLiteral("Ltd"));
    EXPECT_TRUE(names(dialog).isEmpty());
}

TEST_F(PickerTest, ChoosingMakesTheCartsCustomer) {
    CustomerDialog dialog(*env.cart);
    dialog.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
    auto* list = dialog.findChild<QListView*>(QStringLiteral("customerList"));
    // Clicking row 1, Harbourside Cafe, both accepts the dialog and sets the cart's customer.
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualRect(dialog.listModel()->index(1, 0)).center());
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    ASSERT_TRUE(dialog.chosen().has_value());
    EXPECT_EQ(dialog.chosen()->Cust_code, QStringLiteral("C1002"));
    ASSERT_TRUE(env.cart->selectedCustomer.has_value());
    EXPECT_EQ(env.cart->selectedCustomer->Cust_name, QStringLiteral("Harbourside Cafe"));
}

TEST_F(PickerTest, KeyboardAloneCanPick) {
    CustomerDialog dialog(*env.cart);
    dialog.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
    auto* search = dialog.findChild<QLineEdit*>(QStringLiteral("customerSearch"));
    // Both listed customers match "c". One Down and then Return, all typed into the search field,
    // end on the second entry.
    QTest::keyClicks(search, QStringLiteral("c"));
    QTest::keyClick(search, Qt::Key_Down);
    QTest::keyClick(search, Qt::Key_Return);
    ASSERT_TRUE(dialog.chosen().has_value());
    EXPECT_EQ(dialog.chosen()->Cust_code, QStringLiteral("C1002"));

    CustomerDialog closed(*env.cart);
    closed.show();
    // Escape rejects the dialog without choosing anyone.
    QTest::keyClick(&closed, Qt::Key_Escape);
    EXPECT_EQ(closed.result(), QDialog::Rejected);
    EXPECT_FALSE(closed.chosen().has_value());
}
