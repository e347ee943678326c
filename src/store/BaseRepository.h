#pragma once

#include "models/Row.h"
#include "store/DatabaseError.h"

#include <QList>
#include <QSqlDatabase>
#include <QString>
#include <QVariantList>
#include <QVariantMap>
#include <algorithm>
#include <type_traits>

class AppDatabase;

// Generic table access shared by the repositories. Synchronous (short statements on the UI thread); every
// failure throws DatabaseError. Values are always bound; the only SQL text is constants and "?". Table and
// column names must be plain identifiers (letters, digits, "_"), which are checked and quoted.
class BaseRepository {
public:
    // db is the database the repository works on; it must outlive the repository.
    BaseRepository(AppDatabase& db, QString table);
    virtual ~BaseRepository() = default;

    const QString& tableName() const { return table_; }
    AppDatabase& appDatabase() const { return db_; }
    // The open connection (opens the database on first use).
    QSqlDatabase database() const;

    // A plain INSERT (no conflict clause, a key clash fails) in its own transaction; returns the new row id.
    qint64 insert(const Row& row);
    qint64 insert(const QString& table, const Row& row);
    // SELECT * [WHERE where] [ORDER BY orderBy]; where and orderBy are constant texts with "?" for whereArgs.
    QList<QVariantMap> query(const QString& where = {}, const QVariantList& whereArgs = {},
                             const QString& orderBy = {});
    QList<QVariantMap> query(const QString& table, const QString& where, const QVariantList& whereArgs,
                             const QString& orderBy);
    // The given SQL text unchanged, args bound in order.
    QList<QVariantMap> rawQuery(const QString& sql, const QVariantList& args = {});
    // The given SQL text, rows as positional value lists; columns receives the column names (for bulk reads).
    QList<QVariantList> rawRows(const QString& sql, const QVariantList& args, QStringList* columns);
    // UPDATE of values' columns for the rows matching where, in its own transaction; returns rows changed.
    int update(const Row& values, const QString& where, const QVariantList& whereArgs);
    int update(const QString& table, const Row& values, const QString& where, const QVariantList& whereArgs);
    // DELETE of every row of the table; returns rows deleted.
    int deleteAll();
    int deleteAll(const QString& table);
    // One INSERT per row in list order, all in one transaction (all or nothing); returns the new row ids.
    QList<qint64> batchInsert(const QString& table, const QList<Row>& rows);
    // The number of rows of Products.
    int getcount();

    // Runs f() in one transaction: commit when it returns, rollback when it throws (the exception is rethrown).
    // Re-entrant: called while a transaction is open (by any repository), it joins it as a savepoint.
    template <class F> auto transaction(F&& f) -> std::invoke_result_t<F&> {
        TransactionScope scope(db_);
        if constexpr (std::is_void_v<std::invoke_result_t<F&>>) {
            f();
            scope.commit();
        } else {
            auto result = f();
            scope.commit();
            return result;
        }
    }

protected:
    // batchInsert of items.toMap(), all in one transaction, but made into rows a slice at a time: the rows of a
    // whole 100,000-product catalogue held at once were the biggest part of a download's memory.
    template <class T> QList<qint64> batchInsertInSlices(const QString& table, const QList<T>& items) {
        constexpr qsizetype slice = 1000;
        return transaction([&] {
            QList<qint64> ids;
            ids.reserve(items.size());
            QList<Row> rows;
            rows.reserve(std::min(slice, items.size()));
            for (qsizetype start = 0; start < items.size(); start += slice) {
                rows.clear();
                const qsizetype end = std::min(items.size(), start + slice);
                for (qsizetype i = start; i < end; ++i)
                    rows.append(items[i].toMap());
                ids.append(batchInsert(table, rows));
            }
            return ids;
        });
    }

    // Executes one prepared statement with bound args; throws DatabaseError naming what failed.
    QList<QVariantMap> exec(const QString& sql, const QVariantList& args, qint64* lastId = nullptr,
                            int* rowsAffected = nullptr);

private:
    // Begins on construction; rolls back on destruction unless commit() ran (a failed commit rolls back itself).
    class TransactionScope {
    public:
        explicit TransactionScope(AppDatabase& db);
        ~TransactionScope();
        void commit();
        TransactionScope(const TransactionScope&) = delete;
        TransactionScope& operator=(const TransactionScope&) = delete;

    private:
        AppDatabase& db_;
        bool done_ = false;
    };

    AppDatabase& db_;
    QString table_;
};
