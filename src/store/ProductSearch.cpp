#include "store/ProductSearch.h"

#include "common/Log.h"
#include "store/AppDatabase.h"
#include "store/DatabaseError.h"
#include "store/SqliteStatement.h"

#include <QSqlError>
#include <QSqlQuery>
#include <cstring>
#include <limits>
#include <set>
#include <sqlite3.h>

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

namespace ProductSearch {

Condition filterCondition(const QString& search, const QString& salesCategory, const QString& category,
                          AppDatabase* quick) {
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

namespace {

// What a product contributes to the index: its name and description folded as lower() folds them (the ASCII
// letters, as LIKE compares them), a mark between the two so that no trigram spans both, and two end marks so
// that every character of the text starts a trigram. new.* or old.* of the triggers.
QString indexedText(const char* row) {
    return QStringLiteral("lower(coalesce(%1.p_name, '') || char(1) || coalesce(%1.p_desc, '') || char(1, 1))")
        .arg(QLatin1String(row));
}

void run(QSqlDatabase& db, const QString& sql) {
    QSqlQuery q(db);
    if (!q.exec(sql))
        throw DatabaseError(q.lastError().text());
}

bool exists(QSqlDatabase& db, const QString& type, const QString& name) {
    QSqlQuery q(db);
    q.prepare(QStringLiteral("SELECT 1 FROM sqlite_master WHERE type = ? AND name = ?"));
    q.addBindValue(type);
    q.addBindValue(name);
    if (!q.exec())
        throw DatabaseError(q.lastError().text());
    return q.next();
}

// The trigrams (three characters) of an index term are compared as UTF-8 bytes; this character sorts after any
// other, so [g, g + it) holds every term that starts with g.
const QString kLastCharacter = QString::fromUcs4(U"\U0010FFFF", 1);

// Ends the index query after this many trigrams of a long text: every product LIKE finds still matches, and
// LIKE sorts out the rest.
constexpr int maxTrigrams = 24;

QString quoted(const QString& term) {
    QString out = term;
    out.replace(QLatin1Char('"'), QStringLiteral("\"\""));
    return QLatin1Char('"') + out + QLatin1Char('"');
}

const QString kAdd = QStringLiteral("INSERT INTO ProductSearch(rowid, words) VALUES (%1.rowid, %2);");
const QString kRemove =
    QStringLiteral("INSERT INTO ProductSearch(ProductSearch, rowid, words) VALUES ('delete', %1.rowid, %2);");

QString insertTrigger() {
    return QStringLiteral("CREATE TRIGGER ProductSearch_insert AFTER INSERT ON Products BEGIN ") +
           kAdd.arg(QStringLiteral("new"), indexedText("new")) + QStringLiteral(" END");
}

QString deleteTrigger() {
    return QStringLiteral("CREATE TRIGGER ProductSearch_delete AFTER DELETE ON Products BEGIN ") +
           kRemove.arg(QStringLiteral("old"), indexedText("old")) + QStringLiteral(" END");
}

QString updateTrigger() {
    return QStringLiteral("CREATE TRIGGER ProductSearch_update AFTER UPDATE ON Products WHEN old.rowid IS NOT "
                          "new.rowid OR old.p_name IS NOT new.p_name OR old.p_desc IS NOT new.p_desc BEGIN ") +
           kRemove.arg(QStringLiteral("old"), indexedText("old")) +
           kAdd.arg(QStringLiteral("new"), indexedText("new")) + QStringLiteral(" END");
}

} // namespace

int deleteAllProducts(QSqlDatabase& db) {
    // Taking every product out of the index one by one cost as much as putting them in; the index is emptied at
    // once instead, and the delete trigger is out of the way meanwhile (which also lets SQLite empty the table at
    // once). The caller's transaction keeps all of it together.
    run(db, QStringLiteral("DROP TRIGGER ProductSearch_delete"));
    QSqlQuery remove(db);
    if (!remove.exec(QStringLiteral("DELETE FROM Products")))
        throw DatabaseError(remove.lastError().text());
    const int deleted = remove.numRowsAffected();
    run(db, QStringLiteral("INSERT INTO ProductSearch(ProductSearch) VALUES ('delete-all')"));
    run(db, deleteTrigger());
    return deleted;
}

namespace {
// FTS5's own settings, stored in the index, that a fill of many products changes for its one statement.
const QString kSetting = QStringLiteral("INSERT INTO ProductSearch(ProductSearch, rank) VALUES ('%1', %2)");

// Fills the index with the products above row id `after` in one statement. Meanwhile the index merges nothing as it
// goes (automerge 0) and keeps up to 8 MB of terms before writing a piece out (hashsize): 1,000,000 products
// entered the index in 9.8 s CPU with FTS5's defaults (automerge 4, hashsize 1 MB) and in 4.9 s so, and the merge
// into one piece after it took 2.9 s against 1.3 s (the system's SQLite, driven from a script). Both settings are kept
// in the index's own table, so they are set back to the defaults after the fill, in the same transaction: later writes
// (an update, a delete) merge as they always did.
void fillInBulk(QSqlDatabase& db, qint64 after) {
    run(db, kSetting.arg(QStringLiteral("automerge")).arg(0));
    run(db, kSetting.arg(QStringLiteral("hashsize")).arg(8 << 20));
    QSqlQuery fill(db);
    fill.prepare(QStringLiteral("INSERT INTO ProductSearch(rowid, words) SELECT p.rowid, ") + indexedText("p") +
                 QStringLiteral(" FROM Products p WHERE p.rowid > ?"));
    fill.addBindValue(after);
    if (!fill.exec())
        throw DatabaseError(fill.lastError().text());
    run(db, kSetting.arg(QStringLiteral("automerge")).arg(4));
    run(db, kSetting.arg(QStringLiteral("hashsize")).arg(1 << 20));
}
} // namespace

void fillIndex(QSqlDatabase& db) {
    run(db, QStringLiteral("INSERT INTO ProductSearch(ProductSearch) VALUES ('delete-all')"));
    fillInBulk(db, std::numeric_limits<qint64>::min());
    compactIndex(db);
}

void insertInBulk(QSqlDatabase& db, const std::function<void()>& insertRows) {
    // New rows get row ids above the largest one (SQLite picks another only once the largest possible is taken):
    // the rows above it are the new ones.
    QSqlQuery last(db);
    if (!last.exec(QStringLiteral("SELECT coalesce(max(rowid), 0) FROM Products")) || !last.next())
        throw DatabaseError(last.lastError().text());
    const qint64 before = last.value(0).toLongLong();
    last.finish();
    if (before > std::numeric_limits<qint64>::max() / 2) {
        insertRows();
        return;
    }
    run(db, QStringLiteral("DROP TRIGGER ProductSearch_insert"));
    insertRows();
    fillInBulk(db, before);
    run(db, insertTrigger());
}

void createIndex(QSqlDatabase& db) {
    // The category filters look their values up by these.
    for (const char* sql :
         {"CREATE INDEX IF NOT EXISTS idx_products_category ON Products (p_Category)",
          "CREATE INDEX IF NOT EXISTS idx_products_salescategory ON Products (p_salescategoryName)",
          // A category and a sales category together: their pairs of values, and each pair's rows in row order.
          "CREATE INDEX IF NOT EXISTS idx_products_category_salescategory ON Products (p_Category, "
          "p_salescategoryName)"}) {
        QSqlQuery q(db);
        if (!q.exec(QString::fromUtf8(sql)))
            diagnostic(QStringLiteral("Index not created: ") + q.lastError().text());
    }
    if (exists(db, QStringLiteral("table"), QStringLiteral("ProductSearch")))
        return;
    // Contentless (the text stays in Products only) and without positions: the index only proposes candidates.
    QSqlQuery create(db);
    if (!create.exec(QStringLiteral("CREATE VIRTUAL TABLE ProductSearch USING fts5(words, content='', "
                                    "detail=none, tokenize='trigram case_sensitive 1')"))) {
        diagnostic(QStringLiteral("Search index not created (searches examine every product): ") +
                   create.lastError().text());
        return;
    }
    for (const QString& trigger : {insertTrigger(), deleteTrigger(), updateTrigger()})
        run(db, trigger);
    // A file from before the index: its products enter it once.
    run(db, QStringLiteral("INSERT INTO ProductSearch(rowid, words) SELECT p.rowid, ") + indexedText("p") +
                QStringLiteral(" FROM Products p"));
}

void compactIndex(QSqlDatabase& db) {
    run(db, QStringLiteral("INSERT INTO ProductSearch(ProductSearch) VALUES ('optimize')"));
}

bool hasIndex(AppDatabase& db) {
    SqliteStatement found(SqliteStatement::Keep{}, db,
                          QStringLiteral("SELECT 1 FROM sqlite_master WHERE type = 'table' AND name = 'ProductSearch'"),
                          {}, QStringLiteral("looking for the search index"));
    return found.next();
}

std::optional<IndexQuery> indexQuery(AppDatabase& db, const QString& search) {
    QString folded;
    {
        SqliteStatement fold(SqliteStatement::Keep{}, db, QStringLiteral("SELECT lower(?)"), {search},
                             QStringLiteral("folding the search text"));
        if (fold.next())
            folded = fold.text(0);
    }
    // The literal pieces between LIKE's wildcards, as characters (code points).
    QList<QList<char32_t>> pieces{{}};
    for (const char32_t c : folded.toUcs4()) {
        if (c == U'%' || c == U'_')
            pieces.append(QList<char32_t>());
        else
            pieces.last().append(c);
    }
    auto text = [](const QList<char32_t>& chars, qsizetype from, qsizetype n) {
        return QString::fromUcs4(chars.constData() + from, n);
    };
    QStringList trigrams;
    const QList<char32_t>* shortest = nullptr; // the longest piece of one or two characters
    for (const auto& piece : pieces) {
        if (piece.size() >= 3) {
            for (qsizetype i = 0; i + 3 <= piece.size() && trigrams.size() < maxTrigrams; ++i) {
                const QString trigram = quoted(text(piece, i, 3));
                if (!trigrams.contains(trigram))
                    trigrams << trigram;
            }
        } else if (!piece.isEmpty() && (!shortest || piece.size() > shortest->size())) {
            shortest = &piece;
        }
    }
    if (!trigrams.isEmpty())
        return IndexQuery{trigrams.join(QStringLiteral(" AND ")), {}};
    if (!shortest)
        return std::nullopt;
    return IndexQuery{{}, text(*shortest, 0, shortest->size())};
}

QString shortMatchExpression(AppDatabase& db, const QString& start) {
    // Every place one or two characters occur starts a trigram of the index (the end marks see to the end of a
    // text), so the products holding any trigram that starts with them are the candidates.
    {
        SqliteStatement vocabulary(SqliteStatement::Keep{}, db,
                                   QStringLiteral("CREATE VIRTUAL TABLE IF NOT EXISTS temp.ProductSearchTerms "
                                                  "USING fts5vocab(main, ProductSearch, 'row')"),
                                   {}, QStringLiteral("opening the search terms"));
        vocabulary.next();
    }
    SqliteStatement terms(SqliteStatement::Keep{}, db,
                          QStringLiteral("SELECT term FROM temp.ProductSearchTerms WHERE term >= ? AND term < ?"),
                          QVariantList{start, QString(start + kLastCharacter)},
                          QStringLiteral("reading the search terms"));
    QStringList any;
    while (terms.next())
        any << quoted(terms.text(0));
    // No term: nothing can match; a term no product holds says so to the index.
    return any.isEmpty() ? quoted(QStringLiteral("\x02\x02\x02")) : any.join(QStringLiteral(" OR "));
}

namespace {
// Walks the distinct values of column in order, within one category when given (through the index on both
// columns), and collects those that contain text under the LIKE rule. Each step finds the next value through the
// index (a skip over its equal entries), so a catalogue of a million products with a few hundred categories costs a
// few hundred look-ups. False when more than maxValues match, or after maxSteps steps.
bool collectMatching(AppDatabase& db, const QString& column, const QString& text, const std::optional<QString>& within,
                     int maxValues, int maxSteps, int& steps, QStringList& values) {
    const QString pattern = QStringLiteral("%") + text + QStringLiteral("%");
    const QString category = within ? QStringLiteral("p_Category = ? AND ") : QString();
    const QString first =
        QStringLiteral("SELECT %1, %1 LIKE ? FROM Products WHERE %2%1 IS NOT NULL ORDER BY %1 LIMIT 1")
            .arg(column, category);
    const QString after =
        QStringLiteral("SELECT %1, %1 LIKE ? FROM Products WHERE %2%1 > ? ORDER BY %1 LIMIT 1").arg(column, category);
    QVariant last;
    for (bool started = false;; started = true) {
        if (++steps > maxSteps)
            return false;
        QVariantList args{pattern};
        if (within)
            args << *within;
        if (started)
            args << last;
        SqliteStatement step(SqliteStatement::Keep{}, db, started ? after : first, args,
                             QStringLiteral("reading the categories"));
        if (!step.next())
            return true;
        last = step.value(0);
        if (step.integer(1)) {
            if (values.size() >= maxValues)
                return false;
            values << step.text(0);
        }
    }
}
} // namespace

std::optional<QStringList> matchingValues(AppDatabase& db, const QString& column, const QString& text, int maxValues) {
    QStringList values;
    int steps = 0;
    if (!collectMatching(db, column, text, std::nullopt, maxValues, std::numeric_limits<int>::max(), steps, values))
        return std::nullopt;
    return values;
}

std::optional<QList<QStringList>> matchingPairs(AppDatabase& db, const QString& category, const QString& salesCategory,
                                                int maxPairs) {
    const auto categories = matchingValues(db, QStringLiteral("p_Category"), category, maxPairs);
    if (!categories)
        return std::nullopt;
    // A category with very many sales category values costs a look-up each: past maxSteps in all, the filter
    // reads rows instead.
    const int maxSteps = 16 * maxPairs;
    int steps = 0;
    QList<QStringList> pairs;
    for (const QString& value : *categories) {
        QStringList salesCategories;
        if (!collectMatching(db, QStringLiteral("p_salescategoryName"), salesCategory, value,
                             maxPairs - int(pairs.size()), maxSteps, steps, salesCategories))
            return std::nullopt;
        for (const QString& sales : salesCategories)
            pairs.append({value, sales});
    }
    return pairs;
}

} // namespace ProductSearch
