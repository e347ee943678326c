#include "store/SqliteStatement.h"

#include "store/AppDatabase.h"
#include "store/DatabaseError.h"

#include <QSqlDriver>
#include <sqlite3.h>

namespace {

sqlite3* connectionHandle() {
    const QVariant handle = AppDatabase::instance().db().driver()->handle();
    if (!handle.isValid() || qstrcmp(handle.typeName(), "sqlite3*") != 0)
        return nullptr;
    return *static_cast<sqlite3* const*>(handle.constData());
}

} // namespace

SqliteStatement::SqliteStatement(const QString& sql, const QVariantList& args, const QString& what)
    : db_(connectionHandle()), what_(what) {
    if (!db_)
        throw DatabaseError(what_ + QStringLiteral(": the database connection is not SQLite"));
    const QByteArray utf8 = sql.toUtf8();
    if (sqlite3_prepare_v2(db_, utf8.constData(), int(utf8.size()), &stmt_, nullptr) != SQLITE_OK)
        fail(QStringLiteral("prepare"));
    for (int i = 0; i < args.size(); ++i) {
        const QVariant& arg = args.at(i);
        int rc = SQLITE_OK;
        switch (arg.typeId()) {
        case QMetaType::Double:
            rc = sqlite3_bind_double(stmt_, i + 1, arg.toDouble());
            break;
        case QMetaType::Int:
        case QMetaType::LongLong:
        case QMetaType::Bool:
            rc = sqlite3_bind_int64(stmt_, i + 1, arg.toLongLong());
            break;
        default:
            if (arg.isNull()) {
                rc = sqlite3_bind_null(stmt_, i + 1);
            } else {
                const QByteArray value = arg.toString().toUtf8();
                rc = sqlite3_bind_text(stmt_, i + 1, value.constData(), int(value.size()), SQLITE_TRANSIENT);
            }
        }
        if (rc != SQLITE_OK)
            fail(QStringLiteral("bind"));
    }
}

SqliteStatement::~SqliteStatement() {
    sqlite3_finalize(stmt_);
}

bool SqliteStatement::next() {
    const int rc = sqlite3_step(stmt_);
    if (rc == SQLITE_ROW)
        return true;
    if (rc == SQLITE_DONE)
        return false;
    fail(QStringLiteral("step"));
}

QByteArrayView SqliteStatement::bytes(int column) const {
    const auto* data = reinterpret_cast<const char*>(sqlite3_column_text(stmt_, column));
    return data ? QByteArrayView(data, sqlite3_column_bytes(stmt_, column)) : QByteArrayView();
}

QString SqliteStatement::text(int column) const {
    const QByteArrayView utf8 = bytes(column);
    return utf8.isNull() ? QString() : QString::fromUtf8(utf8);
}

double SqliteStatement::real(int column) const {
    return sqlite3_column_double(stmt_, column);
}

void SqliteStatement::fail(const QString& step) const {
    throw DatabaseError(QStringLiteral("%1: %2 failed: %3").arg(what_, step, QString::fromUtf8(sqlite3_errmsg(db_))));
}
