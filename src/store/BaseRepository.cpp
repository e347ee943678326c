/*
 * Builds SQL text only from checked, quoted names and "?" marks, and sends values separately after
 * limiting them to numbers, texts or null. exec and rawRows are the two readers: exec returns rows
 * keyed by column name, rawRows returns positional lists plus the column names. insert and update
 * run exec inside transaction, so a lone call commits at once, while a call made inside an open
 * transaction joins it as a savepoint. batchInsert goes through SqliteStatement instead of Qt SQL,
 * and TransactionScope ties each begin to one commit or rollback on AppDatabase's depth counter.
 */
#include "store/BaseRepository.h"

#include "store/AppDatabase.h"
#include "store/SqliteStatement.h"

#include <QRegularExpression>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <optional>

namespace {

// Table and column names come from the records and repositories, but they are still checked: nothing that is
// not a plain identifier reaches the SQL text.
QString quotedName(const QString& name) {
    // Compiled once and anchored at both ends: "Products" and "_tmp1" pass, while "1x", "a b" or
    // "a;b" throw before any SQL is built.
    static const QRegularExpression plain(QStringLiteral("^[A-Za-z_][A-Za-z0-9_]*$"));
    if (!plain.match(name).hasMatch())
        throw DatabaseError(QStringLiteral("not a plain table or column name: ") + name);
    // The double quotes make SQLite read the name as an identifier even when it is a keyword such
    // as Order.
    return QLatin1Char('"') + name + QLatin1Char('"');
}

// Values reach the database as numbers, texts or null only.
QVariant bindable(const QVariant& value, int position) {
    if (SqliteStatement::storageOf(value) == SqliteStatement::Storage::Other)
        throw DatabaseError(QStringLiteral("Invalid argument %1: a %2 is not a number, text or null")
                                .arg(position)
                                .arg(QString::fromLatin1(value.typeName())));
    // A bool is stored as the integer 1 or 0, and a null bool stays null; position is 1-based and
    // used only in the error text.
    return value.typeId() == QMetaType::Bool && !value.isNull() ? QVariant(value.toBool() ? 1 : 0) : value;
}

QString insertSql(const QString& table, const Row& row) {
    QStringList names;
    QStringList marks;
    // Names and marks follow the Row's order, which is also rowValues' order, so the i-th "?"
    // receives the i-th value.
    for (const auto& [name, value] : row) {
        names << quotedName(name);
        marks << QStringLiteral("?");
    }
    return QStringLiteral("INSERT INTO ") + quotedName(table) + QStringLiteral(" (") +
           names.join(QStringLiteral(", ")) + QStringLiteral(") VALUES (") + marks.join(QStringLiteral(", ")) +
           QStringLiteral(")");
}

// Names are compared position by position, so the same columns in another order count as different
// and force a new prepare.
bool sameColumns(const Row& a, const Row& b) {
    if (a.size() != b.size())
        return false;
    for (qsizetype i = 0; i < a.size(); ++i)
        if (a[i].first != b[i].first)
            return false;
    return true;
}

QVariantList rowValues(const Row& row) {
    QVariantList values;
    values.reserve(row.size());
    for (const auto& [name, value] : row)
        values << value;
    return values;
}

void bindAll(QSqlQuery& q, const QVariantList& args) {
    for (int i = 0; i < args.size(); ++i)
        q.bindValue(i, bindable(args[i], i + 1));
}

QString failure(const QSqlQuery& q) {
    return q.lastError().text();
}

} // namespace

BaseRepository::BaseRepository(AppDatabase& db, QString table) : db_(db), table_(std::move(table)) {}

QSqlDatabase BaseRepository::database() const {
    return db_.db();
}

QList<QVariantMap> BaseRepository::exec(const QString& sql, const QVariantList& args, qint64* lastId,
                                        int* rowsAffected) {
    QSqlQuery q(db_.db());
    q.setForwardOnly(true);
    if (!q.prepare(sql))
        throw DatabaseError(failure(q));
    bindAll(q, args);
    if (!q.exec())
        throw DatabaseError(failure(q));
    QList<QVariantMap> rows;
    // Only a SELECT yields rows; for any other statement the returned list is empty.
    if (q.isSelect()) {
        const QSqlRecord rec = q.record();
        const int n = rec.count();
        QStringList names;
        names.reserve(n);
        for (int i = 0; i < n; ++i)
            names << rec.fieldName(i);
        while (q.next()) {
            QVariantMap row;
            for (int i = 0; i < n; ++i)
                row.insert(names[i], q.value(i));
            rows.append(std::move(row));
        }
        // A failure while stepping through the rows ends next() quietly, so it is checked here
        // after the loop.
        if (q.lastError().isValid())
            throw DatabaseError(failure(q));
    }
    // Both outputs are optional; a null pointer skips them.
    if (lastId)
        *lastId = q.lastInsertId().toLongLong();
    if (rowsAffected)
        *rowsAffected = q.numRowsAffected();
    return rows;
}

QList<QVariantList> BaseRepository::rawRows(const QString& sql, const QVariantList& args, QStringList* columns) {
    QSqlQuery q(db_.db());
    q.setForwardOnly(true);
    if (!q.prepare(sql))
        throw DatabaseError(failure(q));
    bindAll(q, args);
    if (!q.exec())
        throw DatabaseError(failure(q));
    const QSqlRecord rec = q.record();
    const int n = rec.count();
    if (columns) {
        // The caller's list is replaced rather than appended to.
        columns->clear();
        for (int i = 0; i < n; ++i)
            columns->append(rec.fieldName(i));
    }
    QList<QVariantList> rows;
    while (q.next()) {
        QVariantList values;
        values.reserve(n);
        for (int i = 0; i < n; ++i)
            values.append(q.value(i));
        rows.append(std::move(values));
    }
    if (q.lastError().isValid())
        throw DatabaseError(failure(q));
    return rows;
}

qint64 BaseRepository::insert(const Row& row) {
    return insert(table_, row);
}

qint64 BaseRepository::insert(const QString& table, const Row& row) {
    // Built before the transaction starts, so a bad name throws without opening one.
    const QString sql = insertSql(table, row);
    return transaction([&] {
        qint64 id = 0;
        exec(sql, rowValues(row), &id);
        return id;
    });
}

QList<QVariantMap> BaseRepository::query(const QString& where, const QVariantList& whereArgs, const QString& orderBy) {
    return query(table_, where, whereArgs, orderBy);
}

QList<QVariantMap> BaseRepository::query(const QString& table, const QString& where, const QVariantList& whereArgs,
                                         const QString& orderBy) {
    QString sql = QStringLiteral("SELECT * FROM ") + quotedName(table);
    if (!where.isEmpty())
        sql += QStringLiteral(" WHERE ") + where;
    if (!orderBy.isEmpty())
        sql += QStringLiteral(" ORDER BY ") + orderBy;
    return exec(sql, whereArgs);
}

QList<QVariantMap> BaseRepository::rawQuery(const QString& sql, const QVariantList& args) {
    return exec(sql, args);
}

int BaseRepository::update(const Row& values, const QString& where, const QVariantList& whereArgs) {
    return update(table_, values, where, whereArgs);
}

int BaseRepository::update(const QString& table, const Row& values, const QString& where,
                           const QVariantList& whereArgs) {
    // An empty SET would be invalid SQL, so this is refused up front.
    if (values.isEmpty())
        throw DatabaseError(QStringLiteral("nothing to update in ") + table);
    QStringList sets;
    for (const auto& [name, value] : values)
        sets << quotedName(name) + QStringLiteral(" = ?");
    QString sql =
        QStringLiteral("UPDATE ") + quotedName(table) + QStringLiteral(" SET ") + sets.join(QStringLiteral(", "));
    if (!where.isEmpty())
        sql += QStringLiteral(" WHERE ") + where;
    // SET values come first and whereArgs after, matching the order of the "?" marks: values {a,
    // b} with where "id = ?" and {7} bind as a, b, 7.
    const QVariantList args = rowValues(values) + whereArgs;
    return transaction([&] {
        int changed = 0;
        exec(sql, args, nullptr, &changed);
        return changed;
    });
}

int BaseRepository::deleteAll() {
    return deleteAll(table_);
}

int BaseRepository::deleteAll(const QString& table) {
    int deleted = 0;
    // A single statement, so it is not wrapped in a transaction.
    exec(QStringLiteral("DELETE FROM ") + quotedName(table), {}, nullptr, &deleted);
    return deleted;
}

QList<qint64> BaseRepository::batchInsert(const QString& table, const QList<Row>& rows) {
    // Straight through SQLite with one prepared statement: a catalogue download stores 100,000 products and twice
    // as many discount tiers, and Qt SQL's per-value binding was most of that time.
    return transaction([&] {
        QList<qint64> ids;
        ids.reserve(rows.size());
        // Held in an optional so that the previous statement can be destroyed before the next one
        // is built.
        std::optional<SqliteStatement> insert;
        const Row* prepared = nullptr; // the row whose columns the statement was prepared for
        QVariantList values;
        for (const Row& row : rows) {
            // Rows of one batch normally share their columns: the statement is prepared once.
            if (!prepared || !sameColumns(*prepared, row)) {
                insert.reset();
                insert.emplace(db_, insertSql(table, row), QVariantList{}, QStringLiteral("inserting into ") + table);
                // The pointer stays valid because it points into rows, which outlives the loop.
                prepared = &row;
            }
            // values is reused across rows, so its storage is allocated only when a wider row
            // arrives.
            values.resize(row.size());
            for (qsizetype i = 0; i < row.size(); ++i)
                values[i] = bindable(row[i].second, int(i + 1));
            insert->rebind(values);
            // Executes the insert for this row; the id read next belongs to that row.
            insert->next();
            ids.append(insert->lastInsertRowId());
        }
        return ids;
    });
}

int BaseRepository::getcount() {
    const auto rows = exec(QStringLiteral("SELECT COUNT(*) AS n FROM Products"), {});
    // COUNT(*) without GROUP BY always returns one row. The query counts Products whatever table_
    // names.
    return rows.isEmpty() ? 0 : rows.first().value(QStringLiteral("n")).toInt();
}

BaseRepository::TransactionScope::TransactionScope(AppDatabase& db) : db_(db) {
    db_.beginTransaction();
}

BaseRepository::TransactionScope::~TransactionScope() {
    // commit() sets done_ before committing, so a commit that throws does not lead to a second
    // rollback here.
    if (done_)
        return;
    // A destructor that throws while an exception is unwinding would terminate the program, so
    // rollback errors are swallowed here.
    try {
        db_.rollbackTransaction();
    } catch (...) {
        // The failure that caused the rollback is the one the caller sees.
    }
}

void BaseRepository::TransactionScope::commit() {
    done_ = true;
    db_.commitTransaction();
}
