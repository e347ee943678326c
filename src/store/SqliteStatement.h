#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVariantList>

#include <memory>
#include <vector>

class AppDatabase;
class QSqlDatabase;
class QSqlQuery;

struct sqlite3;
struct sqlite3_stmt;
struct sqlite3_value;

// A prepared statement on a database's SQLite connection, read column by column without a QVariant per
// value. Used only where Qt SQL's per-value cost shows: the queries that read the whole catalogue for the product
// grid, the scanner's barcode look-up, which runs on every scan and keeps its statement prepared, and the marks of
// sent sales (a kept statement, and the fold of their journal). Everything else goes through QSqlQuery. Throws
// DatabaseError naming `what`.
//
// Stepping Qt's driver handle with the SQLite library this program links is sound only while Qt's driver uses that
// same library (as on Debian, where both are the system's libsqlite3). A Qt built with its own copy of SQLite (the
// usual Windows build) would hand over a connection of another library. checkDriver() finds out when the database
// opens; where the libraries differ, every statement reads through QSqlQuery instead (slower, same results).
class SqliteStatement {
public:
    // Prepares sql on db's connection for this use only; it is finalized when the object goes.
    SqliteStatement(AppDatabase& db, const QString& sql, const QVariantList& args, const QString& what);
    // Reuses the connection's kept statement for sql, preparing it on first use; the statement is reset (not
    // finalized) when the object goes, and finalized when the database closes. A kept statement already being
    // read (a nested use of the same text) is not shared: that use prepares its own.
    struct Keep {};
    SqliteStatement(Keep, AppDatabase& db, const QString& sql, const QVariantList& args, const QString& what);
    ~SqliteStatement();
    SqliteStatement(const SqliteStatement&) = delete;
    SqliteStatement& operator=(const SqliteStatement&) = delete;

    // Advances to the next row; false once the rows are done (a statement that is not a query runs to its end).
    bool next();
    // Starts the statement over with new arguments (one prepared INSERT for many rows).
    void rebind(const QVariantList& args);
    // Starts the statement over with one argument (1-based position) changed and the others kept. Rebinding a
    // LIKE pattern makes SQLite plan the statement again; this keeps the patterns bound.
    void restartWith(int position, qint64 value);
    // The row id of the connection's latest insert.
    qint64 lastInsertRowId() const;
    // The rows the statement (an UPDATE, INSERT or DELETE) changed when it ran.
    int changedRows() const;

    int columnCount() const;
    QStringList columnNames() const;

    // The storage class a bound value gets, the same on both read paths and for the repositories' checks: reals,
    // integers (flags as 0/1), texts, NULL; Other is any other type, which a statement binds as its text.
    enum class Storage { Real, Integer, Text, Null, Other };
    static Storage storageOf(const QVariant& value);

    // The storage class of the column's value in the current row (SQLite's SQLITE_INTEGER .. SQLITE_NULL).
    enum { IntegerType = 1, FloatType = 2, TextType = 3, BlobType = 4, NullType = 5 };
    int type(int column) const;
    // True when the column of the current row holds a text.
    bool isText(int column) const;
    QString text(int column) const;
    double real(int column) const;
    qint64 integer(int column) const;
    // The column's UTF-8 bytes, valid until the next call of next().
    QByteArrayView bytes(int column) const;
    // The column's value in the current row for the linked library's sqlite3_value_* calls (valid until the next
    // call of next()), or nullptr while the statement reads through QSqlQuery. For readers of many values per
    // row: each call above enters the library's API once more.
    sqlite3_value* rawValue(int column) const;
    // The column as Qt SQL's SQLite driver gives it: qint64, double or QString by the stored value's type, and a
    // null QString for NULL, so records read either way come out the same.
    QVariant value(int column) const;

    // db's open SQLite connection for the linked library's own calls, or nullptr when the database is not SQLite or
    // statements read through QSqlQuery (see checkDriver()).
    static sqlite3* connection(AppDatabase& db);

    // Finalizes every kept statement of db's connection (the database is closing).
    static void finalizeKept(AppDatabase& db);

    // Decides how statements read the open connection db: directly when Qt's driver runs on the linked SQLite
    // library (same source id, same compile options, and the connection's file system layer is the linked
    // library's own), else through QSqlQuery. Writes the outcome to the diagnostic log when it changes. Returns
    // true for direct reads.
    static bool checkDriver(const QSqlDatabase& db);
    // True while statements step the handle directly.
    static bool directReads();
    // Test hook: true forces reads through QSqlQuery whatever checkDriver() found; false lets its finding hold.
    static void forcePlainReadsForTesting(bool force);

private:
    void preparePlain(AppDatabase& db, const QString& sql);
    void prepare(const QByteArray& sql);
    void bindAll(const QVariantList& args);
    void release();
    [[noreturn]] void fail(const QString& step) const;

    sqlite3* db_ = nullptr;
    sqlite3_stmt* stmt_ = nullptr;
    bool kept_ = false;
    QString what_;
    // The read through QSqlQuery (when direct reads are off): the query, whether it ran for the current bindings,
    // and the current row's UTF-8 texts handed out by bytes().
    std::unique_ptr<QSqlQuery> query_;
    bool executed_ = false;
    mutable std::vector<QByteArray> utf8_;
};
