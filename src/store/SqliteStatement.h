#pragma once

#include <QString>
#include <QVariantList>

struct sqlite3;
struct sqlite3_stmt;

// A prepared statement on the application's own SQLite connection, read column by column without a QVariant per
// value. Used only where a query reads so many rows that Qt SQL's per-value cost shows (the whole catalogue for
// the product grid); everything else goes through QSqlQuery. Throws DatabaseError naming `what`.
class SqliteStatement {
public:
    SqliteStatement(const QString& sql, const QVariantList& args, const QString& what);
    ~SqliteStatement();
    SqliteStatement(const SqliteStatement&) = delete;
    SqliteStatement& operator=(const SqliteStatement&) = delete;

    // Advances to the next row; false once the rows are done.
    bool next();

    QString text(int column) const;
    double real(int column) const;
    // The column's UTF-8 bytes, valid until the next call of next().
    QByteArrayView bytes(int column) const;

private:
    [[noreturn]] void fail(const QString& step) const;

    sqlite3* db_ = nullptr;
    sqlite3_stmt* stmt_ = nullptr;
    QString what_;
};
