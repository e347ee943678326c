/*
 * Reads the connection's cache_size as text, then sets it to the negative of the given KiB. The
 * destructor writes the kept text back while the connection is still open, and logs a failure
 * rather than throwing.
 */
#include "store/PageCacheLimit.h"

#include "common/Log.h"
#include "store/AppDatabase.h"
#include "store/DatabaseError.h"

#include <QSqlError>
#include <QSqlQuery>

PageCacheLimit::PageCacheLimit(AppDatabase& db, int kibibytes) : db_(db) {
    QSqlQuery size(db_.db());
    if (!size.exec(QStringLiteral("PRAGMA cache_size")))
        throw DatabaseError(size.lastError().text());
    kept_ = size.next() ? QString::number(size.value(0).toLongLong()) : QString();
    size.finish();
    // A negative size is in KiB.
    QSqlQuery limit(db_.db());
    if (!limit.exec(QStringLiteral("PRAGMA cache_size = -") + QString::number(kibibytes)))
        throw DatabaseError(limit.lastError().text());
}

PageCacheLimit::~PageCacheLimit() {
    if (kept_.isEmpty() || !db_.isOpen())
        return;
    QSqlQuery restore(db_.db());
    if (!restore.exec(QStringLiteral("PRAGMA cache_size = ") + kept_))
        diagnostic(QStringLiteral("Page cache size not given back: ") + restore.lastError().text());
}
