// The cart's lines as a model and as painted lines: the rows follow the cart with small changes a view can follow,
// each row reads its texts from the priced sale, and the delegate paints, sizes and explains the lines.
#include "CartLines.h"
#include "SalesScreen.h"

#include "ui/common/Feedback.h"
#include "ui/sales/CartLineDelegate.h"
#include "ui/sales/CartLineModel.h"
#include "ui/sales/CartList.h"
#include "ui/sales/DecimalText.h"

#include "support/MarkingTranslator.h"

#include <QAbstractItemModelTester>
#include <QHelpEvent>
#include <QMouseEvent>
#include <QSignalSpy>
#include <QToolTip>
#include <cmath>

using namespace salestest;

namespace {

// What the model told its views, in order: "insert 0", "remove 1", "move 2>0", "change 0", "reset".
struct ModelSignals {
    QStringList seen;
    explicit ModelSignals(QAbstractItemModel& model) {
        QObject::connect(&model, &QAbstractItemModel::rowsInserted, [this](const QModelIndex&, int first, int) {
            seen << QStringLiteral("insert %1").arg(first);
        });
        QObject::connect(&model, &QAbstractItemModel::rowsRemoved, [this](const QModelIndex&, int first, int) {
            seen << QStringLiteral("remove %1").arg(first);
        });
        QObject::connect(&model, &QAbstractItemModel::rowsMoved,
                         [this](const QModelIndex&, int from, int, const QModelIndex&, int to) {
                             seen << QStringLiteral("move %1>%2").arg(from).arg(to);
                         });
        QObject::connect(&model, &QAbstractItemModel::dataChanged,
                         [this](const QModelIndex& top, const QModelIndex& bottom) {
                             for (int row = top.row(); row <= bottom.row(); ++row)
                                 seen << QStringLiteral("change %1").arg(row);
                         });
        QObject::connect(&model, &QAbstractItemModel::modelReset, [this] { seen << QStringLiteral("reset"); });
    }
    QStringList take() { return std::exchange(seen, {}); }
};

QStringList column(const CartLineModel& model, int role) {
    QStringList texts;
    for (int row = 0; row < model.rowCount(); ++row)
        texts << model.index(row, 0).data(role).toString();
    return texts;
}

ProductModel withOption(ProductModel line, const ProductModel& option) {
    line.additionalItems = QList<ProductModel>{option};
    return line;
}

// The cart holds the discounted water with ice and nothing else.
void holdDiscountedWaterWithIce(SalesEnv& env) {
    auto lines = env.cart->currentLines();
    lines.lines = {discountedWaterWithIce()};
    env.cart->setLines(lines);
}

} // namespace

TEST(CartLineModel, RowsFollowTheCartWithTheSmallestChange) {
    SalesEnv env;
    CartLineModel model(*env.cart);
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::Fatal);
    ModelSignals heard(model);
    QSignalSpy onTop(&model, &CartLineModel::lineOnTop);
    const ProductModel tea = product(QStringLiteral("T"), QStringLiteral("Tea"), 2, 10);
    const ProductModel bun = product(QStringLiteral("B"), QStringLiteral("Bun"), 1.5);
    const ProductModel jam = product(QStringLiteral("J"), QStringLiteral("Jam"), 0.4);
    const ProductModel cake = product(QStringLiteral("C"), QStringLiteral("Cake"), 3);

    const struct {
        const char* step;
        std::function<void()> change;
        QStringList heard;
        QStringList codes;
        QStringList quantities;
    } steps[] = {
        {"a line added", [&] { env.cart->addToCart(tea); }, {"insert 0"}, {"T"}, {"Qty: 1.0"}},
        {"another on top", [&] { env.cart->addToCart(bun); }, {"insert 0"}, {"B", "T"}, {"Qty: 1.0", "Qty: 1.0"}},
        {"the same product with an option is a line of its own",
         [&] { env.cart->addToCart(withOption(tea, jam)); },
         {"insert 0"},
         {"T", "B", "T"},
         {"Qty: 1.0", "Qty: 1.0", "Qty: 1.0"}},
        {"a third", [&] { env.cart->addToCart(cake); }, {"insert 0"}, {"C", "T", "B", "T"}, {}},
        {"merged: grows and moves to the top, the others keep their texts",
         [&] { env.cart->addToCart(tea, 2); },
         {"move 3>0", "change 0"},
         {"T", "C", "T", "B"},
         {"Qty: 3.0", "Qty: 1.0", "Qty: 1.0", "Qty: 1.0"}},
        {"the top line again: only its texts change",
         [&] { env.cart->addToCart(tea); },
         {"change 0"},
         {"T", "C", "T", "B"},
         {"Qty: 4.0", "Qty: 1.0", "Qty: 1.0", "Qty: 1.0"}},
        {"a price change in place",
         [&] {
             ProductModel line = env.cart->orderLines().at(1);
             line.p_price = 5;
             env.cart->updateToCart(1, line);
         },
         {"change 1"},
         {"T", "C", "T", "B"},
         {}},
        {"one removed from the middle", [&] { env.cart->removefromCartByIdex(2); }, {"remove 2"}, {"T", "C", "B"}, {}},
        {"the last one removed", [&] { env.cart->removefromCartByIdex(2); }, {"remove 2"}, {"T", "C"}, {}},
        {"emptied", [&] { env.cart->clearCart(); }, {"reset"}, {}, {}},
    };
    for (const auto& s : steps) {
        SCOPED_TRACE(s.step);
        s.change();
        EXPECT_EQ(heard.take(), s.heard);
        EXPECT_EQ(column(model, CartLineModel::ProductCodeRole), s.codes);
        if (!s.quantities.isEmpty()) {
            EXPECT_EQ(column(model, CartLineModel::QuantityTextRole), s.quantities);
        }
        // Whatever the change, every row shows its cart line as priced.
        const PricedSale sale = env.cart->pricedSale();
        ASSERT_EQ(model.rowCount(), int(sale.lines.size()));
        for (int row = 0; row < model.rowCount(); ++row)
            EXPECT_EQ(model.textAt(row), CartLineText::of(sale.lines[size_t(row)])) << row;
    }
    EXPECT_EQ(onTop.count(), 6); // four lines added, one merged to the top, the top line increased

    // A price change reads the line's new price from the priced sale.
    env.cart->addToCart(cake);
    ProductModel changed = env.cart->orderLines().at(0);
    changed.p_price = 7.25;
    env.cart->updateToCart(0, changed);
    EXPECT_EQ(model.index(0, 0).data(CartLineModel::PriceTextRole).toString(), QStringLiteral("$7.25"));
    EXPECT_EQ(model.index(0, 0).data(CartLineModel::UnitPriceTextRole).toString(), QStringLiteral("Unit Price: 7.25"));
}

TEST(CartLineModel, RolesOfADiscountedLineWithOptions) {
    SalesEnv env;
    holdDiscountedWaterWithIce(env);
    CartLineModel model(*env.cart);
    ASSERT_EQ(model.rowCount(), 1);
    const QModelIndex line = model.index(0, 0);
    EXPECT_TRUE(line.data(CartLineModel::DiscountedRole).toBool());
    EXPECT_EQ(line.data(Qt::DisplayRole).toString(), QStringLiteral("Water"));
    EXPECT_EQ(line.data(CartLineModel::PriceTextRole).toString(), QStringLiteral("$112.00"));
    EXPECT_EQ(line.data(CartLineModel::DiscountedPriceTextRole).toString(), QStringLiteral("$101.00"));
    EXPECT_EQ(line.data(CartLineModel::DiscountTextRole).toString(), QStringLiteral("Discount: 2.00"));
    EXPECT_EQ(line.data(CartLineModel::UnitPriceTextRole).toString(), QStringLiteral("Unit Price: 22.00"));
    EXPECT_EQ(line.data(CartLineModel::DiscountedUnitPriceTextRole).toString(), QStringLiteral("19.80"));
    EXPECT_EQ(line.data(CartLineModel::OptionCountRole).toInt(), 1);
    EXPECT_EQ(line.data(CartLineModel::LineTextRole).value<CartLineText>(),
              CartLineText::of(env.cart->pricedSale().lines.front()));
}

// Every text a line shows besides the product's own names and the prices goes through the translation.
TEST(CartLineModel, TextsComeFromTheTranslation) {
    testsupport::MarkingTranslator translation;
    SalesEnv env;
    holdDiscountedWaterWithIce(env);
    CartLineModel model(*env.cart);
    ASSERT_EQ(model.rowCount(), 1);
    const QModelIndex line = model.index(0, 0);
    const auto marked = [](const char* text) {
        return testsupport::MarkingTranslator::marked("CartLineText", QString::fromUtf8(text));
    };
    EXPECT_EQ(line.data(Qt::DisplayRole).toString(), QStringLiteral("Water"));
    EXPECT_EQ(line.data(CartLineModel::QuantityTextRole).toString(), marked("Qty: 5.0"));
    EXPECT_EQ(line.data(CartLineModel::DiscountTextRole).toString(), marked("Discount: 2.00"));
    EXPECT_EQ(line.data(CartLineModel::UnitPriceTextRole).toString(), marked("Unit Price: 22.00"));
    EXPECT_EQ(line.data(CartLineModel::PriceTextRole).toString(), QStringLiteral("$112.00"));
    const CartLineText text = line.data(CartLineModel::LineTextRole).value<CartLineText>();
    ASSERT_EQ(text.options.size(), 1);
    EXPECT_EQ(text.options.front().name, QStringLiteral("Ice"));
    EXPECT_EQ(text.options.front().quantity, marked("Qty: 2.0"));
    EXPECT_EQ(defaultDecimal(std::nan("")),
              testsupport::MarkingTranslator::marked("DecimalText", QStringLiteral("NaN")));
}

// The delegate offscreen, in a real list: the card, the yellow border of the line with the keyboard, the remove
// button's colours, heights that follow the name's rows and the options, and the tool tips.
TEST(CartLineDelegate, PaintsSizesAndExplainsALine) {
    SalesEnv env;
    const QString longName = QStringLiteral("Organic Free Range Medium Eggs Box of Twelve, Large, from the Farm");
    ProductModel latte = product(QStringLiteral("L"), QStringLiteral("Latte"), 3.2);
    ProductModel syrup = product(QStringLiteral("S"), QStringLiteral("Hazelnut Syrup with Caramel Drizzle"), 0.45);
    syrup.p_Quantity = 1;
    env.cart->addToCart(withOption(latte, syrup));
    env.cart->addToCart(product(QStringLiteral("E"), longName, 4.75));
    env.cart->addToCart(product(QStringLiteral("T"), QStringLiteral("Tea"), 2));
    CartList list(*env.cart, [](QWidget*) -> QCoro::Task<bool> { co_return true; });
    list.resize(360, 500);
    list.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&list));
    ASSERT_EQ(list.lineModel()->rowCount(), 3); // tea, eggs, latte with syrup

    // Heights: one text row each for the name and the figures; the long name takes two or more, an option one.
    const CartLineLayout tea = cartLineLayout(&list, 0);
    const CartLineLayout eggs = cartLineLayout(&list, 1);
    const CartLineLayout withSyrup = cartLineLayout(&list, 2);
    const int row = tea.quantity.height();
    EXPECT_EQ(tea.name.height(), row);
    EXPECT_GE(eggs.name.height(), 2 * row);
    EXPECT_GT(withSyrup.card.height(), tea.card.height());
    ASSERT_EQ(withSyrup.options.size(), 1);
    EXPECT_GT(withSyrup.options[0].name.top(), withSyrup.quantity.bottom());
    EXPECT_LT(withSyrup.options[0].name.bottom(), withSyrup.card.bottom());
    EXPECT_EQ(eggs.height, list.lineView()->visualRect(list.lineModel()->index(1, 0)).height());
    // The texts stay clear of the remove button, the option's price at the right of its row.
    for (const CartLineLayout* line : {&tea, &eggs, &withSyrup}) {
        EXPECT_LT(line->price.right(), line->remove.left());
        EXPECT_LT(line->name.right(), line->price.left());
        EXPECT_TRUE(line->card.contains(line->remove));
    }
    EXPECT_EQ(withSyrup.options[0].price.right(), withSyrup.price.right());
    EXPECT_TRUE(withSyrup.options[0].shownName.endsWith(QChar(0x2026))) << "shortened in 360 px";

    // Painted: the card's colour, a red remove button, and the yellow border only on the line with the keyboard.
    list.focusLine(1);
    auto pixel = [&](QPoint at) { return list.lineView()->viewport()->grab().toImage().pixelColor(at).name(); };
    const QPoint redOfButton(eggs.remove.left() + 4, eggs.remove.center().y());
    EXPECT_EQ(pixel(QPoint(eggs.card.left() + 1, eggs.card.center().y())), QStringLiteral("#ffca28"));
    EXPECT_EQ(pixel(QPoint(tea.card.left() + 2, tea.card.center().y())), QStringLiteral("#2b2f36"));
    EXPECT_EQ(pixel(QPoint(eggs.card.left() + 6, eggs.card.bottom() - 4)), QStringLiteral("#2b2f36"));
    EXPECT_EQ(pixel(redOfButton), QStringLiteral("#c62828"));
    // The mouse over the remove button lightens it.
    // (Sent to the list alone: the mouse itself stays where it was, over no later test's window.)
    auto moveTo = [&](QPoint at) {
        QWidget* viewport = list.lineView()->viewport();
        QMouseEvent move(QEvent::MouseMove, at, viewport->mapToGlobal(at), Qt::NoButton, Qt::NoButton, Qt::NoModifier);
        QCoreApplication::sendEvent(viewport, &move);
    };
    moveTo(eggs.remove.center());
    EXPECT_EQ(pixel(redOfButton), QStringLiteral("#d32f2f"));
    moveTo(eggs.name.center());
    EXPECT_EQ(pixel(redOfButton), QStringLiteral("#c62828"));

    // Tool tips: the remove button says what it does; a shortened option shows its whole name.
    auto tipAt = [&](QPoint at) {
        QToolTip::hideText();
        QHelpEvent help(QEvent::ToolTip, at, list.lineView()->viewport()->mapToGlobal(at));
        QCoreApplication::sendEvent(list.lineView()->viewport(), &help);
        return QToolTip::isVisible() ? QToolTip::text() : QString();
    };
    EXPECT_EQ(tipAt(tea.remove.center()), QStringLiteral("Remove this line"));
    EXPECT_EQ(tipAt(withSyrup.options[0].name.center()),
              plainToolTip(QStringLiteral("+ Hazelnut Syrup with Caramel Drizzle")));
    QToolTip::hideText();
}
