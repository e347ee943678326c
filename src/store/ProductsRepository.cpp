#include "store/ProductsRepository.h"

#include <QHash>
#include <QSqlError>
#include <QSqlQuery>

ProductsRepository::ProductsRepository() : BaseRepository(QStringLiteral("Products")) {}

namespace {
const QString kAllProducts = QStringLiteral("SELECT p.*, ps.total_quantity_sold FROM Products p "
                                            "LEFT JOIN ProductSales ps ON p.p_code = ps.product_code "
                                            "ORDER BY ps.total_quantity_sold DESC NULLS LAST");

QList<ProductModel> toModels(const QList<QVariantList>& rows, const QStringList& columns) {
    const ProductRowReader reader(columns);
    QList<ProductModel> out;
    out.reserve(rows.size());
    for (const auto& values : rows)
        out.append(reader.read(values));
    return out;
}
} // namespace

QList<QVariantMap> ProductsRepository::getAllProducts() {
    return rawQuery(kAllProducts);
}

QList<ProductModel> ProductsRepository::getAllProductModels() {
    QStringList columns;
    const auto rows = rawRows(kAllProducts, {}, &columns);
    return toModels(rows, columns);
}

QList<QVariantMap> ProductsRepository::find(const QString& text) {
    const QString pattern = QStringLiteral("%") + text + QStringLiteral("%");
    return query(QStringLiteral("(p_name LIKE ? OR p_desc LIKE ? OR p_category LIKE ?)"), {pattern, pattern, pattern});
}

// The WHERE text and arguments of findWithFilters.
static QPair<QString, QVariantList> filterCondition(const QString& search, const QString& salesCategory,
                                                    const QString& category) {
    QStringList conditions;
    QVariantList args;
    if (!search.isEmpty()) {
        const QString pattern = QStringLiteral("%") + search + QStringLiteral("%");
        conditions << QStringLiteral("(p_name LIKE ? OR p_desc LIKE ?)");
        args << pattern << pattern;
    }
    if (!salesCategory.isEmpty()) {
        conditions << QStringLiteral("p_salescategoryName LIKE ?");
        args << QString(QStringLiteral("%") + salesCategory + QStringLiteral("%"));
    }
    if (!category.isEmpty()) {
        conditions << QStringLiteral("p_category LIKE ?");
        args << QString(QStringLiteral("%") + category + QStringLiteral("%"));
    }
    return {conditions.join(QStringLiteral(" AND ")), args};
}

QList<QVariantMap> ProductsRepository::findWithFilters(const QString& search, const QString& salesCategory,
                                                       const QString& category) {
    const auto [where, args] = filterCondition(search, salesCategory, category);
    return query(where, args);
}

QList<ProductModel> ProductsRepository::findModelsWithFilters(const QString& search, const QString& salesCategory,
                                                              const QString& category) {
    const auto [where, args] = filterCondition(search, salesCategory, category);
    QString sql = QStringLiteral("SELECT * FROM Products");
    if (!where.isEmpty())
        sql += QStringLiteral(" WHERE ") + where;
    QStringList columns;
    const auto rows = rawRows(sql, args, &columns);
    return toModels(rows, columns);
}

static QString placeholders(qsizetype n) {
    QStringList marks;
    for (qsizetype i = 0; i < n; ++i)
        marks << QStringLiteral("?");
    return marks.join(QStringLiteral(", "));
}

QList<QVariantMap> ProductsRepository::findbyProductCodeIn(const QString& codes) {
    if (codes.isEmpty())
        return {};
    // The caller passes the printed form of a list: "[P1, P2]".
    const QString inner = codes.size() >= 2 ? codes.mid(1, codes.size() - 2) : QString();
    QVariantList args;
    for (const QString& part : inner.split(QLatin1Char(',')))
        args << part.trimmed();
    return query(QStringLiteral("p_code IN (") + placeholders(args.size()) + QStringLiteral(")"), args);
}

QList<QVariantMap> ProductsRepository::findbyProductCode(const QString& code) {
    return query(QStringLiteral("p_code = ?"), {code});
}

QList<QVariantMap> ProductsRepository::findbyProductBarCode(const QString& barcode) {
    return query(QStringLiteral("p_barcode=?"), {barcode});
}

QList<QVariantMap> ProductsRepository::findbyBarcodes(const QStringList& barcodes) {
    if (barcodes.isEmpty())
        return {};
    QVariantList args;
    for (const QString& b : barcodes)
        args << b;
    return query(QStringLiteral("p_barcode IN (") + placeholders(args.size()) + QStringLiteral(")"), args);
}

int ProductsRepository::getAllProductsCount() {
    return getcount();
}

QList<qint64> ProductsRepository::addBatch(const QList<ProductModel>& products) {
    QList<Row> rows;
    rows.reserve(products.size());
    for (const auto& p : products)
        rows.append(p.toMap());
    return batchInsert(tableName(), rows);
}

int ProductsRepository::deleteAll() {
    return BaseRepository::deleteAll();
}

namespace {
const QString kTileColumns = QStringLiteral(
    "p.p_code, p.p_name, p.p_price, p.p_Quantity, p.p_category_color, p.p_category_TEXT_color, p.p_salesoptionName");

// Reads the tile columns of each result row as it comes. Category colours repeat across the catalogue, so equal
// colour texts share one string.
QList<ProductTile> readTiles(const QString& sql, const QVariantList& args) {
    QSqlQuery q(AppDatabase::instance().db());
    q.setForwardOnly(true);
    if (!q.prepare(sql))
        throw DatabaseError(QStringLiteral("reading product tiles: ") + q.lastError().text());
    for (const QVariant& arg : args)
        q.addBindValue(arg);
    if (!q.exec())
        throw DatabaseError(QStringLiteral("reading product tiles: ") + q.lastError().text());
    QHash<QString, QString> colours;
    auto shared = [&colours](const QVariant& value) {
        const QString text = value.toString();
        auto it = colours.constFind(text);
        if (it == colours.cend())
            it = colours.insert(text, text);
        return *it;
    };
    QList<ProductTile> tiles;
    while (q.next()) {
        ProductTile tile;
        tile.p_code = q.value(0).toString();
        tile.p_name = q.value(1).toString();
        tile.p_price = q.value(2).toDouble();
        tile.p_Quantity = q.value(3).toDouble();
        tile.p_category_color = shared(q.value(4));
        tile.p_category_TEXT_color = shared(q.value(5));
        tile.hasOptions = !q.value(6).toString().isEmpty();
        tiles.append(std::move(tile));
    }
    if (q.lastError().isValid())
        throw DatabaseError(QStringLiteral("reading product tiles: ") + q.lastError().text());
    return tiles;
}
} // namespace

QList<ProductTile> ProductsRepository::getAllProductTiles() {
    return readTiles(QStringLiteral("SELECT ") + kTileColumns +
                         QStringLiteral(" FROM Products p LEFT JOIN ProductSales ps ON p.p_code = ps.product_code "
                                        "ORDER BY ps.total_quantity_sold DESC NULLS LAST"),
                     {});
}

QList<ProductTile> ProductsRepository::findTilesWithFilters(const QString& search, const QString& salesCategory,
                                                            const QString& category) {
    const auto [where, args] = filterCondition(search, salesCategory, category);
    QString sql = QStringLiteral("SELECT ") + kTileColumns + QStringLiteral(" FROM Products p");
    if (!where.isEmpty())
        sql += QStringLiteral(" WHERE ") + where;
    return readTiles(sql, args);
}
