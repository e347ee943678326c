/*
 * Binds BaseRepository's insert, deleteAll and filtered query to CustomersContacts; the only
 * filter is an exact, bound match on customerCode, and no match gives an empty list.
 */
#include "store/CustomerContactRepository.h"

CustomerContactRepository::CustomerContactRepository(AppDatabase& db)
    : BaseRepository(db, QStringLiteral("CustomersContacts")) {}

qint64 CustomerContactRepository::addCustomerContact(const Row& row) {
    return insert(row);
}

int CustomerContactRepository::deleteAllCustomerContacts() {
    return deleteAll();
}

QList<QVariantMap> CustomerContactRepository::getContactsByCustomerCode(const QString& customerCode) {
    return query(QStringLiteral("customerCode = ?"), {customerCode});
}
