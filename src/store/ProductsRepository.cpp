#include "store/ProductsRepository.h"

#include "store/SqliteStatement.h"

#include <QHash>
#include <QSqlError>
#include <QSqlQuery>
#include <algorithm>
#include <limits>
#include <optional>
#include <sqlite3.h>
#include <vector>

ProductsRepository::ProductsRepository() : BaseRepository(QStringLiteral("Products")) {}

namespace {
const QString kAllProducts = QStringLiteral("SELECT p.*, ps.total_quantity_sold FROM Products p "
                                            "LEFT JOIN ProductSales ps ON p.p_code = ps.product_code "
                                            "ORDER BY ps.total_quantity_sold DESC NULLS LAST");

template <class T> void rankBySales(QList<T>& items);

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
// Reads every result row of rows as a record; the columns are located once per statement. A row whose values all
// have their usual types (texts in text columns, numbers or NULL in number columns) is read straight into the
// record: a QVariant per value made the read of the whole catalogue half again as slow as the query. Any other
// row is read through ProductRowReader, so both give the same record (and the same MappingError).
QList<ProductModel> readModels(SqliteStatement& rows, qsizetype expected = 0) {
    enum Kind { Text, OptText, Number, Integer };
    static const struct {
        const char* name;
        Kind kind;
    } fields[] = {{"p_code", Text},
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
    constexpr int fieldCount = int(std::size(fields));
    static const QDateTime epoch(QDate(1970, 1, 1), QTime(0, 0));

    QList<ProductModel> out;
    out.reserve(expected);
    std::optional<ProductRowReader> reader;
    int column[fieldCount];
    bool direct = false;
    QVariantList values;
    // Categories, colours, locations and option names repeat across the catalogue: equal texts of such a column
    // share one string. A column that shows more than a few dozen different texts is taken as unique and read
    // plainly from then on.
    struct SharedTexts {
        std::vector<std::pair<QByteArray, QString>> seen;
        bool unique = false;
    };
    SharedTexts shared[fieldCount];
    auto textOf = [&rows, &shared](int field, int col) {
        SharedTexts& texts = shared[field];
        const QByteArrayView utf8 = rows.bytes(col);
        if (texts.unique)
            return QString::fromUtf8(utf8);
        for (const auto& [key, text] : texts.seen)
            if (key == utf8)
                return text;
        QString text = QString::fromUtf8(utf8);
        if (texts.seen.size() < 48)
            texts.seen.emplace_back(utf8.toByteArray(), text);
        else
            texts.unique = true;
        return text;
    };
    while (rows.next()) {
        if (!reader) {
            const QStringList names = rows.columnNames();
            reader.emplace(names);
            // Straight reading needs every field's column and no "lastupdated" (a Products row has none).
            direct =
                SqliteStatement::directReads() && !names.contains(QStringLiteral("lastupdated"), Qt::CaseInsensitive);
            for (int f = 0; f < fieldCount; ++f) {
                column[f] = -1;
                for (int i = 0; i < names.size() && column[f] < 0; ++i)
                    if (names[i].compare(QLatin1String(fields[f].name), Qt::CaseInsensitive) == 0)
                        column[f] = i;
                direct = direct && column[f] >= 0;
            }
        }
        bool usual = direct;
        for (int f = 0; f < fieldCount && usual; ++f) {
            const int type = rows.type(column[f]);
            switch (fields[f].kind) {
            case Text:
            case OptText:
                usual = type == SqliteStatement::TextType || type == SqliteStatement::NullType;
                break;
            case Number:
                usual = type != SqliteStatement::TextType && type != SqliteStatement::BlobType;
                break;
            case Integer:
                usual = type == SqliteStatement::IntegerType || type == SqliteStatement::NullType;
                break;
            }
        }
        if (!usual) {
            const int n = rows.columnCount();
            values.resize(n);
            for (int i = 0; i < n; ++i)
                values[i] = rows.value(i);
            out.append(reader->read(values));
            continue;
        }
        ProductModel& p = out.emplace_back();
        auto text = [&](int f) {
            return rows.type(column[f]) == SqliteStatement::NullType ? QStringLiteral("") : textOf(f, column[f]);
        };
        p.p_code = text(0);
        p.p_barcode = text(1);
        p.p_name = text(2);
        if (rows.type(column[3]) != SqliteStatement::NullType)
            p.p_desc = textOf(3, column[3]);
        p.p_price = rows.real(column[4]);
        p.p_Category = text(5);
        p.p_Quantity = rows.real(column[6]);
        p.p_Taxamount = rows.real(column[7]);
        p.p_Locationcode = text(8);
        p.p_Discount = rows.real(column[9]);
        p.p_quantity_breakup = rows.real(column[10]);
        p.p_category_color = text(11);
        p.p_category_TEXT_color = text(12);
        p.p_serialnumberscount = int(rows.integer(column[13]));
        p.p_controlled = int(rows.integer(column[14]));
        p.p_serialised = int(rows.integer(column[15]));
        p.p_salescategoryName = text(16);
        p.p_salesoptionName = text(17);
        p.lastUpdated = epoch;
    }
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
    // The order of getAllProducts, ranked as the grid ranks its tiles.
    const qsizetype count = getAllProductsCount();
    SqliteStatement rows(QStringLiteral("SELECT * FROM Products"), {}, QStringLiteral("reading products"));
    QList<ProductModel> products = readModels(rows, count);
    rankBySales(products);
    return products;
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

bool containsFolded(const unsigned char* text, int textBytes, const QByteArray& folded) {
    const int n = int(folded.size());
    if (n == 0)
        return true;
    const auto* term = reinterpret_cast<const unsigned char*>(folded.constData());
    const unsigned char lower = term[0];
    const unsigned char upper = lower >= 'a' && lower <= 'z' ? static_cast<unsigned char>(lower - ('a' - 'A')) : lower;
    for (int i = 0, last = textBytes - n; i <= last; ++i) {
        if (text[i] != lower && text[i] != upper)
            continue;
        int j = 1;
        while (j < n && foldAscii(text[i + j]) == term[j])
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

// The connection search_contains is registered on; SQLite forgets the function (and calls the destructor below)
// when that connection closes.
sqlite3* searchFunctionConnection = nullptr;

bool registerSearchFunction() {
    sqlite3* db = SqliteStatement::connection();
    if (!db)
        return false;
    if (db == searchFunctionConnection)
        return true;
    const int rc = sqlite3_create_function_v2(
        db, "search_contains", -1, SQLITE_UTF8 | SQLITE_DETERMINISTIC | SQLITE_INNOCUOUS, &searchFunctionConnection,
        searchContains, nullptr, nullptr, [](void* registeredOn) { *static_cast<sqlite3**>(registeredOn) = nullptr; });
    if (rc != SQLITE_OK)
        return false;
    searchFunctionConnection = db;
    return true;
}

// Longer texts go to LIKE alone, which refuses patterns over its limit as it always did.
constexpr qsizetype maxQuickSearchLength = 1000;
} // namespace

// The WHERE text and arguments of findWithFilters. With quick, a search without LIKE wildcards ("%", "_") is
// first tested by search_contains (the caller registers it on the connection).
static QPair<QString, QVariantList> filterCondition(const QString& search, const QString& salesCategory,
                                                    const QString& category, bool quick = false) {
    QStringList conditions;
    QVariantList args;
    if (!search.isEmpty()) {
        const QString pattern = QStringLiteral("%") + search + QStringLiteral("%");
        if (quick && search.size() <= maxQuickSearchLength && !search.contains(QLatin1Char('%')) &&
            !search.contains(QLatin1Char('_')) && registerSearchFunction()) {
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

const QString& ProductsRepository::barcodeQuery() {
    return kByBarcode;
}

QList<QVariantMap> ProductsRepository::findbyProductBarCode(const QString& barcode) {
    SqliteStatement rows(SqliteStatement::Keep{}, kByBarcode, {barcode}, QStringLiteral("looking up a barcode"));
    return readMaps(rows);
}

QList<ProductModel> ProductsRepository::findModelsByBarCode(const QString& barcode) {
    SqliteStatement rows(SqliteStatement::Keep{}, kByBarcode, {barcode}, QStringLiteral("looking up a barcode"));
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

// Reads the tile columns of each result row as it comes, straight from SQLite: the grid reads the whole
// catalogue, and a QVariant per value made that read most of the screen's load time. Category colours repeat
// across the catalogue, so equal colour texts share one string.
QList<ProductTile> readTiles(const QString& sql, const QVariantList& args, qsizetype expectedRows = 0) {
    SqliteStatement rows(sql, args, QStringLiteral("reading product tiles"));
    std::vector<std::pair<QByteArray, QString>> colours;
    auto shared = [&colours, &rows](int column) {
        const QByteArrayView utf8 = rows.bytes(column);
        for (const auto& [key, text] : colours)
            if (key == utf8)
                return text;
        QString text = utf8.isNull() ? QString() : QString::fromUtf8(utf8);
        // A catalogue with a colour per product would only grow the list; share the common ones.
        if (colours.size() < 64)
            colours.emplace_back(utf8.toByteArray(), text);
        return text;
    };
    QList<ProductTile> tiles;
    // Growing a list of 100,000 tiles step by step copies it and faults fresh pages in each time.
    tiles.reserve(expectedRows);
    while (rows.next()) {
        ProductTile tile;
        tile.p_code = rows.text(0);
        tile.p_name = rows.text(1);
        tile.p_price = rows.real(2);
        tile.p_Quantity = rows.real(3);
        tile.p_category_color = shared(4);
        tile.p_category_TEXT_color = shared(5);
        tile.hasOptions = !rows.bytes(6).isEmpty();
        tiles.append(std::move(tile));
    }
    return tiles;
}
} // namespace

namespace {
// Puts the products with sales figures first, best sellers first, equal sellers and the never-sold in the order
// read (table order): the popularity order of the grid. The few sold products are ranked here rather than by
// sorting the whole catalogue in SQL: the sort of 100,000 joined rows was a third of the read.
template <class T> void rankBySales(QList<T>& items) {
    QHash<QString, double> sold;
    SqliteStatement rows(QStringLiteral("SELECT product_code, total_quantity_sold FROM ProductSales "
                                        "WHERE total_quantity_sold IS NOT NULL"),
                         {}, QStringLiteral("reading product sales"));
    while (rows.next())
        sold.insert(rows.text(0), rows.real(1));
    if (sold.isEmpty())
        return;

    std::vector<std::pair<double, qsizetype>> ranked;
    ranked.reserve(sold.size());
    for (qsizetype i = 0; i < items.size(); ++i)
        if (const auto it = sold.constFind(items[i].p_code); it != sold.cend())
            ranked.emplace_back(*it, i);
    std::stable_sort(ranked.begin(), ranked.end(), [](const auto& a, const auto& b) { return a.first > b.first; });

    // In place, so the catalogue is not copied: lift the sold items out, close up the others towards the end in
    // their order, and put the sold ones in front by rank.
    std::vector<bool> isSold(items.size(), false);
    std::vector<T> front;
    front.reserve(ranked.size());
    for (const auto& [quantity, index] : ranked) {
        front.push_back(std::move(items[index]));
        isSold[index] = true;
    }
    qsizetype write = items.size();
    for (qsizetype read = items.size(); read-- > 0;)
        if (!isSold[read])
            items[--write] = std::move(items[read]);
    for (qsizetype i = 0; i < qsizetype(front.size()); ++i)
        items[i] = std::move(front[i]);
}
} // namespace

QList<ProductTile> ProductsRepository::getAllProductTiles() {
    QList<ProductTile> tiles = readTiles(QStringLiteral("SELECT ") + kTileColumns + QStringLiteral(" FROM Products p"),
                                         {}, getAllProductsCount());
    rankBySales(tiles);
    return tiles;
}

QList<ProductTile> ProductsRepository::findTilesWithFilters(const QString& search, const QString& salesCategory,
                                                            const QString& category) {
    const auto [where, args] = filterCondition(search, salesCategory, category, true);
    QString sql = QStringLiteral("SELECT ") + kTileColumns + QStringLiteral(" FROM Products p");
    if (!where.isEmpty())
        sql += QStringLiteral(" WHERE ") + where;
    return readTiles(sql, args);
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

const QString kIsSold = QStringLiteral("ps.total_quantity_sold IS NOT NULL");
} // namespace

std::shared_ptr<ProductTilePager> ProductTilePager::allProducts() {
    std::shared_ptr<ProductTilePager> pager(new ProductTilePager);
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
void stampNow(SearchTrail& trail) {
    trail.db = SqliteStatement::connection();
    trail.changes = trail.db ? sqlite3_total_changes64(trail.db) : -1;
    trail.dataVersion = -1;
    if (trail.db) {
        SqliteStatement version(SqliteStatement::Keep{}, QStringLiteral("PRAGMA data_version"), {},
                                QStringLiteral("reading the data version"));
        if (version.next())
            trail.dataVersion = version.integer(0);
    }
}

bool stillCurrent(const SearchTrail& trail) {
    SearchTrail now;
    stampNow(now);
    return now.db && now.db == trail.db && now.changes == trail.changes && now.dataVersion == trail.dataVersion;
}
} // namespace

std::shared_ptr<ProductTilePager> ProductTilePager::filtered(const QString& search, const QString& salesCategory,
                                                             const QString& category) {
    std::shared_ptr<ProductTilePager> pager(new ProductTilePager);
    pager->filtered_ = true;
    std::tie(pager->where_, pager->args_) = filterCondition(search, salesCategory, category, true);

    auto trail = std::make_shared<SearchTrail>();
    trail->search = search;
    trail->salesCategory = salesCategory;
    trail->category = category;
    const std::shared_ptr<SearchTrail>& earlier = latestTrail();
    // A text containing the earlier text matches only what the earlier matched (LIKE patterns narrow the same way).
    if (earlier && !earlier->tooMany && earlier->salesCategory == salesCategory && earlier->category == category &&
        search.contains(earlier->search) && stillCurrent(*earlier)) {
        pager->recheck_ = earlier->matched;
        pager->lastRow_ = earlier->examinedAll ? std::numeric_limits<qint64>::max() : earlier->examinedUpTo;
    }
    stampNow(*trail);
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
    if (!stillCurrent(*trail_))
        trail_->tooMany = true;
}

QList<ProductTile> ProductTilePager::next(int count) {
    QList<ProductTile> tiles;
    if (count <= 0)
        return tiles;
    tiles.reserve(count);
    if (stage_ == Stage::Sold) {
        // Best sellers by figure, equal figures in catalogue order: as getAllProductTiles ranks them.
        QString sql = QStringLiteral("SELECT ") + kTileColumns +
                      QStringLiteral(", p.rowid, ps.total_quantity_sold FROM ProductSales ps "
                                     "JOIN Products p ON p.p_code = ps.product_code WHERE ") +
                      kIsSold;
        QVariantList args;
        if (soldStarted_) {
            sql += QStringLiteral(" AND (ps.total_quantity_sold < ? OR (ps.total_quantity_sold = ? AND p.rowid > ?))");
            args << lastSold_ << lastSold_ << lastRow_;
        }
        sql += QStringLiteral(" ORDER BY ps.total_quantity_sold DESC, p.rowid LIMIT ?");
        args << count;
        SqliteStatement rows(sql, args, QStringLiteral("reading product tiles"));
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
        SqliteStatement rows(sql, args, QStringLiteral("reading product tiles"));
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
        SqliteStatement rows(sql, args, QStringLiteral("reading product tiles"));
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
