/*
 * Wraps one SQL statement that either steps SQLite through the connection's own sqlite3 handle or,
 * when the driver's SQLite differs from the linked library, goes through QSqlQuery. checkDriver
 * records the mode, and directReads reads it, with forcePlain overriding it for tests. Each
 * constructor picks a path, prepares and binds; a set query_ means the plain path, a set stmt_ the
 * direct one, and every accessor branches on query_. The Keep constructor reuses prepared
 * statements from a process-wide map keyed by connection handle and SQL text. release resets kept
 * statements and finalizes the rest, and finalizeKept clears a connection's entries while it is
 * still open.
 */
#include "store/SqliteStatement.h"

#include "common/Log.h"
#include "store/AppDatabase.h"
#include "store/DatabaseError.h"

#include <QSqlDriver>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <map>
#include <sqlite3.h>
#include <string>
#include <utility>

// type() hands SQLite's codes straight through on the direct path, so its constants must equal
// SQLite's.
static_assert(SqliteStatement::IntegerType == SQLITE_INTEGER && SqliteStatement::FloatType == SQLITE_FLOAT &&
              SqliteStatement::TextType == SQLITE_TEXT && SqliteStatement::BlobType == SQLITE_BLOB &&
              SqliteStatement::NullType == SQLITE_NULL);

namespace {

// Qt's SQLite driver exposes the connection as a QVariant holding sqlite3*; any other driver or
// type name yields null.
sqlite3* handleOf(const QSqlDatabase& db) {
    const QVariant handle = db.driver() ? db.driver()->handle() : QVariant();
    if (!handle.isValid() || qstrcmp(handle.typeName(), "sqlite3*") != 0)
        return nullptr;
    return *static_cast<sqlite3* const*>(handle.constData());
}

sqlite3* connectionHandle(AppDatabase& db) {
    return handleOf(db.db());
}

// What checkDriver() found, what was last written to the log, and the test hook.
enum class ReadMode { Unchecked, Direct, Plain };
// Unchecked counts as direct in directReads, so statements built before any checkDriver call take
// the direct path.
ReadMode checkedMode = ReadMode::Unchecked;
// Kept apart from checkedMode so that a repeated check with the same outcome writes no new log
// line.
ReadMode loggedMode = ReadMode::Unchecked;
bool forcePlain = false;

QStringList linkedCompileOptions() {
    QStringList options;
    // sqlite3_compileoption_get returns null past the last option, which ends the loop.
    for (int i = 0; const char* option = sqlite3_compileoption_get(i); ++i)
        options << QString::fromUtf8(option);
    return options;
}

// Empty when the connection's SQLite is the linked library; else why not.
QString driverMismatch(const QSqlDatabase& db) {
    sqlite3* handle = handleOf(db);
    if (!handle)
        return QStringLiteral("the connection is not SQLite");

    // Asked through Qt's driver only: nothing of the linked library touches the handle before the builds agree.
    QSqlQuery q(db);
    if (!q.exec(QStringLiteral("SELECT sqlite_source_id(), sqlite_version()")) || !q.next())
        return QStringLiteral("the driver's SQLite version cannot be read: ") + q.lastError().text();
    const QString driverSource = q.value(0).toString();
    const QString driverVersion = q.value(1).toString();
    const QString linkedSource = QString::fromUtf8(sqlite3_sourceid());
    // The source id names the exact source the library was built from, so equal version strings
    // alone are not enough.
    if (driverSource != linkedSource)
        return QStringLiteral("Qt's driver runs SQLite %1 (%2), the program links SQLite %3 (%4)")
            .arg(driverVersion, driverSource, QString::fromUtf8(sqlite3_libversion()), linkedSource);
    QStringList driverOptions;
    if (!q.exec(QStringLiteral("PRAGMA compile_options")))
        return QStringLiteral("the driver's SQLite build options cannot be read: ") + q.lastError().text();
    while (q.next())
        driverOptions << q.value(0).toString();
    q.finish();
    // The lists must match element for element, order included.
    if (driverOptions != linkedCompileOptions())
        return QStringLiteral("Qt's driver runs SQLite %1 built with other options than the linked library")
            .arg(driverVersion);

    // Same release, same build: the structures agree, so the linked library may look at the connection. A copy of
    // its own inside Qt still differs in its objects: the connection's file system layer must be the linked one.
    sqlite3_vfs* used = nullptr;
    if (sqlite3_file_control(handle, "main", SQLITE_FCNTL_VFS_POINTER, &used) != SQLITE_OK || !used)
        return QStringLiteral("the connection's file system layer cannot be read");
    // A VFS that is not registered in the linked library under its own name belongs to another
    // SQLite copy, so the lookup returns a different pointer.
    if (sqlite3_vfs_find(used->zName) != used)
        return QStringLiteral("Qt's driver carries its own copy of SQLite %1").arg(driverVersion);
    return {};
}

// The kept statements by connection and SQL text; inUse marks one being read right now.
struct KeptStatement {
    sqlite3_stmt* stmt = nullptr;
    bool inUse = false;
};

std::map<std::pair<sqlite3*, std::string>, KeptStatement>& keptStatements() {
    static std::map<std::pair<sqlite3*, std::string>, KeptStatement> kept;
    return kept;
}

} // namespace

bool SqliteStatement::checkDriver(const QSqlDatabase& db) {
    const QString mismatch = driverMismatch(db);
    // A mismatch switches all later statements to the plain path; a later clean check switches
    // them back.
    checkedMode = mismatch.isEmpty() ? ReadMode::Direct : ReadMode::Plain;
    if (checkedMode != loggedMode) {
        loggedMode = checkedMode;
        if (mismatch.isEmpty())
            diagnostic(QStringLiteral("SQLite %1: catalogue reads step the connection directly")
                           .arg(QString::fromUtf8(sqlite3_libversion())));
        else
            diagnostic(QStringLiteral("SQLite: ") + mismatch +
                       QStringLiteral("; catalogue reads go through Qt SQL (slower, same results)"));
    }
    // The result is true only when the direct path will be used.
    return checkedMode == ReadMode::Direct;
}

bool SqliteStatement::directReads() {
    return !forcePlain && checkedMode != ReadMode::Plain;
}

void SqliteStatement::forcePlainReadsForTesting(bool force) {
    forcePlain = force;
}

SqliteStatement::SqliteStatement(AppDatabase& db, const QString& sql, const QVariantList& args, const QString& what)
    : what_(what) {
    if (!directReads()) {
        // The plain path needs no cleanup on a throw, because query_ is owned by a unique_ptr.
        preparePlain(db, sql);
        bindAll(args);
        return;
    }
    db_ = connectionHandle(db);
    if (!db_)
        throw DatabaseError(what_ + QStringLiteral(": the database connection is not SQLite"));
    // prepare throws with stmt_ still null, so only a bind failure after it needs release to free
    // the statement.
    prepare(sql.toUtf8());
    try {
        bindAll(args);
    } catch (...) {
        release();
        throw;
    }
}

SqliteStatement::SqliteStatement(Keep, AppDatabase& db, const QString& sql, const QVariantList& args,
                                 const QString& what)
    : what_(what) {
    if (!directReads()) {
        // Qt prepares the statement anew; nothing is kept.
        preparePlain(db, sql);
        bindAll(args);
        return;
    }
    db_ = connectionHandle(db);
    if (!db_)
        throw DatabaseError(what_ + QStringLiteral(": the database connection is not SQLite"));
    const QByteArray utf8 = sql.toUtf8();
    // operator[] creates an empty entry the first time this connection and SQL text are seen.
    KeptStatement& entry = keptStatements()[{db_, utf8.toStdString()}];
    if (entry.stmt && sqlite3_db_handle(entry.stmt) != db_) {
        // Left from a connection that is gone without finalizeKept(); never reused.
        entry = {};
    }
    // A statement that another live object is still using cannot be shared, so this object
    // prepares a private copy; kept_ stays false and release finalizes it.
    if (entry.inUse) {
        prepare(utf8);
    } else {
        // The first use prepares the statement and records it in the map; later uses take it back
        // from there.
        if (!entry.stmt) {
            prepare(utf8);
            entry.stmt = stmt_;
        }
        stmt_ = entry.stmt;
        entry.inUse = true;
        // kept_ makes release reset the shared statement instead of finalizing it.
        kept_ = true;
    }
    try {
        bindAll(args);
    } catch (...) {
        release();
        throw;
    }
}

sqlite3* SqliteStatement::connection(AppDatabase& db) {
    return directReads() ? connectionHandle(db) : nullptr;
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
        // The object does not hold its map key, so the entry is found by a scan over the statement
        // pointer.
        for (auto& [key, entry] : kept)
            if (entry.stmt == stmt_)
                entry.inUse = false;
    } else {
        sqlite3_finalize(stmt_);
    }
    stmt_ = nullptr;
}

void SqliteStatement::finalizeKept(AppDatabase& db) {
    // A closed database returns early and leaves its entries in the map.
    if (!db.isOpen())
        return;
    sqlite3* handle = handleOf(db.db());
    auto& kept = keptStatements();
    for (auto it = kept.begin(); it != kept.end();) {
        if (it->first.first == handle) {
            sqlite3_finalize(it->second.stmt);
            // erase returns the following iterator, so the loop advances without using an erased
            // one.
            it = kept.erase(it);
        } else {
            ++it;
        }
    }
}

void SqliteStatement::preparePlain(AppDatabase& db, const QString& sql) {
    query_ = std::make_unique<QSqlQuery>(db.db());
    // Forward-only lets Qt step through rows without caching them for going back.
    query_->setForwardOnly(true);
    if (!query_->prepare(sql))
        fail(QStringLiteral("prepare"));
}

void SqliteStatement::prepare(const QByteArray& sql) {
    // SQLITE_PREPARE_PERSISTENT tells SQLite the statement will be kept and reused.
    if (sqlite3_prepare_v3(db_, sql.constData(), int(sql.size()), SQLITE_PREPARE_PERSISTENT, &stmt_, nullptr) !=
        SQLITE_OK) {
        stmt_ = nullptr;
        fail(QStringLiteral("prepare"));
    }
}

SqliteStatement::Storage SqliteStatement::storageOf(const QVariant& arg) {
    // Any null QVariant maps to Null whatever its type, so a typed null QString binds NULL, not
    // empty text.
    switch (arg.isNull() ? QMetaType::UnknownType : arg.typeId()) {
    case QMetaType::UnknownType:
        return Storage::Null;
    case QMetaType::Double:
    case QMetaType::Float:
        return Storage::Real;
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Long:
    case QMetaType::ULong:
    case QMetaType::Short:
    case QMetaType::UShort:
    // A bool binds as the integer 0 or 1.
    case QMetaType::Bool:
        return Storage::Integer;
    case QMetaType::QString:
        return Storage::Text;
    // Every other type is bound as the text of its toString.
    default:
        return Storage::Other;
    }
}

void SqliteStatement::bindAll(const QVariantList& args) {
    if (query_) {
        for (int i = 0; i < args.size(); ++i) {
            const QVariant& arg = args.at(i);
            switch (storageOf(arg)) {
            case Storage::Real:
                query_->bindValue(i, arg.toDouble());
                break;
            case Storage::Integer:
                query_->bindValue(i, arg.toLongLong());
                break;
            case Storage::Text:
            case Storage::Other:
                query_->bindValue(i, arg.toString());
                break;
            case Storage::Null:
                // The null is bound as a typed null QString, which Qt passes on as SQL NULL.
                query_->bindValue(i, QVariant(QMetaType::fromType<QString>()));
                break;
            }
        }
        // Clearing executed_ makes the next next() call run exec with these bindings.
        executed_ = false;
        return;
    }
    for (int i = 0; i < args.size(); ++i) {
        const QVariant& arg = args.at(i);
        int rc = SQLITE_OK;
        switch (storageOf(arg)) {
        case Storage::Real:
            // SQLite parameters are numbered from 1, hence i + 1.
            rc = sqlite3_bind_double(stmt_, i + 1, arg.toDouble());
            break;
        case Storage::Integer:
            rc = sqlite3_bind_int64(stmt_, i + 1, arg.toLongLong());
            break;
        case Storage::Null:
            rc = sqlite3_bind_null(stmt_, i + 1);
            break;
        case Storage::Text:
        case Storage::Other: {
            const QByteArray value = arg.toString().toUtf8();
            // SQLITE_TRANSIENT makes SQLite copy the bytes, since value is destroyed at the end of
            // this case.
            rc = sqlite3_bind_text(stmt_, i + 1, value.constData(), int(value.size()), SQLITE_TRANSIENT);
            break;
        }
        }
        if (rc != SQLITE_OK)
            fail(QStringLiteral("bind"));
    }
}

void SqliteStatement::rebind(const QVariantList& args) {
    if (query_) {
        // finish drops the previous result before the new values are bound.
        query_->finish();
        bindAll(args);
        return;
    }
    // Clearing the bindings keeps a shorter argument list from inheriting values left from the
    // previous round.
    sqlite3_reset(stmt_);
    sqlite3_clear_bindings(stmt_);
    bindAll(args);
}

// position is 1-based as in SQLite, so Qt gets position - 1; the other bindings are kept and only
// this one is replaced.
void SqliteStatement::restartWith(int position, qint64 value) {
    if (query_) {
        query_->finish();
        query_->bindValue(position - 1, value);
        executed_ = false;
        return;
    }
    sqlite3_reset(stmt_);
    if (sqlite3_bind_int64(stmt_, position, value) != SQLITE_OK)
        fail(QStringLiteral("bind"));
}

qint64 SqliteStatement::lastInsertRowId() const {
    if (query_)
        return query_->lastInsertId().toLongLong();
    return sqlite3_last_insert_rowid(db_);
}

int SqliteStatement::changedRows() const {
    if (query_)
        return query_->numRowsAffected();
    // sqlite3_changes reports the latest INSERT, UPDATE or DELETE on the connection, not on this
    // statement alone.
    return sqlite3_changes(db_);
}

bool SqliteStatement::next() {
    if (query_) {
        // The cached UTF-8 copies belong to the previous row, so views returned by bytes are valid
        // only until next is called again.
        utf8_.clear();
        if (!executed_) {
            executed_ = true;
            if (!query_->exec())
                fail(QStringLiteral("step"));
        }
        // A statement that is not a SELECT completes inside exec and reports no row.
        if (!query_->isSelect())
            return false;
        if (query_->next())
            return true;
        // Qt's next() returns false both at the end and on an error, so the last error tells them
        // apart.
        if (query_->lastError().isValid())
            fail(QStringLiteral("step"));
        return false;
    }
    const int rc = sqlite3_step(stmt_);
    if (rc == SQLITE_ROW)
        return true;
    if (rc == SQLITE_DONE)
        return false;
    // fail always throws, so control never runs off the end of this function.
    fail(QStringLiteral("step"));
}

int SqliteStatement::columnCount() const {
    if (query_)
        return query_->record().count();
    return sqlite3_column_count(stmt_);
}

QStringList SqliteStatement::columnNames() const {
    QStringList names;
    const int n = columnCount();
    names.reserve(n);
    if (query_) {
        const QSqlRecord record = query_->record();
        for (int i = 0; i < n; ++i)
            names << record.fieldName(i);
        return names;
    }
    for (int i = 0; i < n; ++i)
        names << QString::fromUtf8(sqlite3_column_name(stmt_, i));
    return names;
}

QByteArrayView SqliteStatement::bytes(int column) const {
    if (query_) {
        const QVariant v = query_->value(column);
        if (v.isNull())
            return {};
        // One buffer per column keeps every returned view alive for the whole row, even when
        // several columns are read.
        if (utf8_.size() <= size_t(column))
            utf8_.resize(size_t(column) + 1);
        QByteArray& utf8 = utf8_[size_t(column)];
        utf8 = v.typeId() == QMetaType::QByteArray ? v.toByteArray() : v.toString().toUtf8();
        // An empty text is an empty view, not a null one (as SQLite gives it).
        static const char empty[] = "";
        return utf8.isEmpty() ? QByteArrayView(empty, 0) : QByteArrayView(utf8);
    }
    const auto* data = reinterpret_cast<const char*>(sqlite3_column_text(stmt_, column));
    // sqlite3_column_text gives null for NULL, which becomes a null view; empty text gives a
    // non-null empty view.
    return data ? QByteArrayView(data, sqlite3_column_bytes(stmt_, column)) : QByteArrayView();
}

int SqliteStatement::type(int column) const {
    if (query_) {
        const QVariant v = query_->value(column);
        if (v.isNull())
            return NullType;
        switch (v.typeId()) {
        case QMetaType::Double:
        case QMetaType::Float:
            return FloatType;
        case QMetaType::QString:
            return TextType;
        case QMetaType::QByteArray:
            return BlobType;
        default:
            // Integers, bools and any other type report as integers.
            return IntegerType;
        }
    }
    return sqlite3_column_type(stmt_, column);
}

sqlite3_value* SqliteStatement::rawValue(int column) const {
    // On the plain path there is no SQLite value to hand out, so the caller gets null.
    return query_ ? nullptr : sqlite3_column_value(stmt_, column);
}

bool SqliteStatement::isText(int column) const {
    if (query_) {
        const QVariant v = query_->value(column);
        return !v.isNull() && v.typeId() == QMetaType::QString;
    }
    return sqlite3_column_type(stmt_, column) == SQLITE_TEXT;
}

QString SqliteStatement::text(int column) const {
    const QByteArrayView utf8 = bytes(column);
    return utf8.isNull() ? QString() : QString::fromUtf8(utf8);
}

double SqliteStatement::real(int column) const {
    if (query_)
        return query_->value(column).toDouble();
    return sqlite3_column_double(stmt_, column);
}

qint64 SqliteStatement::integer(int column) const {
    if (query_) {
        const QVariant v = query_->value(column);
        // SQLite truncates a real towards zero; QVariant would round it.
        return v.typeId() == QMetaType::Double ? qint64(v.toDouble()) : v.toLongLong();
    }
    return sqlite3_column_int64(stmt_, column);
}

QVariant SqliteStatement::value(int column) const {
    if (query_)
        return query_->value(column);
    switch (sqlite3_column_type(stmt_, column)) {
    case SQLITE_INTEGER:
        return QVariant(qint64(sqlite3_column_int64(stmt_, column)));
    case SQLITE_FLOAT:
        return QVariant(sqlite3_column_double(stmt_, column));
    case SQLITE_NULL:
        // NULL comes back as a typed null QString, matching how the plain path returns nulls.
        return QVariant(QMetaType::fromType<QString>());
    case SQLITE_BLOB:
        return QByteArray(static_cast<const char*>(sqlite3_column_blob(stmt_, column)),
                          sqlite3_column_bytes(stmt_, column));
    // The remaining case is SQLITE_TEXT, read through text so that it is decoded from UTF-8.
    default:
        return QVariant(text(column));
    }
}

// Messages read "<what>: <step> failed: <error>", with the error taken from Qt's last error or the
// connection's sqlite3_errmsg.
void SqliteStatement::fail(const QString& step) const {
    if (query_)
        throw DatabaseError(QStringLiteral("%1: %2 failed: %3").arg(what_, step, query_->lastError().text()));
    throw DatabaseError(QStringLiteral("%1: %2 failed: %3").arg(what_, step, QString::fromUtf8(sqlite3_errmsg(db_))));
}
