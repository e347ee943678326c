#pragma once

#include "models/ProductModel.h"
#include "models/ProductTile.h"

#include <QAbstractTableModel>
#include <QColor>
#include <QHash>
#include <QList>
#include <functional>

// The product grid of the sales screen as a table of four columns: product i sits in row i / 4, column i % 4.
// A table keeps scrolling and loading flat with 100,000 products: the view lays out nothing per item and
// only the visible tiles are ever asked for their data.
class ProductGridModel : public QAbstractTableModel {
    Q_OBJECT
public:
    static constexpr int defaultColumnCount = 4;
    // Tiles per row; the view picks fewer on a narrow screen.
    void setColumns(int columns);
    int columns() const { return columnCount_; }

    enum Role {
        NameRole = Qt::UserRole + 1, // p_name in capitals
        BackgroundRole,              // QColor from p_category_color
        TextColorRole,               // QColor from p_category_TEXT_color, black when empty
        StockTextRole,               // p_Quantity in default decimal form, "0" when negative
        PriceTextRole,               // "$" + p_price in default decimal form
        InCartQuantityRole,          // double, 0 when the product is not in the cart
        ProductCodeRole,             // p_code
        HasOptionsRole,              // bool: the product names options
    };

    // How much of a product (by p_code) the cart holds; 0 when none.
    using CartQuantityLookup = std::function<double(const QString& code)>;

    explicit ProductGridModel(QObject* parent = nullptr);

    // More tiles after the ones shown, up to count of them; fewer means there are no more. Throws on failure.
    using MoreTiles = std::function<QList<ProductTile>(int count)>;
    // How many tiles a page read as the grid scrolls adds.
    static constexpr int pageSize = 240;

    // The products shown; with more, further products are read a page at a time as the grid scrolls to its end.
    void setProducts(QList<ProductTile> products, MoreTiles more = {});
    // Reads the rest of the products now (tests, and callers that need them all).
    void fetchAll();
    const QList<ProductTile>& products() const { return products_; }
    int productCount() const { return int(products_.size()); }

    // The tile of a full product record (products found by a scan are shown this way).
    static ProductTile tileOf(const ProductModel& product);

    // The product of a cell, or nullptr for an empty cell of the last row.
    const ProductTile* productAt(const QModelIndex& index) const;
    QModelIndex indexOfProduct(int position) const;

    void setCartQuantityLookup(CartQuantityLookup lookup);
    // The cart changed: every tile's in-cart quantity may be different now.
    void refreshCartQuantities();

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    bool canFetchMore(const QModelIndex& parent) const override;
    void fetchMore(const QModelIndex& parent) override;

    // "RRGGBB" (an optional leading '#' or "0x" is tolerated) as an opaque colour; invalid when unreadable.
    static QColor parseColor(const QString& hex);

private:
    QColor cachedColor(const QString& hex, const QColor& fallback) const;

    QList<ProductTile> products_;
    // The in-cart quantity each tile was last shown with, by position: a cart change repaints only the tiles
    // whose quantity moved (a scan changes one tile, not the whole screenful).
    mutable QHash<qsizetype, double> shownInCart_;
    MoreTiles more_;
    bool fetching_ = false;
    CartQuantityLookup cartQuantity_;
    mutable QHash<QString, QColor> colorCache_;
    int columnCount_ = defaultColumnCount;
};
