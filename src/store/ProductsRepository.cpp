#include "store/ProductsRepository.h"

#include "store/ProductQueries.h"
#include "store/ProductSearch.h"
#include "store/SqliteStatement.h"
#include "store/TableIndexes.h"

#include <QSqlError>
#include <QSqlQuery>
#include <algorithm>
#include <limits>
#include <optional>
#include <sqlite3.h>
#include <vector>

ProductsRepository::ProductsRepository(AppDatabase& db) : BaseRepository(db, QStringLiteral("Products")) {}

using namespace ProductQueries;
using ProductSearch::filterCondition;

namespace {
const QString kAllProducts = QStringLiteral("SELECT p.*, ps.total_quantity_sold FROM Products p "
                                            "LEFT JOIN ProductSales ps ON p.p_code = ps.product_code "
                                            "ORDER BY ps.total_quantity_sold DESC NULLS LAST, p.rowid");

// The row ids of the products with a sales figure, each with its place in the popularity order, by row id. The
// few figures are looked up from their side (the code index finds each product): sorting the whole catalogue,
// joined with its figures, was most of the cost of reading it, and a hash look-up of every product's code in
// the figures a tenth.
struct SoldPlace {
    qint64 row;
    qsizetype place;
};
std::vector<SoldPlace> soldPlaces(AppDatabase& db) {
    SqliteStatement rows(db, ProductsRepository::bestSellersQuery(), {}, QStringLiteral("reading product sales"));
    std::vector<SoldPlace> places;
    while (rows.next())
        places.push_back({rows.integer(0), qsizetype(places.size())});
    std::sort(places.begin(), places.end(), [](const SoldPlace& a, const SoldPlace& b) { return a.row < b.row; });
    return places;
}

// Reads the whole catalogue in popularity order: the catalogue once in its own order (no sort of wide rows), each
// sold product straight to its place at the front and every other one after them as it comes. sql selects every
// product in ascending row id order, the row id in its column rowColumn; read(rows, item) fills item from the
// current row. Run inside one transaction, so that both statements see the same catalogue and every place is
// filled.
template <class T, class Read>
QList<T> inPopularityOrder(AppDatabase& db, const QString& sql, int rowColumn, qsizetype expected, Read read) {
    const std::vector<SoldPlace> sold = soldPlaces(db);
    QList<T> out;
    // Growing a list of 100,000 items step by step copies it and faults fresh pages in each time.
    out.reserve(std::max(expected, qsizetype(sold.size())));
    out.resize(qsizetype(sold.size()));
    SqliteStatement rows(db, sql, {}, QStringLiteral("reading products"));
    size_t next = 0;
    while (rows.next()) {
        const qint64 row = rows.integer(rowColumn);
        while (next < sold.size() && sold[next].row < row)
            ++next;
        if (next < sold.size() && sold[next].row == row)
            read(rows, out[sold[next++].place]);
        else
            read(rows, out.emplace_back());
    }
    return out;
}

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

namespace {
// Reads result rows as records; the columns are located once per statement. A row whose values all have their
// usual types (texts in text columns, numbers or NULL in number columns) is read straight into the record: a
// QVariant per value made the read of the whole catalogue half again as slow as the query. Any other row is read
// through ProductRowReader, so both give the same record (and the same MappingError).
class ModelReader {
public:
    // Fills p from the current row of rows.
    void read(SqliteStatement& rows, ProductModel& p);

private:
    enum Kind { Text, OptText, Number, Integer };
    struct Field {
        const char* name;
        Kind kind;
    };
    static constexpr Field fields[] = {{"p_code", Text},
                                       {"p_barcode", Text},
                                       {"p_name", Text},
                                       {"p_desc", OptText},
                                       {"p_price", Number},
                                       {"p_Category", Text},
                                       {"p_Quantity", Number},
                                       {"p_Taxamount", Number},
                                       {"p_Locationcode", Text},
                                       {"p_Discount", Number},
                                       {"p_quantity_breakup", Number},
                                       {"p_category_color", Text},
                                       {"p_category_TEXT_color", Text},
                                       {"p_serialnumberscount", Integer},
                                       {"p_controlled", Integer},
                                       {"p_serialised", Integer},
                                       {"p_salescategoryName", Text},
                                       {"p_salesoptionName", Text}};
    static constexpr int fieldCount = int(std::size(fields));

    // Categories, colours, locations and option names repeat across the catalogue: equal texts of such a column
    // share one string, found by a hash of its bytes. A column that shows more than a few dozen different texts
    // is taken as unique and read plainly from then on.
    struct SharedTexts {
        struct Entry {
            size_t hash;
            QByteArray key;
            QString text;
        };
        std::vector<Entry> seen;
        bool unique = false;
    };

    void locate(const SqliteStatement& rows);
    QString textOf(sqlite3_value* value, int field);

    std::optional<ProductRowReader> reader_;
    int column_[fieldCount] = {};
    bool direct_ = false;
    SharedTexts shared_[fieldCount];
    QVariantList values_;
};

void ModelReader::locate(const SqliteStatement& rows) {
    const QStringList names = rows.columnNames();
    reader_.emplace(names);
    // Straight reading needs every field's column and no "lastupdated" (a Products row has none).
    direct_ = SqliteStatement::directReads() && !names.contains(QStringLiteral("lastupdated"), Qt::CaseInsensitive);
    for (int f = 0; f < fieldCount; ++f) {
        column_[f] = -1;
        for (int i = 0; i < names.size() && column_[f] < 0; ++i)
            if (names[i].compare(QLatin1String(fields[f].name), Qt::CaseInsensitive) == 0)
                column_[f] = i;
        direct_ = direct_ && column_[f] >= 0;
    }
}

QString ModelReader::textOf(sqlite3_value* value, int field) {
    SharedTexts& texts = shared_[field];
    const QByteArrayView utf8(reinterpret_cast<const char*>(sqlite3_value_text(value)), sqlite3_value_bytes(value));
    if (texts.unique)
        return QString::fromUtf8(utf8);
    size_t hash = 14695981039346656037ULL; // FNV-1a
    for (const char c : utf8) {
        hash ^= static_cast<unsigned char>(c);
        hash *= 1099511628211ULL;
    }
    for (const auto& entry : texts.seen)
        if (entry.hash == hash && entry.key == utf8)
            return entry.text;
    QString text = QString::fromUtf8(utf8);
    if (texts.seen.size() < 48)
        texts.seen.push_back({hash, utf8.toByteArray(), text});
    else
        texts.unique = true;
    return text;
}

void ModelReader::read(SqliteStatement& rows, ProductModel& p) {
    static const QDateTime epoch(QDate(1970, 1, 1), QTime(0, 0));
    if (!reader_)
        locate(rows);
    // The row's values, each fetched once (nullptr while the statement reads through QSqlQuery).
    sqlite3_value* value[fieldCount];
    int type[fieldCount];
    bool usual = direct_;
    for (int f = 0; f < fieldCount && usual; ++f) {
        value[f] = rows.rawValue(column_[f]);
        if (!value[f]) {
            usual = false;
            break;
        }
        type[f] = sqlite3_value_type(value[f]);
        switch (fields[f].kind) {
        case Text:
        case OptText:
            usual = type[f] == SQLITE_TEXT || type[f] == SQLITE_NULL;
            break;
        case Number:
            usual = type[f] != SQLITE_TEXT && type[f] != SQLITE_BLOB;
            break;
        case Integer:
            usual = type[f] == SQLITE_INTEGER || type[f] == SQLITE_NULL;
            break;
        }
    }
    if (!usual) {
        const int n = rows.columnCount();
        values_.resize(n);
        for (int i = 0; i < n; ++i)
            values_[i] = rows.value(i);
        p = reader_->read(values_);
        return;
    }
    auto text = [&](int f) { return type[f] == SQLITE_NULL ? QStringLiteral("") : textOf(value[f], f); };
    // sqlite3_value_double and _int64 give 0 for NULL, as the statement reader does.
    auto number = [&](int f) { return sqlite3_value_double(value[f]); };
    auto integer = [&](int f) { return int(sqlite3_value_int64(value[f])); };
    p.p_code = text(0);
    p.p_barcode = text(1);
    p.p_name = text(2);
    if (type[3] != SQLITE_NULL)
        p.p_desc = textOf(value[3], 3);
    p.p_price = number(4);
    p.p_Category = text(5);
    p.p_Quantity = number(6);
    p.p_Taxamount = number(7);
    p.p_Locationcode = text(8);
    p.p_Discount = number(9);
    p.p_quantity_breakup = number(10);
    p.p_category_color = text(11);
    p.p_category_TEXT_color = text(12);
    p.p_serialnumberscount = integer(13);
    p.p_controlled = integer(14);
    p.p_serialised = integer(15);
    p.p_salescategoryName = text(16);
    p.p_salesoptionName = text(17);
    p.lastUpdated = epoch;
}

// Every result row of rows as a record.
QList<ProductModel> readModels(SqliteStatement& rows, qsizetype expected = 0) {
    QList<ProductModel> out;
    out.reserve(expected);
    ModelReader reader;
    while (rows.next())
        reader.read(rows, out.emplace_back());
    return out;
}

// Rows as maps of column name to value, as BaseRepository::query gives them.
QList<QVariantMap> readMaps(SqliteStatement& rows) {
    QList<QVariantMap> out;
    QStringList columns;
    while (rows.next()) {
        if (columns.isEmpty())
            columns = rows.columnNames();
        QVariantMap row;
        for (int i = 0; i < columns.size(); ++i)
            row.insert(columns[i], rows.value(i));
        out.append(row);
    }
    return out;
}

// Every scan runs this: the statement stays prepared and the barcode index serves it.
const QString kByBarcode = QStringLiteral("SELECT * FROM Products WHERE p_barcode=?");
} // namespace

QList<ProductModel> ProductsRepository::getAllProductModels() {
    return transaction([this] {
        ModelReader reader;
        return inPopularityOrder<ProductModel>(
            appDatabase(), QStringLiteral("SELECT rowid, * FROM Products ORDER BY rowid"), 0, getAllProductsCount(),
            [&reader](SqliteStatement& row, ProductModel& p) { reader.read(row, p); });
    });
}

QList<QVariantMap> ProductsRepository::find(const QString& text) {
    const QString pattern = QStringLiteral("%") + text + QStringLiteral("%");
    return query(QStringLiteral("(p_name LIKE ? OR p_desc LIKE ? OR p_category LIKE ?)"), {pattern, pattern, pattern});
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

QString ProductsRepository::bestSellersQuery() {
    return QStringLiteral("SELECT p.rowid ") + kBestSellers + kBestSellersOrder;
}

const QString& ProductsRepository::barcodeQuery() {
    return kByBarcode;
}

QList<QVariantMap> ProductsRepository::findbyProductBarCode(const QString& barcode) {
    SqliteStatement rows(SqliteStatement::Keep{}, appDatabase(), kByBarcode, {barcode},
                         QStringLiteral("looking up a barcode"));
    return readMaps(rows);
}

QList<ProductModel> ProductsRepository::findModelsByBarCode(const QString& barcode) {
    SqliteStatement rows(SqliteStatement::Keep{}, appDatabase(), kByBarcode, {barcode},
                         QStringLiteral("looking up a barcode"));
    return readModels(rows);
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
    // Into an empty table (a catalogue stored whole) the indexes are built after the rows, one pass each.
    return transaction([&] {
        const QStringList indexes = TableIndexes::dropIfEmpty(appDatabase(), tableName());
        QList<qint64> ids;
        if (ProductSearch::hasIndex(appDatabase())) {
            QSqlDatabase db = database();
            ProductSearch::insertInBulk(db, [&] { ids = batchInsertInSlices(tableName(), products); });
        } else {
            ids = batchInsertInSlices(tableName(), products);
        }
        TableIndexes::makeAgain(appDatabase(), indexes);
        return ids;
    });
}

void ProductsRepository::compactSearchIndex() {
    if (!ProductSearch::hasIndex(appDatabase()))
        return;
    QSqlDatabase db = database();
    ProductSearch::compactIndex(db);
}

int ProductsRepository::deleteAll() {
    if (!ProductSearch::hasIndex(appDatabase()))
        return BaseRepository::deleteAll();
    return transaction([this] {
        QSqlDatabase db = database();
        return ProductSearch::deleteAllProducts(db);
    });
}

namespace {
QList<ProductTile> readTiles(AppDatabase& db, const QString& sql, const QVariantList& args) {
    SqliteStatement rows(db, sql, args, QStringLiteral("reading product tiles"));
    TileReader reader;
    QList<ProductTile> tiles;
    while (rows.next())
        reader.read(rows, tiles.emplace_back());
    return tiles;
}
} // namespace

QList<ProductTile> ProductsRepository::getAllProductTiles() {
    return transaction([this] {
        TileReader reader;
        return inPopularityOrder<ProductTile>(
            appDatabase(),
            QStringLiteral("SELECT ") + kTileColumns + QStringLiteral(", p.rowid FROM Products p ORDER BY p.rowid"),
            kTileColumnCount, getAllProductsCount(),
            [&reader](SqliteStatement& row, ProductTile& tile) { reader.read(row, tile); });
    });
}

QList<ProductTile> ProductsRepository::findTilesWithFilters(const QString& search, const QString& salesCategory,
                                                            const QString& category) {
    const auto [where, args] = filterCondition(search, salesCategory, category, &appDatabase());
    QString sql = QStringLiteral("SELECT ") + kTileColumns + QStringLiteral(" FROM Products p");
    if (!where.isEmpty())
        sql += QStringLiteral(" WHERE ") + where;
    return readTiles(appDatabase(), sql, args);
}
