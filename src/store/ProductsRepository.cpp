#include "store/ProductsRepository.h"

#include "store/SqliteStatement.h"

#include <QHash>
#include <QSqlError>
#include <QSqlQuery>
#include <algorithm>
#include <cstring>
#include <limits>
#include <optional>
#include <set>
#include <sqlite3.h>
#include <vector>

ProductsRepository::ProductsRepository(AppDatabase& db) : BaseRepository(db, QStringLiteral("Products")) {}

namespace {
const QString kAllProducts = QStringLiteral("SELECT p.*, ps.total_quantity_sold FROM Products p "
                                            "LEFT JOIN ProductSales ps ON p.p_code = ps.product_code "
                                            "ORDER BY ps.total_quantity_sold DESC NULLS LAST, p.rowid");

// The popularity order of the catalogue, as the grid shows it: the products with a sales figure first, by their
// figure, equal figures in catalogue (row) order; then every other product in catalogue order. Each full read and
// the grid's pages follow it, and the row maps of getAllProducts are sorted by it in SQL.
const QString kIsSold = QStringLiteral("ps.total_quantity_sold IS NOT NULL");
// CROSS JOIN keeps the sales figures the outer loop (SQLite's way of fixing the join order): each figure finds its
// products by the code index, where a plain join let the planner look up every product's code in the figures.
const QString kBestSellers = QStringLiteral("FROM ProductSales ps CROSS JOIN Products p ON p.p_code = ps.product_code "
                                            "WHERE ps.total_quantity_sold IS NOT NULL");
const QString kBestSellersOrder = QStringLiteral(" ORDER BY ps.total_quantity_sold DESC, p.rowid");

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

namespace {
// A quick test that rules out most products before LIKE looks at them: LIKE '%text%' (no wildcard in text) on a
// catalogue that does not contain the text cost three times the scan itself, and a search that matches few
// products or none scans the whole catalogue. search_contains(a, b, ..., text) is 1 when one of the values
// contains text with ASCII letters compared regardless of case, as LIKE compares them (other characters compare
// exactly, byte by byte of their UTF-8). Every product LIKE accepts passes it, and LIKE still decides.
inline unsigned char foldAscii(unsigned char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<unsigned char>(c + ('a' - 'A')) : c;
}

// The first byte at or after from (and before end) that is lower or upper, or nullptr. memchr looks at many bytes a
// step: a search that matches nothing runs this over every product's name and description.
const unsigned char* findEither(const unsigned char* from, const unsigned char* end, unsigned char lower,
                                unsigned char upper) {
    const auto* first = static_cast<const unsigned char*>(std::memchr(from, lower, size_t(end - from)));
    if (lower == upper)
        return first;
    const unsigned char* limit = first ? first : end;
    const auto* other = static_cast<const unsigned char*>(std::memchr(from, upper, size_t(limit - from)));
    return other ? other : first;
}

bool containsFolded(const unsigned char* text, int textBytes, const QByteArray& folded) {
    const int n = int(folded.size());
    if (n == 0)
        return true;
    if (textBytes < n)
        return false;
    const auto* term = reinterpret_cast<const unsigned char*>(folded.constData());
    const unsigned char lower = term[0];
    const unsigned char upper = lower >= 'a' && lower <= 'z' ? static_cast<unsigned char>(lower - ('a' - 'A')) : lower;
    const unsigned char* end = text + (textBytes - n + 1); // where a match can still start
    for (const unsigned char* at = findEither(text, end, lower, upper); at;
         at = findEither(at + 1, end, lower, upper)) {
        int j = 1;
        while (j < n && foldAscii(at[j]) == term[j])
            ++j;
        if (j == n)
            return true;
    }
    return false;
}

QByteArray foldedTerm(sqlite3_value* value) {
    const auto* raw = sqlite3_value_text(value);
    QByteArray folded(raw ? reinterpret_cast<const char*>(raw) : "", sqlite3_value_bytes(value));
    for (char& c : folded)
        c = char(foldAscii(static_cast<unsigned char>(c)));
    return folded;
}

void searchContains(sqlite3_context* context, int argc, sqlite3_value** argv) {
    // The folded text is made once per statement, not once per product.
    const int last = argc - 1;
    const auto* cached = static_cast<const QByteArray*>(sqlite3_get_auxdata(context, last));
    QByteArray made;
    if (!cached)
        made = foldedTerm(argv[last]);
    const QByteArray& term = cached ? *cached : made;
    int found = 0;
    for (int i = 0; i < last && !found; ++i)
        if (const auto* text = sqlite3_value_text(argv[i]))
            found = containsFolded(text, sqlite3_value_bytes(argv[i]), term);
    if (!cached)
        sqlite3_set_auxdata(context, last, new QByteArray(std::move(made)),
                            [](void* p) { delete static_cast<QByteArray*>(p); });
    sqlite3_result_int(context, found);
}

// The connections search_contains is registered on; SQLite forgets the function (and calls the destructor below,
// which takes the connection off the list) when a connection closes.
std::set<sqlite3*>& searchFunctionConnections() {
    static std::set<sqlite3*> connections;
    return connections;
}

bool registerSearchFunction(AppDatabase& database) {
    sqlite3* db = SqliteStatement::connection(database);
    if (!db)
        return false;
    if (searchFunctionConnections().count(db))
        return true;
    const int rc =
        sqlite3_create_function_v2(db, "search_contains", -1, SQLITE_UTF8 | SQLITE_DETERMINISTIC | SQLITE_INNOCUOUS,
                                   new sqlite3*(db), searchContains, nullptr, nullptr, [](void* registeredOn) {
                                       auto* connection = static_cast<sqlite3**>(registeredOn);
                                       searchFunctionConnections().erase(*connection);
                                       delete connection;
                                   });
    if (rc != SQLITE_OK)
        return false;
    searchFunctionConnections().insert(db);
    return true;
}

// Longer texts go to LIKE alone, which refuses patterns over its limit as it always did.
constexpr qsizetype maxQuickSearchLength = 1000;
} // namespace

// The WHERE text and arguments of findWithFilters. With quick, a search without LIKE wildcards ("%", "_") is
// first tested by search_contains, registered on quick's connection.
static QPair<QString, QVariantList> filterCondition(const QString& search, const QString& salesCategory,
                                                    const QString& category, AppDatabase* quick = nullptr) {
    QStringList conditions;
    QVariantList args;
    if (!search.isEmpty()) {
        const QString pattern = QStringLiteral("%") + search + QStringLiteral("%");
        if (quick && search.size() <= maxQuickSearchLength && !search.contains(QLatin1Char('%')) &&
            !search.contains(QLatin1Char('_')) && registerSearchFunction(*quick)) {
            conditions << QStringLiteral("(search_contains(p_name, p_desc, ?) AND (p_name LIKE ? OR p_desc LIKE ?))");
            args << search << pattern << pattern;
        } else {
            conditions << QStringLiteral("(p_name LIKE ? OR p_desc LIKE ?)");
            args << pattern << pattern;
        }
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
    return batchInsertInSlices(tableName(), products);
}

int ProductsRepository::deleteAll() {
    return BaseRepository::deleteAll();
}

namespace {
const QString kTileColumns = QStringLiteral(
    "p.p_code, p.p_name, p.p_price, p.p_Quantity, p.p_category_color, p.p_category_TEXT_color, p.p_salesoptionName");

// Reads the tile columns of a result row straight from SQLite: the grid reads the whole catalogue, and a QVariant
// per value made that read most of the screen's load time. Category colours repeat across the catalogue, so equal
// colour texts share one string.
class TileReader {
public:
    void read(const SqliteStatement& rows, ProductTile& tile) {
        tile.p_code = rows.text(0);
        tile.p_name = rows.text(1);
        tile.p_price = rows.real(2);
        tile.p_Quantity = rows.real(3);
        tile.p_category_color = shared(rows, 4);
        tile.p_category_TEXT_color = shared(rows, 5);
        tile.hasOptions = !rows.bytes(6).isEmpty();
    }

private:
    QString shared(const SqliteStatement& rows, int column) {
        const QByteArrayView utf8 = rows.bytes(column);
        for (const auto& [key, text] : colours_)
            if (key == utf8)
                return text;
        QString text = utf8.isNull() ? QString() : QString::fromUtf8(utf8);
        // A catalogue with a colour per product would only grow the list; share the common ones.
        if (colours_.size() < 64)
            colours_.emplace_back(utf8.toByteArray(), text);
        return text;
    }

    std::vector<std::pair<QByteArray, QString>> colours_;
};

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
            QStringLiteral("SELECT ") + kTileColumns + QStringLiteral(", p.rowid FROM Products p ORDER BY p.rowid"), 7,
            getAllProductsCount(), [&reader](SqliteStatement& row, ProductTile& tile) { reader.read(row, tile); });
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

namespace {
// The tile columns of one row, followed in the query by the row id (and the sold figure, for best sellers).
ProductTile readTile(const SqliteStatement& rows) {
    ProductTile tile;
    tile.p_code = rows.text(0);
    tile.p_name = rows.text(1);
    tile.p_price = rows.real(2);
    tile.p_Quantity = rows.real(3);
    tile.p_category_color = rows.text(4);
    tile.p_category_TEXT_color = rows.text(5);
    tile.hasOptions = !rows.bytes(6).isEmpty();
    return tile;
}
} // namespace

std::shared_ptr<ProductTilePager> ProductTilePager::allProducts(AppDatabase& db) {
    std::shared_ptr<ProductTilePager> pager(new ProductTilePager(db));
    pager->stage_ = Stage::Sold;
    return pager;
}

namespace {
// What the latest filtered pager has learnt: the matches among the rows it has examined so far. A search that
// narrows it (the same filters, a search text containing the earlier one) can only match among those rows, so it
// re-checks them instead of scanning the catalogue again; a keystroke that matches little or nothing was the
// slowest one. Valid only while the database has not changed since.
} // namespace

struct ProductTilePager::SearchTrail {
    QString search, salesCategory, category;
    std::vector<qint64> matched; // row ids, ascending
    qint64 examinedUpTo = 0;     // every row up to here has been examined
    bool examinedAll = false;    // every row has been examined
    bool tooMany = false;        // more matches than are worth re-checking one by one
    sqlite3* db = nullptr;
    sqlite3_int64 changes = -1;
    qint64 dataVersion = -1;
};

namespace {
using SearchTrail = ProductTilePager::SearchTrail;

// Re-checking a row costs about what scanning 20 costs; past this many the scan is as quick.
constexpr size_t maxRecheckedRows = 3000;

std::shared_ptr<SearchTrail>& latestTrail() {
    static std::shared_ptr<SearchTrail> trail;
    return trail;
}

// What tells whether the catalogue may have changed: this connection's count of changed rows (deletes of a whole
// table included) and the data version, which moves when another connection commits.
void stampNow(AppDatabase& db, SearchTrail& trail) {
    trail.db = SqliteStatement::connection(db);
    trail.changes = trail.db ? sqlite3_total_changes64(trail.db) : -1;
    trail.dataVersion = -1;
    if (trail.db) {
        SqliteStatement version(SqliteStatement::Keep{}, db, QStringLiteral("PRAGMA data_version"), {},
                                QStringLiteral("reading the data version"));
        if (version.next())
            trail.dataVersion = version.integer(0);
    }
}

bool stillCurrent(AppDatabase& db, const SearchTrail& trail) {
    SearchTrail now;
    stampNow(db, now);
    return now.db && now.db == trail.db && now.changes == trail.changes && now.dataVersion == trail.dataVersion;
}
} // namespace

std::shared_ptr<ProductTilePager> ProductTilePager::filtered(AppDatabase& db, const QString& search,
                                                             const QString& salesCategory, const QString& category) {
    std::shared_ptr<ProductTilePager> pager(new ProductTilePager(db));
    pager->filtered_ = true;
    std::tie(pager->where_, pager->args_) = filterCondition(search, salesCategory, category, &db);

    auto trail = std::make_shared<SearchTrail>();
    trail->search = search;
    trail->salesCategory = salesCategory;
    trail->category = category;
    const std::shared_ptr<SearchTrail>& earlier = latestTrail();
    // A text containing the earlier text matches only what the earlier matched (LIKE patterns narrow the same way).
    if (earlier && !earlier->tooMany && earlier->salesCategory == salesCategory && earlier->category == category &&
        search.contains(earlier->search) && stillCurrent(db, *earlier)) {
        pager->recheck_ = earlier->matched;
        pager->lastRow_ = earlier->examinedAll ? std::numeric_limits<qint64>::max() : earlier->examinedUpTo;
    }
    stampNow(db, *trail);
    pager->trail_ = trail;
    latestTrail() = std::move(trail);
    return pager;
}

void ProductTilePager::noteMatch(qint64 row) {
    if (!trail_ || trail_->tooMany)
        return;
    if (trail_->matched.size() >= maxRecheckedRows) {
        trail_->tooMany = true;
        trail_->matched = {};
        return;
    }
    trail_->matched.push_back(row);
}

void ProductTilePager::noteExamined(qint64 upTo, bool all) {
    if (!trail_)
        return;
    trail_->examinedUpTo = upTo;
    trail_->examinedAll = all;
    // Reading changes nothing, but a page read later than the search was made must still describe the same data.
    if (!stillCurrent(db_, *trail_))
        trail_->tooMany = true;
}

QList<ProductTile> ProductTilePager::next(int count) {
    QList<ProductTile> tiles;
    if (count <= 0)
        return tiles;
    tiles.reserve(count);
    if (stage_ == Stage::Sold) {
        // Best sellers by figure, equal figures in catalogue order: as getAllProductTiles ranks them.
        QString sql = QStringLiteral("SELECT ") + kTileColumns + QStringLiteral(", p.rowid, ps.total_quantity_sold ") +
                      kBestSellers;
        QVariantList args;
        if (soldStarted_) {
            sql += QStringLiteral(" AND (ps.total_quantity_sold < ? OR (ps.total_quantity_sold = ? AND p.rowid > ?))");
            args << lastSold_ << lastSold_ << lastRow_;
        }
        sql += kBestSellersOrder + QStringLiteral(" LIMIT ?");
        args << count;
        SqliteStatement rows(db_, sql, args, QStringLiteral("reading product tiles"));
        while (rows.next()) {
            tiles.append(readTile(rows));
            lastRow_ = rows.integer(7);
            lastSold_ = rows.real(8);
            soldStarted_ = true;
        }
        if (tiles.size() == count)
            return tiles;
        stage_ = Stage::Rest;
        lastRow_ = 0;
    }
    if (stage_ == Stage::Rest && nextRecheck_ < recheck_.size()) {
        // The earlier search's matches, one by one, in catalogue order.
        QString sql =
            QStringLiteral("SELECT ") + kTileColumns + QStringLiteral(", p.rowid FROM Products p WHERE p.rowid = ?");
        if (!where_.isEmpty())
            sql += QStringLiteral(" AND ") + where_;
        QVariantList args{qint64(0)};
        args += args_;
        SqliteStatement rows(db_, sql, args, QStringLiteral("reading product tiles"));
        while (tiles.size() < count && nextRecheck_ < recheck_.size()) {
            const qint64 row = recheck_[nextRecheck_++];
            rows.restartWith(1, row);
            if (rows.next()) {
                tiles.append(readTile(rows));
                noteMatch(row);
            }
        }
        if (nextRecheck_ < recheck_.size()) {
            noteExamined(recheck_[nextRecheck_ - 1], false);
            return tiles;
        }
        // Past the earlier search's rows the catalogue was not examined yet (unless it all was).
        recheck_ = {};
        if (lastRow_ == std::numeric_limits<qint64>::max()) {
            noteExamined(lastRow_, true);
            stage_ = Stage::Done;
            return tiles;
        }
        noteExamined(lastRow_, false);
        if (tiles.size() == count)
            return tiles;
    }
    if (stage_ == Stage::Rest) {
        QString sql =
            QStringLiteral("SELECT ") + kTileColumns + QStringLiteral(", p.rowid FROM Products p WHERE p.rowid > ?");
        QVariantList args{lastRow_};
        if (filtered_) {
            if (!where_.isEmpty())
                sql += QStringLiteral(" AND ") + where_;
            args += args_;
        } else {
            sql +=
                QStringLiteral(" AND NOT EXISTS (SELECT 1 FROM ProductSales ps WHERE ps.product_code = p.p_code AND ") +
                kIsSold + QStringLiteral(")");
        }
        sql += QStringLiteral(" ORDER BY p.rowid LIMIT ?");
        const int wanted = count - int(tiles.size());
        args << wanted;
        SqliteStatement rows(db_, sql, args, QStringLiteral("reading product tiles"));
        int read = 0;
        while (rows.next()) {
            tiles.append(readTile(rows));
            lastRow_ = rows.integer(7);
            noteMatch(lastRow_);
            ++read;
        }
        if (read < wanted)
            stage_ = Stage::Done;
        noteExamined(lastRow_, stage_ == Stage::Done);
    }
    return tiles;
}
