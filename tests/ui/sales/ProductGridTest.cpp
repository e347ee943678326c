#include "SalesFixture.h"

#include "ui/sales/DecimalText.h"
#include "ui/sales/ProductGridModel.h"
#include "ui/sales/ProductGridView.h"

#include "store/DatabaseError.h"

#include <QAbstractItemModelTester>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>
#include <gtest/gtest.h>

using salestest::product;
using salestest::tiles;

TEST(DecimalText, ShortestFormWithAPoint) {
    const struct {
        double value;
        const char* text;
    } cases[] = {{5, "5.0"},
                 {12.5, "12.5"},
                 {0, "0.0"},
                 {-0.0, "0.0"},
                 {0.75, "0.75"},
                 {1e7, "10000000.0"},
                 {0.1 + 0.2, "0.30000000000000004"}};
    for (const auto& c : cases)
        EXPECT_EQ(defaultDecimal(c.value), QString::fromLatin1(c.text)) << c.value;
}

TEST(ProductGridModel, FourColumnsAndTheTileTexts) {
    ProductGridModel model;
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::Fatal);
    QList<ProductModel> products;
    for (int i = 0; i < 9; ++i)
        products << product(QStringLiteral("P%1").arg(i), QStringLiteral("Item %1").arg(i), 2 + i);
    products[1].p_Quantity = -3; // oversold: shown as 0
    products[2].p_price = 12.5;
    products[3].p_category_TEXT_color.clear();
    products[4].p_category_color = QStringLiteral("#ff0000");
    products[5].p_category_color = QStringLiteral("zz");
    model.setProducts(tiles(products));

    EXPECT_EQ(model.rowCount(), 3);
    EXPECT_EQ(model.columnCount(), 4);
    const QModelIndex last = model.index(2, 0);
    EXPECT_EQ(model.productAt(last)->p_code, QStringLiteral("P8"));
    EXPECT_EQ(model.productAt(model.index(2, 1)), nullptr); // empty cells after the last product
    EXPECT_EQ(model.flags(model.index(2, 1)), Qt::NoItemFlags);

    auto at = [&](int i, int role) { return model.data(model.indexOfProduct(i), role); };
    EXPECT_EQ(at(0, ProductGridModel::NameRole).toString(), QStringLiteral("ITEM 0"));
    EXPECT_EQ(at(0, ProductGridModel::StockTextRole).toString(), QStringLiteral("10.0"));
    EXPECT_EQ(at(1, ProductGridModel::StockTextRole).toString(), QStringLiteral("0"));
    EXPECT_EQ(at(0, ProductGridModel::PriceTextRole).toString(), QStringLiteral("$2.0"));
    EXPECT_EQ(at(2, ProductGridModel::PriceTextRole).toString(), QStringLiteral("$12.5"));
    EXPECT_EQ(at(0, ProductGridModel::BackgroundRole).value<QColor>(), QColor(0x2a, 0x9d, 0x8f));
    EXPECT_EQ(at(0, ProductGridModel::TextColorRole).value<QColor>(), QColor(Qt::white));
    EXPECT_EQ(at(3, ProductGridModel::TextColorRole).value<QColor>(), QColor(Qt::black));
    EXPECT_EQ(at(4, ProductGridModel::BackgroundRole).value<QColor>(), QColor(Qt::red));
    EXPECT_TRUE(at(5, ProductGridModel::BackgroundRole).value<QColor>().isValid()); // unreadable: a neutral colour
    EXPECT_EQ(at(0, ProductGridModel::BackgroundRole).value<QColor>().alpha(), 255);

    // The in-cart quantity comes from the cart; when the cart changes, exactly the shown tiles whose quantity moved
    // are reported changed (a scan repaints one tile, not the screen).
    QHash<QString, double> inCart{{QStringLiteral("P2"), 0.75}};
    model.setCartQuantityLookup([&](const QString& code) { return inCart.value(code); });
    for (int i = 0; i < 9; ++i)
        at(i, ProductGridModel::InCartQuantityRole); // as the view paints them
    EXPECT_EQ(at(2, ProductGridModel::InCartQuantityRole).toDouble(), 0.75);
    QSignalSpy changed(&model, &QAbstractItemModel::dataChanged);
    inCart[QStringLiteral("P0")] = 2;
    inCart[QStringLiteral("P7")] = 1;
    model.refreshCartQuantities();
    ASSERT_EQ(changed.count(), 2);
    QList<QModelIndex> cells{changed[0][0].toModelIndex(), changed[1][0].toModelIndex()};
    std::sort(cells.begin(), cells.end());
    EXPECT_EQ(cells, (QList<QModelIndex>{model.indexOfProduct(0), model.indexOfProduct(7)}));
    EXPECT_EQ(at(0, ProductGridModel::InCartQuantityRole).toDouble(), 2.0);
    changed.clear();
    model.refreshCartQuantities(); // nothing moved
    EXPECT_EQ(changed.count(), 0);

    model.setProducts({});
    EXPECT_EQ(model.rowCount(), 0);
}

TEST(ProductGridView, TilesAreTwiceAsWideAsHigh) {
    ProductGridView view;
    QList<ProductModel> products;
    for (int i = 0; i < 20; ++i)
        products << product(QStringLiteral("P%1").arg(i), QStringLiteral("Item %1").arg(i), 1);
    view.setProducts(tiles(products));
    view.resize(1000, 600);
    view.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));
    const QRect tile = view.visualRect(view.gridModel()->index(0, 0));
    EXPECT_NEAR(tile.width(), view.viewport()->width() / 4, 2);
    EXPECT_NEAR(tile.height(), tile.width() / 2, 2);
}

TEST(ProductGridView, SecondTapWithinThreeHundredMsIsIgnored) {
    ProductGridView view;
    qint64 now = 1000;
    view.tapGuard().setClock([&] { return now; });
    view.setProducts(tiles({product(QStringLiteral("A"), QStringLiteral("Apple"), 1),
                            product(QStringLiteral("B"), QStringLiteral("Bread"), 2)}));
    QStringList taps;
    QObject::connect(&view, &ProductGridView::productTapped, [&](const ProductTile& p) { taps << p.p_code; });

    view.tapProduct(0);
    now += 200;
    view.tapProduct(0); // ignored: a bounce
    view.tapProduct(1); // another tile has its own memory
    now += 200;         // 400 ms after the first accepted tap
    view.tapProduct(0);
    now += 300; // exactly 300 ms: still ignored
    view.tapProduct(0);
    EXPECT_EQ(taps, (QStringList{QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("A")}));

    // New grid contents start without remembered taps.
    view.setProducts(tiles({product(QStringLiteral("A"), QStringLiteral("Apple"), 1)}));
    view.tapProduct(0);
    EXPECT_EQ(taps.size(), 4);
}

TEST(ProductGridView, ClickOnATileTapsIt) {
    ProductGridView view;
    view.setProducts(tiles({product(QStringLiteral("A"), QStringLiteral("Apple"), 1),
                            product(QStringLiteral("B"), QStringLiteral("Bread"), 2)}));
    view.resize(800, 400);
    view.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));
    QStringList taps;
    QObject::connect(&view, &ProductGridView::productTapped, [&](const ProductTile& p) { taps << p.p_code; });
    QTest::mouseClick(view.viewport(), Qt::LeftButton, {}, view.visualRect(view.gridModel()->index(0, 1)).center());
    // The empty cells after the last product do nothing.
    QTest::mouseClick(view.viewport(), Qt::LeftButton, {}, view.visualRect(view.gridModel()->index(0, 3)).center());
    EXPECT_EQ(taps, QStringList{QStringLiteral("B")});
}

// A long result is read a page at a time: the grid grows as it is scrolled to its end, in order, filling the gaps of
// its last row; a page that cannot be read leaves the tiles shown and stops the growing.
TEST(ProductGridModel, ReadsFurtherPagesAsTheGridScrolls) {
    QList<ProductModel> products;
    for (int i = 0; i < 1000; ++i)
        products << product(QStringLiteral("P%1").arg(i), QStringLiteral("Item %1").arg(i), 1);
    const QList<ProductTile> all = tiles(products);
    qsizetype read = 241; // the last row of the first page has one tile and three empty cells
    int pagesAsked = 0;
    auto more = [&](int count) {
        ++pagesAsked;
        const QList<ProductTile> page = all.mid(read, count);
        read += page.size();
        return page;
    };

    ProductGridView view;
    QSignalSpy inserted(view.gridModel(), &QAbstractItemModel::rowsInserted);
    QSignalSpy changed(view.gridModel(), &QAbstractItemModel::dataChanged);
    view.gridModel()->setProducts(all.mid(0, read), more);
    view.resize(1000, 600);
    view.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));
    QCoreApplication::processEvents();
    EXPECT_EQ(view.gridModel()->productCount(), 241); // the first page fills the screen: nothing more is read
    EXPECT_EQ(pagesAsked, 0);

    view.verticalScrollBar()->setValue(view.verticalScrollBar()->maximum());
    EXPECT_EQ(view.gridModel()->productCount(), 241 + ProductGridModel::pageSize);
    EXPECT_EQ(view.gridModel()->productAt(view.gridModel()->index(60, 1))->p_code, QStringLiteral("P241"));
    // Rows 61 on are new; the three cells of row 60 were empty and now show products.
    ASSERT_EQ(inserted.size(), 1);
    EXPECT_EQ(inserted[0][1].toInt(), 61);
    EXPECT_EQ(inserted[0][2].toInt(), (241 + ProductGridModel::pageSize + 3) / 4 - 1);
    ASSERT_GE(changed.size(), 1);
    EXPECT_EQ(changed.last()[0].toModelIndex().row(), 60);

    view.gridModel()->fetchAll();
    ASSERT_EQ(view.gridModel()->productCount(), 1000);
    EXPECT_FALSE(view.gridModel()->canFetchMore({}));
    for (int i = 0; i < 1000; i += 97)
        EXPECT_EQ(view.gridModel()->products().at(i).p_code, all.at(i).p_code);

    view.gridModel()->setProducts(all.mid(0, 8),
                                  [](int) -> QList<ProductTile> { throw DatabaseError("disk I/O error"); });
    view.gridModel()->fetchMore({});
    EXPECT_EQ(view.gridModel()->productCount(), 8);
    EXPECT_FALSE(view.gridModel()->canFetchMore({}));
}
