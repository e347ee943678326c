#pragma once

#include "store/BaseRepository.h"

// Contact persons of customers (CustomersContacts).
class CustomerContactRepository : public BaseRepository {
public:
    explicit CustomerContactRepository(AppDatabase& db);

    qint64 addCustomerContact(const Row& row);
    int deleteAllCustomerContacts();
    // The contacts of one customer.
    QList<QVariantMap> getContactsByCustomerCode(const QString& customerCode);
};
