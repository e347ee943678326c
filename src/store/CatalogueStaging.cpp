#include "store/CatalogueStaging.h"

#include "common/Log.h"
#include "store/AppDatabase.h"
#include "store/BaseRepository.h"
#include "store/DatabaseError.h"
#include "store/DiscountMatrixRepository.h"
#include "store/ProductsRepository.h"

#include <QSqlError>
#include <QSqlQuery>
#include <set>

namespace {

std::set<AppDatabase*>& stagingDatabases() {
    static std::set<AppDatabase*> open;
    return open;
}

void run(AppDatabase& db, const QString& sql) {
    QSqlQuery q(db.db());
    if (!q.exec(sql))
        throw DatabaseError(q.lastError().text());
}

// The staged tables have the columns of the tables they stand in for, whatever layout the file has.
const char* const kCreate[] = {
    "CREATE TEMP TABLE StagedProducts AS SELECT * FROM main.Products LIMIT 0",
    "CREATE TEMP TABLE StagedDiscountMatrix AS SELECT * FROM main.DiscountMatrix LIMIT 0",
};

void dropStaged(AppDatabase& db) {
    run(db, QStringLiteral("DROP TABLE IF EXISTS temp.StagedProducts"));
    run(db, QStringLiteral("DROP TABLE IF EXISTS temp.StagedDiscountMatrix"));
}

} // namespace

CatalogueStaging::CatalogueStaging(AppDatabase& db) : db_(db) {
    if (stagingDatabases().count(&db))
        throw DatabaseError(QStringLiteral("a catalogue download is already running"));
    dropStaged(db);
    for (const char* sql : kCreate)
        run(db, QString::fromLatin1(sql));
    stagingDatabases().insert(&db);
}

CatalogueStaging::~CatalogueStaging() {
    stagingDatabases().erase(&db_);
    try {
        if (db_.isOpen())
            dropStaged(db_);
    } catch (const std::exception& e) {
        diagnostic(QStringLiteral("Staged catalogue not dropped: ") + QString::fromUtf8(e.what()));
    }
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
    // Only temporary tables change: the commit writes nothing to the database file.
    BaseRepository staged(db_, QStringLiteral("StagedProducts"));
    staged.transaction([&] {
        staged.batchInsert(QStringLiteral("StagedProducts"), productRows);
        staged.batchInsert(QStringLiteral("StagedDiscountMatrix"), tierRows);
    });
    products_ += int(products.size());
    tiers_ += int(tiers.size());
}

void CatalogueStaging::replaceCatalogue() {
    BaseRepository(db_, QStringLiteral("Products")).transaction([&] {
        ProductsRepository(db_).deleteAll();
        run(db_, QStringLiteral("INSERT INTO main.Products SELECT * FROM temp.StagedProducts ORDER BY rowid"));
        DiscountMatrixRepository(db_).deleteAll();
        run(db_,
            QStringLiteral("INSERT INTO main.DiscountMatrix SELECT * FROM temp.StagedDiscountMatrix ORDER BY rowid"));
        ProductsRepository(db_).compactSearchIndex();
    });
}
