#pragma once

#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVariantList>

struct sqlite3;
struct sqlite3_stmt;

// A prepared statement on the application's own SQLite connection, read column by column without a QVariant per
// value. Used only where Qt SQL's per-value cost shows: the queries that read the whole catalogue for the product
// grid, and the scanner's barcode look-up, which runs on every scan and keeps its statement prepared. Everything
// else goes through QSqlQuery. Throws DatabaseError naming `what`.
class SqliteStatement {
public:
    // Prepares sql for this use only; it is finalized when the object goes.
    SqliteStatement(const QString& sql, const QVariantList& args, const QString& what);
    // Reuses the connection's kept statement for sql, preparing it on first use; the statement is reset (not
    // finalized) when the object goes, and finalized when the database closes. A kept statement already being
    // read (a nested use of the same text) is not shared: that use prepares its own.
    struct Keep {};
    SqliteStatement(Keep, const QString& sql, const QVariantList& args, const QString& what);
    ~SqliteStatement();
    SqliteStatement(const SqliteStatement&) = delete;
    SqliteStatement& operator=(const SqliteStatement&) = delete;

    // Advances to the next row; false once the rows are done (a statement that is not a query runs to its end).
    bool next();
    // Starts the statement over with new arguments (one prepared INSERT for many rows).
    void rebind(const QVariantList& args);
    // The row id of the connection's latest insert.
    qint64 lastInsertRowId() const;

    int columnCount() const;
    QStringList columnNames() const;

    // True when the column of the current row holds a text.
    bool isText(int column) const;
    QString text(int column) const;
    double real(int column) const;
    qint64 integer(int column) const;
    // The column's UTF-8 bytes, valid until the next call of next().
    QByteArrayView bytes(int column) const;
    // The column as Qt SQL's SQLite driver gives it: qint64, double or QString by the stored value's type, and a
    // null QString for NULL, so records read either way come out the same.
    QVariant value(int column) const;

    // Finalizes every kept statement (the database is closing).
    static void finalizeKept();

private:
    void prepare(const QByteArray& sql);
    void bindAll(const QVariantList& args);
    void release();
    [[noreturn]] void fail(const QString& step) const;

    sqlite3* db_ = nullptr;
    sqlite3_stmt* stmt_ = nullptr;
    bool kept_ = false;
    QString what_;
};
