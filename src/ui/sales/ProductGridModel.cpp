/*
 * Lays a flat list of product tiles into a table whose cells are read row by row, position = row *
 * columns + column, so the last row can end in empty cells. setProducts replaces the list inside a
 * model reset. When given a MoreTiles reader, fetchMore appends one page at a time as the view
 * asks, until a short page or a thrown error ends the reading. data answers the custom roles from
 * the tile at a cell and records in shownInCart_ the in-cart quantity each asked-for tile got, so
 * that refreshCartQuantities can repaint only the tiles whose quantity moved.
 */
#include "ui/sales/ProductGridModel.h"

#include "common/Log.h"
#include "ui/common/Feedback.h"
#include "ui/sales/DecimalText.h"

#include <QScopedValueRollback>

ProductGridModel::ProductGridModel(QObject* parent) : QAbstractTableModel(parent) {}

ProductTile ProductGridModel::tileOf(const ProductModel& product) {
    return {
        product.p_code,
        product.p_name,
        product.p_price,
        product.p_Quantity,
        product.p_category_color,
        product.p_category_TEXT_color,
        product.hasSalesOptions(),
    };
}

// The remembered in-cart quantities are keyed by position, which no longer names the same product
// once the list is replaced, so they are dropped inside the reset.
void ProductGridModel::setProducts(QList<ProductTile> products, MoreTiles more) {
    beginResetModel();
    shownInCart_.clear();
    products_ = std::move(products);
    more_ = std::move(more);
    endResetModel();
}

// Only the root has children, and without a reader there is nothing more to load.
bool ProductGridModel::canFetchMore(const QModelIndex& parent) const {
    return !parent.isValid() && bool(more_);
}

void ProductGridModel::fetchMore(const QModelIndex& parent) {
    // Listeners of the rows inserted below may ask for more again; one page at a time.
    if (parent.isValid() || !more_ || fetching_)
        return;
    // Sets fetching_ for the rest of the call and restores it on every return, including the early
    // ones after an error or an empty page.
    const QScopedValueRollback guard(fetching_, true);
    QList<ProductTile> page;
    try {
        page = more_(pageSize);
    } catch (const std::exception& e) {
        // The tiles read so far stay; the grid stops growing rather than retrying on every scroll.
        diagnostic(QStringLiteral("Error fetching products: ") + QString::fromUtf8(e.what()));
        more_ = {};
        return;
    }
    // A short page means nothing is left, so the reader is dropped before the page is appended and
    // canFetchMore answers false from now on.
    if (page.size() < pageSize)
        more_ = {};
    if (page.isEmpty())
        return;
    const int oldRows = rowCount();
    const qsizetype oldCount = products_.size();
    const qsizetype newCount = oldCount + page.size();
    // Rows round up. With 4 columns, 10 tiles take 3 rows; a page of 5 makes 15 tiles and 4 rows,
    // so only row 3 is inserted.
    const int newRows = int((newCount + columnCount_ - 1) / columnCount_);
    // The last row may have had empty cells that the new tiles fill.
    if (newRows > oldRows)
        beginInsertRows({}, oldRows, newRows - 1);
    products_.append(std::move(page));
    if (newRows > oldRows)
        endInsertRows();
    // Continuing the example, 10 tiles left row 2 with two empty cells; the new tiles fill them,
    // so that existing row is reported changed across all its columns.
    if (oldCount % columnCount_ != 0)
        emit dataChanged(index(oldRows - 1, 0), index(oldRows - 1, columnCount_ - 1));
}

void ProductGridModel::fetchAll() {
    // Each call either appends a full page or drops the reader, so the loop ends once a short page
    // or an error clears it.
    while (canFetchMore({}))
        fetchMore({});
}

const ProductTile* ProductGridModel::productAt(const QModelIndex& index) const {
    if (!index.isValid() || index.model() != this)
        return nullptr;
    // Cells of the last row past the list's end map to positions at or beyond products_.size() and
    // yield nullptr.
    const qsizetype position = qsizetype(index.row()) * columnCount_ + index.column();
    if (position < 0 || position >= products_.size())
        return nullptr;
    return &products_[position];
}

QModelIndex ProductGridModel::indexOfProduct(int position) const {
    if (position < 0 || position >= products_.size())
        return {};
    // The inverse of productAt's mapping: with 4 columns, position 9 is row 2, column 1.
    return index(position / columnCount_, position % columnCount_);
}

void ProductGridModel::setCartQuantityLookup(CartQuantityLookup lookup) {
    cartQuantity_ = std::move(lookup);
    refreshCartQuantities();
}

void ProductGridModel::refreshCartQuantities() {
    if (products_.isEmpty())
        return;
    // Tiles never shown ask when they are; of the others, only those whose quantity moved change.
    QList<qsizetype> changed;
    for (auto it = shownInCart_.begin(); it != shownInCart_.end(); ++it) {
        // A position that the current list does not cover is skipped.
        if (it.key() >= products_.size())
            continue;
        const double now = cartQuantity_ ? cartQuantity_(products_[it.key()].p_code) : 0.0;
        if (now != it.value()) {
            it.value() = now;
            changed << it.key();
        }
    }
    // The signals go out only after the loop, so the hash is not changed while it is walked; a
    // listener that reads InCartQuantityRole inserts into it.
    for (const qsizetype position : changed) {
        const QModelIndex cell = index(int(position / columnCount_), int(position % columnCount_));
        emit dataChanged(cell, cell, {InCartQuantityRole});
    }
}

int ProductGridModel::rowCount(const QModelIndex& parent) const {
    if (parent.isValid())
        return 0;
    // Rounds up, as fetchMore does: 9 tiles in 4 columns make 3 rows.
    return int((products_.size() + columnCount_ - 1) / columnCount_);
}

int ProductGridModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : columnCount_;
}

QVariant ProductGridModel::data(const QModelIndex& index, int role) const {
    const ProductTile* product = productAt(index);
    if (!product)
        return {};
    switch (role) {
    case Qt::DisplayRole:
    case NameRole:
        // DisplayRole and NameRole give the same capitalised name.
        return product->p_name.toUpper();
    case Qt::ToolTipRole:
        return plainToolTip(product->p_name);
    case BackgroundRole:
        // An empty or unreadable category colour gives mid grey.
        return cachedColor(product->p_category_color, QColor(0x60, 0x60, 0x60));
    case TextColorRole:
        return cachedColor(product->p_category_TEXT_color, Qt::black);
    case StockTextRole:
        // A negative stock is shown as "0" rather than as a minus amount.
        return product->p_Quantity < 0 ? QStringLiteral("0") : defaultDecimal(product->p_Quantity);
    case PriceTextRole:
        return QString(QStringLiteral("$") + defaultDecimal(product->p_price));
    case InCartQuantityRole: {
        // Reading this role is how a tile becomes known to refreshCartQuantities; without a lookup
        // every tile reads 0.
        const double quantity = cartQuantity_ ? cartQuantity_(product->p_code) : 0.0;
        shownInCart_.insert(qsizetype(index.row()) * columnCount_ + index.column(), quantity);
        return quantity;
    }
    case ProductCodeRole:
        return product->p_code;
    case HasOptionsRole:
        return product->hasOptions;
    default:
        return {};
    }
}

Qt::ItemFlags ProductGridModel::flags(const QModelIndex& index) const {
    // The empty cells of the last row carry no flags, so they cannot be clicked or made current as
    // tiles.
    return productAt(index) ? Qt::ItemIsEnabled : Qt::NoItemFlags;
}

// " 0xff8800 " is trimmed and loses its prefix, giving "ff8800"; anything other than six hex
// digits after the prefix, such as "#fff", gives an invalid colour.
QColor ProductGridModel::parseColor(const QString& hex) {
    QString digits = hex.trimmed();
    if (digits.startsWith(QLatin1Char('#')))
        digits.remove(0, 1);
    else if (digits.startsWith(QLatin1String("0x"), Qt::CaseInsensitive))
        digits.remove(0, 2);
    if (digits.size() != 6)
        return {};
    bool ok = false;
    const uint rgb = digits.toUInt(&ok, 16);
    if (!ok)
        return {};
    // The alpha byte is set to full, so the colour is always opaque.
    return QColor::fromRgb(QRgb(0xff000000u | rgb));
}

QColor ProductGridModel::cachedColor(const QString& hex, const QColor& fallback) const {
    if (hex.isEmpty())
        return fallback;
    auto it = colorCache_.constFind(hex);
    // Unreadable texts are cached too, as invalid colours, so each distinct text is parsed at most
    // once.
    if (it == colorCache_.cend())
        it = colorCache_.insert(hex, parseColor(hex));
    return it->isValid() ? *it : fallback;
}

void ProductGridModel::setColumns(int columns) {
    // Zero or negative counts become 1, so the position arithmetic never divides by zero.
    columns = qMax(1, columns);
    if (columns == columnCount_)
        return;
    // Every tile's row and column move, so the view is reset; the remembered quantities are
    // dropped and rebuilt as tiles are asked for again.
    beginResetModel();
    shownInCart_.clear();
    columnCount_ = columns;
    endResetModel();
}
