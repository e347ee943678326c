/*
 * Customer table access for the till, built on BaseRepository's query, rawQuery, update and
 * transaction helpers. Search lists go through kSearch and searchArgs, which make one substring
 * pattern for the code, name, phone and e-mail columns. The upload cycle drives isSynced:
 * getUnSyncedCustomers hands out waiting rows with their rowids, each result is written back
 * through one of the mark methods, and any local edit puts isSynced back to 0. The markPosted pair
 * applies only while kStillAsPosted still matches the row, so a row edited during the upload is
 * not marked.
 */
#include "store/CustomerRepository.h"

#include "models/MapValue.h"

#include <QDateTime>
#include <QStringList>
#include <algorithm>

namespace {
const QString kSearch =
    QStringLiteral("(Cust_code LIKE ? OR Cust_name LIKE ? OR Cust_phone LIKE ? OR Cust_email LIKE ?)");

QVariantList searchArgs(const QString& search) {
    // E.g. "ann" becomes "%ann%" and is bound four times, once per column of kSearch; SQLite's
    // LIKE ignores ASCII letter case by default.
    const QString pattern = QStringLiteral("%") + search + QStringLiteral("%");
    return {pattern, pattern, pattern, pattern};
}

// The row still waits and holds what was posted (rowid, name, e-mail, phone, address bound in that order).
const QString kStillAsPosted =
    QStringLiteral("rowid = ? AND isSynced = 0 AND IFNULL(Cust_name, '') = ? AND IFNULL(Cust_email, '') = ? "
                   "AND IFNULL(Cust_phone, '') = ? AND IFNULL(Cust_address, '') = ?");

// A null QString binds as SQL NULL, which equals nothing: what was posted as "" is compared as "".
QString postedText(const QString& value) {
    return value.isNull() ? QStringLiteral("") : value;
}

QVariantList postedArgs(const CustomerModel& posted) {
    // Dereferences rowid directly: both callers return 0 before this when posted.rowid is empty.
    // An absent optional field becomes "", which matches the IFNULL(..., '') side of
    // kStillAsPosted.
    return {*posted.rowid, postedText(posted.Cust_name), postedText(posted.Cust_email.value_or(QString())),
            postedText(posted.Cust_phone.value_or(QString())), postedText(posted.Cust_address.value_or(QString()))};
}

QString now() {
    return mapvalue::isoText(QDateTime::currentDateTime());
}
} // namespace

CustomerRepository::CustomerRepository(AppDatabase& db) : BaseRepository(db, QStringLiteral("Customers")) {}

QList<QVariantMap> CustomerRepository::getContacts(const QString& search) {
    // An empty search lists every customer; the rowid alias puts rowid into each map as a named
    // column.
    if (search.isEmpty())
        return rawQuery(QStringLiteral("SELECT rowid AS rowid, * FROM Customers"));
    return rawQuery(QStringLiteral("SELECT rowid AS rowid, * FROM Customers WHERE ") + kSearch, searchArgs(search));
}

QList<QVariantMap> CustomerRepository::getSyncedContacts(const QString& search) {
    // A missing isSynced reads as 0, as the record reads it.
    if (search.isEmpty())
        return rawQuery(QStringLiteral("SELECT * FROM Customers WHERE IFNULL(isSynced, 0) != 0"));
    return rawQuery(QStringLiteral("SELECT * FROM Customers WHERE IFNULL(isSynced, 0) != 0 AND ") + kSearch,
                    searchArgs(search));
}

QList<QVariantMap> CustomerRepository::getAllCustomers() {
    return query();
}

QList<QVariantMap> CustomerRepository::getCashCustomer() {
    // The walk-in customer is the row whose code is the fixed text CASH; the list may be empty or
    // hold several rows.
    return query(QStringLiteral("Cust_code = ?"), {QStringLiteral("CASH")});
}

QList<QVariantMap> CustomerRepository::getCustomerByCustCode(const QString& code) {
    return query(QStringLiteral("Cust_code = ?"), {code});
}

QList<CustomerModel> CustomerRepository::getUnSyncedCustomers() {
    // isSynced is bound as 0, so refused rows (-1) and rows whose isSynced is NULL are not
    // returned.
    return CustomerModel::fromMap(
        rawQuery(QStringLiteral("SELECT rowid AS rowid, * FROM Customers WHERE isSynced = ?"), {0}));
}

qint64 CustomerRepository::addCustomer(const Row& row) {
    return insert(row);
}

int CustomerRepository::updateCustomer(const Row& row, const QString& code) {
    // An edited customer must reach the back office again.
    Row values;
    // Drops any isSynced the caller passed, in any letter case, so it cannot override the 0
    // appended below.
    for (const auto& entry : row)
        if (entry.first.compare(QLatin1String("isSynced"), Qt::CaseInsensitive) != 0)
            values.append(entry);
    values.append({QStringLiteral("isSynced"), 0});
    return update(values, QStringLiteral("Cust_code = ?"), {code});
}

int CustomerRepository::updateCustomerById(const Row& row, qint64 rowid) {
    // Columns owned by the upload cycle; matching ignores case, so a caller's "cust_code" is
    // dropped too.
    static const QStringList kept{QStringLiteral("Cust_code"), QStringLiteral("isSynced"), QStringLiteral("SyncedAt"),
                                  QStringLiteral("errorMessage"), QStringLiteral("errorAt")};
    Row values;
    for (const auto& entry : row) {
        const bool skip = std::any_of(kept.begin(), kept.end(), [&](const QString& name) {
            return entry.first.compare(name, Qt::CaseInsensitive) == 0;
        });
        if (!skip)
            values.append(entry);
    }
    // Resets the upload state: waiting again, with the old sent time and error cleared.
    values.append({QStringLiteral("isSynced"), 0});
    values.append({QStringLiteral("SyncedAt"), QVariant()});
    values.append({QStringLiteral("errorMessage"), QVariant()});
    values.append({QStringLiteral("errorAt"), QVariant()});
    return update(values, QStringLiteral("rowid = ?"), {rowid});
}

int CustomerRepository::retryCustomerUpload(qint64 rowid) {
    // The isSynced = -1 condition leaves waiting and synced rows alone, and then 0 is returned.
    return update({{QStringLiteral("isSynced"), 0},
                   {QStringLiteral("errorMessage"), QVariant()},
                   {QStringLiteral("errorAt"), QVariant()}},
                  QStringLiteral("rowid = ? AND isSynced = ?"), {rowid, -1});
}

int CustomerRepository::markCustomerAsSynced(const QString& email, const QString& code) {
    // Every row with this e-mail is marked; an empty e-mail matches each row stored with "", but
    // no row whose e-mail is NULL.
    return update(
        {{QStringLiteral("isSynced"), 1}, {QStringLiteral("SyncedAt"), now()}, {QStringLiteral("Cust_code"), code}},
        QStringLiteral("Cust_email = ?"), {email});
}

int CustomerRepository::markCustomerSyncFailed(const QString& email, const QString& message) {
    return update({{QStringLiteral("isSynced"), -1},
                   {QStringLiteral("errorMessage"), message},
                   {QStringLiteral("errorAt"), now()}},
                  QStringLiteral("Cust_email = ?"), {email});
}

int CustomerRepository::markCustomerAsSyncedById(qint64 rowid, const QString& code) {
    return update(
        {{QStringLiteral("isSynced"), 1}, {QStringLiteral("SyncedAt"), now()}, {QStringLiteral("Cust_code"), code}},
        QStringLiteral("rowid = ?"), {rowid});
}

int CustomerRepository::markCustomerSyncFailedById(qint64 rowid, const QString& message) {
    return update({{QStringLiteral("isSynced"), -1},
                   {QStringLiteral("errorMessage"), message},
                   {QStringLiteral("errorAt"), now()}},
                  QStringLiteral("rowid = ?"), {rowid});
}

int CustomerRepository::markPostedCustomerAsSynced(const CustomerModel& posted, const QString& code) {
    if (!posted.rowid)
        return 0;
    // Both updates run in one transaction, so the code is stored together with the synced mark, or
    // on its own, never half-way.
    return transaction([&] {
        const int marked = update(
            {{QStringLiteral("isSynced"), 1}, {QStringLiteral("SyncedAt"), now()}, {QStringLiteral("Cust_code"), code}},
            kStillAsPosted, postedArgs(posted));
        // The guarded update matched nothing because the row changed or is gone: only the code is
        // written, by rowid alone, and the row keeps isSynced 0.
        if (marked == 0)
            update({{QStringLiteral("Cust_code"), code}}, QStringLiteral("rowid = ?"), {*posted.rowid});
        return marked;
    });
}

int CustomerRepository::markPostedCustomerSyncFailed(const CustomerModel& posted, const QString& message) {
    if (!posted.rowid)
        return 0;
    // There is no code to keep here, so no transaction: a changed row simply stays waiting and 0
    // is returned.
    return update({{QStringLiteral("isSynced"), -1},
                   {QStringLiteral("errorMessage"), message},
                   {QStringLiteral("errorAt"), now()}},
                  kStillAsPosted, postedArgs(posted));
}

int CustomerRepository::deleteAllCustomers() {
    return deleteAll();
}

int CustomerRepository::deleteSyncedCustomers() {
    int deleted = 0;
    // exec reports the affected count through its last argument; rows with isSynced 0, -1 or NULL
    // survive.
    exec(QStringLiteral("DELETE FROM Customers WHERE isSynced = ?"), {1}, nullptr, &deleted);
    return deleted;
}
