#include "ui/sales/ProductGridModel.h"

#include "ui/sales/DecimalText.h"

ProductGridModel::ProductGridModel(QObject* parent) : QAbstractTableModel(parent) {}

ProductTile ProductGridModel::tileOf(const ProductModel& product) {
    return {product.p_code,
            product.p_name,
            product.p_price,
            product.p_Quantity,
            product.p_category_color,
            product.p_category_TEXT_color,
            !product.p_salesoptionName.isEmpty()};
}

void ProductGridModel::setProducts(QList<ProductTile> products) {
    beginResetModel();
    products_ = std::move(products);
    endResetModel();
}

const ProductTile* ProductGridModel::productAt(const QModelIndex& index) const {
    if (!index.isValid() || index.model() != this)
        return nullptr;
    const qsizetype position = qsizetype(index.row()) * columnCount_ + index.column();
    if (position < 0 || position >= products_.size())
        return nullptr;
    return &products_[position];
}

QModelIndex ProductGridModel::indexOfProduct(int position) const {
    if (position < 0 || position >= products_.size())
        return {};
    return index(position / columnCount_, position % columnCount_);
}

void ProductGridModel::setCartQuantityLookup(CartQuantityLookup lookup) {
    cartQuantity_ = std::move(lookup);
    refreshCartQuantities();
}

void ProductGridModel::refreshCartQuantities() {
    if (products_.isEmpty())
        return;
    emit dataChanged(index(0, 0), index(rowCount() - 1, columnCount_ - 1), {InCartQuantityRole});
}

int ProductGridModel::rowCount(const QModelIndex& parent) const {
    if (parent.isValid())
        return 0;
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
        return product->p_name.toUpper();
    case Qt::ToolTipRole:
        return product->p_name;
    case BackgroundRole:
        return cachedColor(product->p_category_color, QColor(0x60, 0x60, 0x60));
    case TextColorRole:
        return cachedColor(product->p_category_TEXT_color, Qt::black);
    case StockTextRole:
        return product->p_Quantity < 0 ? QStringLiteral("0") : defaultDecimal(product->p_Quantity);
    case PriceTextRole:
        return QString(QStringLiteral("$") + defaultDecimal(product->p_price));
    case InCartQuantityRole:
        return cartQuantity_ ? cartQuantity_(product->p_code) : 0.0;
    case ProductCodeRole:
        return product->p_code;
    case HasOptionsRole:
        return product->hasOptions;
    default:
        return {};
    }
}

Qt::ItemFlags ProductGridModel::flags(const QModelIndex& index) const {
    return productAt(index) ? Qt::ItemIsEnabled : Qt::NoItemFlags;
}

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
    return QColor::fromRgb(QRgb(0xff000000u | rgb));
}

QColor ProductGridModel::cachedColor(const QString& hex, const QColor& fallback) const {
    if (hex.isEmpty())
        return fallback;
    auto it = colorCache_.constFind(hex);
    if (it == colorCache_.cend())
        it = colorCache_.insert(hex, parseColor(hex));
    return it->isValid() ? *it : fallback;
}
