/*
 * Keeps everything the simulator receives in its own SQLite connection, registered under a name
 * unique to this instance. The constructor opens the file and creates three tables: documents,
 * keyed by kind and file name; posts, counting every post under the same key; and customers, keyed
 * by an autoincrement id. countPost, storeDocument and addCustomer each run their own statements
 * on that connection, so a caller that wraps several of them in a Transaction gets them committed
 * or rolled back together. received() and customerDirectoryEntries() read the rows back as JSON,
 * and reset() empties all three tables.
 */
#include "SimStore.h"

#include <QDateTime>
#include <QSqlError>
#include <QSqlQuery>
#include <QUuid>
#include <QVariant>
#include <stdexcept>

using nlohmann::ordered_json;

namespace {

QString now() {
    return QDateTime::currentDateTime().toString(Qt::ISODateWithMs);
}

// Stored documents are dump() output, so they normally parse back. Parsing runs without
// exceptions, and text that is not JSON comes back as a JSON string, so one unreadable row still
// lets the rest of received() be built.
ordered_json parseStored(const QString& text) {
    auto json = ordered_json::parse(text.toStdString(), nullptr, false);
    return json.is_discarded() ? ordered_json(text.toStdString()) : json;
}

// A NULL column gives an empty QVariant, which comes out as an empty string here rather than
// failing.
std::string str(const QVariant& v) {
    return v.toString().toStdString();
}

} // namespace

// A fresh UUID in the connection name keeps two stores in one process from sharing or replacing
// each other's connection, and lets the destructor remove only its own.
SimStore::SimStore(const QString& path)
    : connectionName_(QStringLiteral("backoffice-sim-") + QUuid::createUuid().toString(QUuid::WithoutBraces)) {
    auto database = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), connectionName_);
    database.setDatabaseName(path);
    if (!database.open())
        throw std::runtime_error("cannot open " + path.toStdString() + ": " +
                                 database.lastError().text().toStdString());
    // In WAL mode readers do not block the writer, so a separate --dump process can read the file
    // while the simulator is still writing to it.
    exec(QStringLiteral("PRAGMA journal_mode=WAL"));
    // The (kind, filename) primary key is what makes storeDocument's INSERT OR IGNORE keep only
    // the first copy of a document.
    exec(QStringLiteral("CREATE TABLE IF NOT EXISTS documents (kind TEXT NOT NULL, filename TEXT NOT NULL, "
                        "command TEXT, document TEXT, receivedAt TEXT, PRIMARY KEY (kind, filename))"));
    // Post counts live apart from the documents, so a post is counted even when its document is
    // not stored, for example when it is refused or faulted.
    exec(QStringLiteral("CREATE TABLE IF NOT EXISTS posts (kind TEXT NOT NULL, filename TEXT NOT NULL, "
                        "posts INTEGER NOT NULL, PRIMARY KEY (kind, filename))"));
    // customers has no unique key; addCustomer looks up an identical customer itself, and posts
    // starts at 1 for a new row.
    exec(QStringLiteral("CREATE TABLE IF NOT EXISTS customers (id INTEGER PRIMARY KEY AUTOINCREMENT, "
                        "customerCode TEXT, name TEXT, email TEXT, phone TEXT, address TEXT, document TEXT, "
                        "receivedAt TEXT, posts INTEGER NOT NULL)"));
}

SimStore::~SimStore() {
    QSqlDatabase::removeDatabase(connectionName_);
}

// Passing false returns the connection opened in the constructor without trying to reopen it. Each
// call returns a temporary handle, so none is still held when the destructor removes the
// connection.
QSqlDatabase SimStore::db() const {
    return QSqlDatabase::database(connectionName_, false);
}

// Used for schema statements and deletes that bind no values; any failure becomes an exception.
void SimStore::exec(const QString& sql) const {
    QSqlQuery q(db());
    if (!q.exec(sql))
        throw std::runtime_error("SQL failed: " + q.lastError().text().toStdString());
}

// These strings are the values stored in the kind columns, so changing one would detach rows
// already on disk from their kind. A value outside the enum gives an empty name.
QString SimStore::kindName(Kind kind) {
    switch (kind) {
    case Kind::Invoice:
        return QStringLiteral("invoice");
    case Kind::Refund:
        return QStringLiteral("refund");
    case Kind::TillLog:
        return QStringLiteral("tilllog");
    }
    return {};
}

// An upsert: the first post of a key inserts 1 and every later post adds 1. The count is then read
// back, so the third post of an invoice returns 3. The two statements are separate; inside a
// Transaction they commit together.
int SimStore::countPost(Kind kind, const QString& filename) {
    QSqlQuery q(db());
    q.prepare(QStringLiteral("INSERT INTO posts (kind, filename, posts) VALUES (?, ?, 1) "
                             "ON CONFLICT (kind, filename) DO UPDATE SET posts = posts + 1"));
    q.addBindValue(kindName(kind));
    q.addBindValue(filename);
    if (!q.exec())
        throw std::runtime_error("cannot count post: " + q.lastError().text().toStdString());
    q.prepare(QStringLiteral("SELECT posts FROM posts WHERE kind = ? AND filename = ?"));
    q.addBindValue(kindName(kind));
    q.addBindValue(filename);
    if (!q.exec() || !q.next())
        throw std::runtime_error("cannot read post count: " + q.lastError().text().toStdString());
    return q.value(0).toInt();
}

SimStore::Transaction::Transaction(SimStore& store) : store_(store) {
    if (!store_.db().transaction())
        throw std::runtime_error("cannot begin a transaction: " + store_.db().lastError().text().toStdString());
}

// Reached without commit(), for example while an exception unwinds, so anything written inside the
// transaction is discarded.
SimStore::Transaction::~Transaction() {
    if (open_)
        store_.db().rollback();
}

void SimStore::Transaction::commit() {
    // The error text is read before the rollback, because the rollback would replace lastError.
    // open_ is cleared first so the destructor does not roll back a second time.
    if (!store_.db().commit()) {
        const auto why = store_.db().lastError().text().toStdString();
        store_.db().rollback();
        open_ = false;
        throw std::runtime_error("cannot commit: " + why);
    }
    open_ = false;
}

// With INSERT OR IGNORE, a key that already exists affects 0 rows, so the result is false and the
// first copy keeps its command, document and receivedAt.
bool SimStore::storeDocument(Kind kind, const QString& filename, const QString& command, const ordered_json& document) {
    QSqlQuery q(db());
    q.prepare(QStringLiteral("INSERT OR IGNORE INTO documents (kind, filename, command, document, receivedAt) "
                             "VALUES (?, ?, ?, ?, ?)"));
    q.addBindValue(kindName(kind));
    q.addBindValue(filename);
    q.addBindValue(command);
    q.addBindValue(QString::fromStdString(document.dump()));
    q.addBindValue(now());
    if (!q.exec())
        throw std::runtime_error("cannot store document: " + q.lastError().text().toStdString());
    return q.numRowsAffected() == 1;
}

SimStore::AddedCustomer SimStore::addCustomer(const QString& name, const QString& email, const QString& phone,
                                              const QString& address, const ordered_json& document) {
    QSqlQuery q(db());
    // The match uses name, e-mail and phone exactly; the address plays no part, and only the first
    // matching row is used.
    q.prepare(QStringLiteral("SELECT id, customerCode FROM customers WHERE name = ? AND email = ? AND phone = ?"));
    q.addBindValue(name);
    q.addBindValue(email);
    q.addBindValue(phone);
    if (!q.exec())
        throw std::runtime_error("cannot look up customer: " + q.lastError().text().toStdString());
    if (q.next()) {
        const auto id = q.value(0).toLongLong();
        const auto code = q.value(1).toString();
        // For a known customer only the post counter rises; the stored document and address stay
        // as they were first received.
        QSqlQuery u(db());
        u.prepare(QStringLiteral("UPDATE customers SET posts = posts + 1 WHERE id = ?"));
        u.addBindValue(id);
        if (!u.exec())
            throw std::runtime_error("cannot count customer post: " + u.lastError().text().toStdString());
        return {code, false};
    }
    q.prepare(QStringLiteral("INSERT INTO customers (name, email, phone, address, document, receivedAt, posts) "
                             "VALUES (?, ?, ?, ?, ?, ?, 1)"));
    q.addBindValue(name);
    q.addBindValue(email);
    q.addBindValue(phone);
    q.addBindValue(address);
    q.addBindValue(QString::fromStdString(document.dump()));
    q.addBindValue(now());
    if (!q.exec())
        throw std::runtime_error("cannot store customer: " + q.lastError().text().toStdString());
    // The code is built from the autoincrement id, so it is written by a second statement once the
    // insert has produced that id. The id is zero-padded to at least five digits: id 7 gives
    // WEB00007, and id 123456 gives WEB123456.
    const auto id = q.lastInsertId().toLongLong();
    const auto code = QStringLiteral("WEB%1").arg(id, 5, 10, QLatin1Char('0'));
    q.prepare(QStringLiteral("UPDATE customers SET customerCode = ? WHERE id = ?"));
    q.addBindValue(code);
    q.addBindValue(id);
    if (!q.exec())
        throw std::runtime_error("cannot store customer code: " + q.lastError().text().toStdString());
    return {code, true};
}

// Entries come in id order, which is creation order. Tax group, reward points and reward status
// are fixed values, not stored ones.
ordered_json SimStore::customerDirectoryEntries() const {
    ordered_json list = ordered_json::array();
    QSqlQuery q(db());
    if (!q.exec(QStringLiteral("SELECT customerCode, name, email, phone, address FROM customers ORDER BY id")))
        throw std::runtime_error("cannot read customers: " + q.lastError().text().toStdString());
    while (q.next()) {
        list.push_back({{"customerCode", str(q.value(0))},
                        {"customerName", str(q.value(1))},
                        {"customerEmail", str(q.value(2))},
                        {"customerPhone", str(q.value(3))},
                        {"taxgroupname", "STANDARD"},
                        {"rewardpoints", "0"},
                        {"rewardprogramstatus", "no"},
                        {"customerAddress", str(q.value(4))}});
    }
    return list;
}

ordered_json SimStore::received() const {
    ordered_json out;
    const std::pair<Kind, const char*> groups[] = {
        {Kind::Invoice, "invoices"}, {Kind::Refund, "refunds"}, {Kind::TillLog, "tillLogs"}};
    for (const auto& [kind, key] : groups) {
        ordered_json list = ordered_json::array();
        QSqlQuery q(db());
        // The LEFT JOIN keeps a document that has no posts row; its NULL count reads as 0.
        // Ordering by rowid lists documents in the order they were stored.
        q.prepare(QStringLiteral("SELECT d.filename, d.command, p.posts, d.receivedAt, d.document FROM documents d "
                                 "LEFT JOIN posts p ON p.kind = d.kind AND p.filename = d.filename "
                                 "WHERE d.kind = ? ORDER BY d.rowid"));
        q.addBindValue(kindName(kind));
        if (!q.exec())
            throw std::runtime_error("cannot read documents: " + q.lastError().text().toStdString());
        while (q.next()) {
            list.push_back({{"filename", str(q.value(0))},
                            {"command", str(q.value(1))},
                            {"posts", q.value(2).toInt()},
                            {"receivedAt", str(q.value(3))},
                            {"document", parseStored(q.value(4).toString())}});
        }
        out[key] = list;
    }
    ordered_json customers = ordered_json::array();
    QSqlQuery q(db());
    if (!q.exec(QStringLiteral("SELECT customerCode, posts, receivedAt, document FROM customers ORDER BY id")))
        throw std::runtime_error("cannot read customers: " + q.lastError().text().toStdString());
    while (q.next()) {
        customers.push_back({{"customerCode", str(q.value(0))},
                             {"posts", q.value(1).toInt()},
                             {"receivedAt", str(q.value(2))},
                             {"document", parseStored(q.value(3).toString())}});
    }
    out["customers"] = customers;
    // Every post counted, including those refused or answered with a fault, so tests can check "never twice".
    ordered_json posts = ordered_json::array();
    // Reusing q: exec() discards the customers result and runs the new statement.
    if (!q.exec(QStringLiteral("SELECT kind, filename, posts FROM posts ORDER BY rowid")))
        throw std::runtime_error("cannot read post counts: " + q.lastError().text().toStdString());
    while (q.next())
        posts.push_back({{"kind", str(q.value(0))}, {"filename", str(q.value(1))}, {"posts", q.value(2).toInt()}});
    out["posts"] = posts;
    return out;
}

// Only rows are deleted. Because customers uses AUTOINCREMENT, SQLite does not reuse ids after
// deletion, so the customer codes issued after a reset keep counting up instead of starting again.
void SimStore::reset() {
    exec(QStringLiteral("DELETE FROM documents"));
    exec(QStringLiteral("DELETE FROM posts"));
    exec(QStringLiteral("DELETE FROM customers"));
}
