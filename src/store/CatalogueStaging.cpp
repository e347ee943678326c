#include "store/CatalogueStaging.h"

#include "common/Log.h"
#include "store/AppDatabase.h"
#include "store/BaseRepository.h"
#include "store/DatabaseError.h"
#include "store/PageCacheLimit.h"
#include "store/ProductSearch.h"
#include "store/SqliteStatement.h"
#include "store/TableIndexes.h"

#include <QRegularExpression>
#include <QSqlError>
#include <QSqlQuery>
#include <set>
#include <sqlite3.h>

namespace {

std::set<AppDatabase*>& stagingDatabases() {
    static std::set<AppDatabase*> open;
    return open;
}

void run(QSqlDatabase& db, const QString& sql) {
    QSqlQuery q(db);
    if (!q.exec(sql))
        throw DatabaseError(q.lastError().text());
}

QStringList column(QSqlDatabase& db, const QString& sql, const QString& arg) {
    QSqlQuery q(db);
    q.prepare(sql);
    q.addBindValue(arg);
    if (!q.exec())
        throw DatabaseError(q.lastError().text());
    QStringList out;
    while (q.next())
        out << q.value(0).toString();
    return out;
}

// A catalogue table and the new one that fills beside it.
struct Staged {
    const char* table;
    const char* incoming;
};
const Staged kStaged[] = {{"Products", "IncomingProducts"}, {"DiscountMatrix", "IncomingDiscountMatrix"}};

// The new table has the columns of the one it stands in for, as the file declares them (whatever layout the file
// has), and none of its indexes.
void createIncoming(QSqlDatabase& db, const Staged& s) {
    const QString table = QString::fromLatin1(s.table);
    const QString incoming = QString::fromLatin1(s.incoming);
    const QStringList declared =
        column(db, QStringLiteral("SELECT sql FROM main.sqlite_master WHERE type = 'table' AND name = ?"), table);
    if (declared.isEmpty())
        throw DatabaseError(QStringLiteral("no table ") + table);
    const QRegularExpression name(QStringLiteral("^CREATE\\s+TABLE\\s+(\"%1\"|`%1`|\\[%1\\]|%1)(?=[\\s(])").arg(table),
                                  QRegularExpression::CaseInsensitiveOption);
    QString create = declared.first();
    if (create.contains(name))
        create.replace(name, QStringLiteral("CREATE TABLE main.") + incoming);
    else
        create = QStringLiteral("CREATE TABLE main.%1 AS SELECT * FROM main.%2 LIMIT 0").arg(incoming, table);
    run(db, create);
}

void dropIncoming(QSqlDatabase& db) {
    for (const Staged& s : kStaged)
        run(db, QStringLiteral("DROP TABLE IF EXISTS main.") + QLatin1String(s.incoming));
}

// Puts the filled new table in place of table: the old one goes with its indexes and triggers, the new one takes
// its name, then the old one's indexes are built on the new rows in one pass each (cheaper than keeping them up to
// date row by row while the pages came in), fill() runs, and the triggers come back last, so that none of them
// runs for the rows already in.
void swapIn(AppDatabase& database, const Staged& s, const std::function<void()>& fill) {
    QSqlDatabase db = database.db();
    const QString table = QString::fromLatin1(s.table);
    const QStringList indexes = TableIndexes::statements(database, table, "index");
    const QStringList triggers = TableIndexes::statements(database, table, "trigger");
    run(db, QStringLiteral("DROP TABLE main.") + table);
    run(db, QStringLiteral("ALTER TABLE main.%1 RENAME TO %2").arg(QLatin1String(s.incoming), table));
    TableIndexes::makeAgain(database, indexes);
    if (fill)
        fill();
    for (const QString& sql : triggers)
        run(db, sql);
}

} // namespace

CatalogueStaging::CatalogueStaging(AppDatabase& db) : db_(db) {
    if (stagingDatabases().count(&db))
        throw DatabaseError(QStringLiteral("a catalogue download is already running"));
    BaseRepository(db_, QStringLiteral("Products")).transaction([&] {
        QSqlDatabase conn = db_.db();
        dropIncoming(conn);
        for (const Staged& s : kStaged)
            createIncoming(conn, s);
    });
    stagingDatabases().insert(&db);
}

CatalogueStaging::~CatalogueStaging() {
    stagingDatabases().erase(&db_);
    try {
        if (db_.isOpen()) {
            QSqlDatabase conn = db_.db();
            dropIncoming(conn);
        }
    } catch (const std::exception& e) {
        diagnostic(QStringLiteral("Staged catalogue not dropped: ") + QString::fromUtf8(e.what()));
    }
    // Writing a catalogue leaves the page cache full of pages that selling does not read again (the staged rows,
    // the search index's pieces before their merge): at 100,000 products 31 MB where the whole file is 25 MB. Its
    // clean pages are given back; selling reads in what it uses.
    if (sqlite3* connection = db_.isOpen() ? SqliteStatement::connection(db_) : nullptr)
        sqlite3_db_release_memory(connection);
}

void CatalogueStaging::add(const QList<ProductModel>& products, const QList<DiscountMatrixModel>& tiers) {
    QList<Row> productRows;
    productRows.reserve(products.size());
    for (const ProductModel& p : products)
        productRows.append(p.toMap());
    QList<Row> tierRows;
    tierRows.reserve(tiers.size());
    for (const DiscountMatrixModel& t : tiers)
        tierRows.append(t.toMap());
    // The staged rows are worth nothing after a stop of the process (the next download starts over), so a page's
    // commit does not wait for the disk; the replacement does. The pages written are not read again until the
    // swap: a small cache holds the download's memory the same whatever the catalogue's size (the whole 32 MB filled
    // only above about 100,000 products, so the peak grew with the catalogue up to there).
    NormalDurability staged(db_);
    PageCacheLimit limit(db_, PageCacheLimit::catalogueWriteKiB);
    BaseRepository repository(db_, QString::fromLatin1(kStaged[0].incoming));
    repository.transaction([&] {
        repository.batchInsert(QString::fromLatin1(kStaged[0].incoming), productRows);
        repository.batchInsert(QString::fromLatin1(kStaged[1].incoming), tierRows);
    });
    products_ += int(products.size());
    tiers_ += int(tiers.size());
}

void CatalogueStaging::replaceCatalogue() {
    PageCacheLimit limit(db_, PageCacheLimit::catalogueWriteKiB);
    BaseRepository(db_, QStringLiteral("Products")).transaction([&] {
        const bool searchIndex = ProductSearch::hasIndex(db_);
        swapIn(db_, kStaged[0], [&] {
            if (searchIndex) {
                QSqlDatabase conn = db_.db();
                ProductSearch::fillIndex(conn);
            }
        });
        swapIn(db_, kStaged[1], {});
    });
}
