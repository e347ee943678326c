#include "store/SqliteStatement.h"

#include "store/AppDatabase.h"
#include "store/DatabaseError.h"

#include <QSqlDriver>
#include <sqlite3.h>
#include <unordered_map>

namespace {

sqlite3* connectionHandle() {
    const QVariant handle = AppDatabase::instance().db().driver()->handle();
    if (!handle.isValid() || qstrcmp(handle.typeName(), "sqlite3*") != 0)
        return nullptr;
    return *static_cast<sqlite3* const*>(handle.constData());
}

// The kept statements of the open connection by SQL text; inUse marks one being read right now.
struct KeptStatement {
    sqlite3_stmt* stmt = nullptr;
    bool inUse = false;
};

std::unordered_map<std::string, KeptStatement>& keptStatements() {
    static std::unordered_map<std::string, KeptStatement> kept;
    return kept;
}

} // namespace

SqliteStatement::SqliteStatement(const QString& sql, const QVariantList& args, const QString& what)
    : db_(connectionHandle()), what_(what) {
    if (!db_)
        throw DatabaseError(what_ + QStringLiteral(": the database connection is not SQLite"));
    prepare(sql.toUtf8());
    try {
        bindAll(args);
    } catch (...) {
        release();
        throw;
    }
}

SqliteStatement::SqliteStatement(Keep, const QString& sql, const QVariantList& args, const QString& what)
    : db_(connectionHandle()), what_(what) {
    if (!db_)
        throw DatabaseError(what_ + QStringLiteral(": the database connection is not SQLite"));
    const QByteArray utf8 = sql.toUtf8();
    KeptStatement& entry = keptStatements()[utf8.toStdString()];
    if (entry.stmt && sqlite3_db_handle(entry.stmt) != db_) {
        // Left from a connection that is gone without finalizeKept(); never reused.
        entry = {};
    }
    if (entry.inUse) {
        prepare(utf8);
    } else {
        if (!entry.stmt) {
            prepare(utf8);
            entry.stmt = stmt_;
        }
        stmt_ = entry.stmt;
        entry.inUse = true;
        kept_ = true;
    }
    try {
        bindAll(args);
    } catch (...) {
        release();
        throw;
    }
}

SqliteStatement::~SqliteStatement() {
    release();
}

void SqliteStatement::release() {
    if (!stmt_)
        return;
    if (kept_) {
        sqlite3_reset(stmt_);
        sqlite3_clear_bindings(stmt_);
        auto& kept = keptStatements();
        for (auto& [sql, entry] : kept)
            if (entry.stmt == stmt_)
                entry.inUse = false;
    } else {
        sqlite3_finalize(stmt_);
    }
    stmt_ = nullptr;
}

void SqliteStatement::finalizeKept() {
    for (auto& [sql, entry] : keptStatements())
        sqlite3_finalize(entry.stmt);
    keptStatements().clear();
}

void SqliteStatement::prepare(const QByteArray& sql) {
    if (sqlite3_prepare_v3(db_, sql.constData(), int(sql.size()), SQLITE_PREPARE_PERSISTENT, &stmt_, nullptr) !=
        SQLITE_OK) {
        stmt_ = nullptr;
        fail(QStringLiteral("prepare"));
    }
}

void SqliteStatement::bindAll(const QVariantList& args) {
    for (int i = 0; i < args.size(); ++i) {
        const QVariant& arg = args.at(i);
        int rc = SQLITE_OK;
        switch (arg.isNull() ? QMetaType::UnknownType : arg.typeId()) {
        case QMetaType::Double:
        case QMetaType::Float:
            rc = sqlite3_bind_double(stmt_, i + 1, arg.toDouble());
            break;
        case QMetaType::Int:
        case QMetaType::UInt:
        case QMetaType::LongLong:
        case QMetaType::ULongLong:
        case QMetaType::Long:
        case QMetaType::ULong:
        case QMetaType::Short:
        case QMetaType::UShort:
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

void SqliteStatement::rebind(const QVariantList& args) {
    sqlite3_reset(stmt_);
    sqlite3_clear_bindings(stmt_);
    bindAll(args);
}

qint64 SqliteStatement::lastInsertRowId() const {
    return sqlite3_last_insert_rowid(db_);
}

bool SqliteStatement::next() {
    const int rc = sqlite3_step(stmt_);
    if (rc == SQLITE_ROW)
        return true;
    if (rc == SQLITE_DONE)
        return false;
    fail(QStringLiteral("step"));
}

int SqliteStatement::columnCount() const {
    return sqlite3_column_count(stmt_);
}

QStringList SqliteStatement::columnNames() const {
    QStringList names;
    const int n = columnCount();
    names.reserve(n);
    for (int i = 0; i < n; ++i)
        names << QString::fromUtf8(sqlite3_column_name(stmt_, i));
    return names;
}

QByteArrayView SqliteStatement::bytes(int column) const {
    const auto* data = reinterpret_cast<const char*>(sqlite3_column_text(stmt_, column));
    return data ? QByteArrayView(data, sqlite3_column_bytes(stmt_, column)) : QByteArrayView();
}

bool SqliteStatement::isText(int column) const {
    return sqlite3_column_type(stmt_, column) == SQLITE_TEXT;
}

QString SqliteStatement::text(int column) const {
    const QByteArrayView utf8 = bytes(column);
    return utf8.isNull() ? QString() : QString::fromUtf8(utf8);
}

double SqliteStatement::real(int column) const {
    return sqlite3_column_double(stmt_, column);
}

qint64 SqliteStatement::integer(int column) const {
    return sqlite3_column_int64(stmt_, column);
}

QVariant SqliteStatement::value(int column) const {
    switch (sqlite3_column_type(stmt_, column)) {
    case SQLITE_INTEGER:
        return QVariant(qint64(sqlite3_column_int64(stmt_, column)));
    case SQLITE_FLOAT:
        return QVariant(sqlite3_column_double(stmt_, column));
    case SQLITE_NULL:
        return QVariant(QMetaType::fromType<QString>());
    case SQLITE_BLOB:
        return QByteArray(static_cast<const char*>(sqlite3_column_blob(stmt_, column)),
                          sqlite3_column_bytes(stmt_, column));
    default:
        return QVariant(text(column));
    }
}

void SqliteStatement::fail(const QString& step) const {
    throw DatabaseError(QStringLiteral("%1: %2 failed: %3").arg(what_, step, QString::fromUtf8(sqlite3_errmsg(db_))));
}
