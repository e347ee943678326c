#include "store/TableIndexes.h"

#include "store/AppDatabase.h"
#include "store/DatabaseError.h"
#include "store/PageCacheLimit.h"

#include <QSqlError>
#include <QSqlQuery>

namespace {

QSqlQuery ran(AppDatabase& db, const QString& sql, const QVariantList& args = {}) {
    QSqlQuery q(db.db());
    q.prepare(sql);
    for (const QVariant& arg : args)
        q.addBindValue(arg);
    if (!q.exec())
        throw DatabaseError(q.lastError().text());
    return q;
}

const QString kSchema = QStringLiteral("SELECT name, sql FROM main.sqlite_master WHERE type = ? AND tbl_name = ? "
                                       "COLLATE NOCASE AND sql IS NOT NULL ORDER BY rowid");

QString quoted(QString name) {
    return QLatin1Char('"') + name.replace(QLatin1Char('"'), QStringLiteral("\"\"")) + QLatin1Char('"');
}

} // namespace

namespace TableIndexes {

QStringList statements(AppDatabase& db, const QString& table, const char* type) {
    QSqlQuery q = ran(db, kSchema, {QString::fromLatin1(type), table});
    QStringList out;
    while (q.next())
        out << q.value(1).toString();
    return out;
}

QStringList dropIfEmpty(AppDatabase& db, const QString& table) {
    if (ran(db, QStringLiteral("SELECT 1 FROM main.%1 LIMIT 1").arg(quoted(table))).next())
        return {};
    QSqlQuery q = ran(db, kSchema, {QStringLiteral("index"), table});
    QStringList names;
    QStringList made;
    while (q.next()) {
        names << q.value(0).toString();
        made << q.value(1).toString();
    }
    q.finish();
    for (const QString& name : names)
        ran(db, QStringLiteral("DROP INDEX main.") + quoted(name));
    return made;
}

void makeAgain(AppDatabase& db, const QStringList& statements) {
    if (statements.isEmpty())
        return;
    // CREATE INDEX sorts the rows in memory up to the size of the page cache before it writes sorted runs out to a
    // temporary file: with the till's 32 MB cache, the indexes of a 1,000,000-product catalogue took the peak memory
    // of its download from 65 to 96 MB. Meanwhile the cache is held to 4 MB, which sorts no slower (five indexes on
    // 1,000,000 products from a script: 80 MB peak and 3.7 s CPU with a 32 MB cache, 23 MB and 2.1 s with 4 MB).
    PageCacheLimit limit(db, PageCacheLimit::catalogueWriteKiB);
    for (const QString& sql : statements)
        ran(db, sql);
}

} // namespace TableIndexes
