#pragma once

#include "models/CustomerModel.h"
#include "store/BaseRepository.h"

// Customers. isSynced: 0 waiting for upload, 1 known to the back office, -1 upload refused.
class CustomerRepository : public BaseRepository {
public:
    explicit CustomerRepository(AppDatabase& db);

    // Every customer, or those whose code, name, phone or e-mail contains search; each row carries its rowid
    // (customers added on the till have no code until their upload, so the rowid is what tells them apart).
    QList<QVariantMap> getContacts(const QString& search);
    // As getContacts, but only customers whose isSynced is not 0.
    QList<QVariantMap> getSyncedContacts(const QString& search);
    QList<QVariantMap> getAllCustomers();
    QList<QVariantMap> getCashCustomer();
    QList<QVariantMap> getCustomerByCustCode(const QString& code);
    // Customers with isSynced 0, each carrying its rowid.
    QList<CustomerModel> getUnSyncedCustomers();
    qint64 addCustomer(const Row& row);
    // Updates the customer with that code; an edit makes it wait for upload again (isSynced 0).
    int updateCustomer(const Row& row, const QString& code);
    // Updates the customer in that row from row, except its code, which only the upload gives; the customer
    // waits for upload again (isSynced 0, SyncedAt and the last upload error cleared).
    int updateCustomerById(const Row& row, qint64 rowid);
    // A customer whose upload was refused (isSynced -1) waits for the next upload again; the error is cleared.
    // Returns 0 when the row is not in the refused state.
    int retryCustomerUpload(qint64 rowid);
    // Upload marks by e-mail.
    int markCustomerAsSynced(const QString& email, const QString& code);
    int markCustomerSyncFailed(const QString& email, const QString& message);
    // Upload marks by row id: two customers may share an e-mail (or have none).
    int markCustomerAsSyncedById(qint64 rowid, const QString& code);
    int markCustomerSyncFailedById(qint64 rowid, const QString& message);
    // Upload marks for the row posted (posted.rowid) that apply only while the row still waits and holds the
    // values that were posted (name, e-mail, phone, address; a missing one was posted as ""). A row edited
    // while its upload was in flight keeps waiting (isSynced 0) so the edit is posted on the next upload.
    // The code the back office returned is stored either way, so an edit cannot lose it.
    // Each returns 1 when the mark was applied, 0 when the row was left waiting (or is gone).
    int markPostedCustomerAsSynced(const CustomerModel& posted, const QString& code);
    int markPostedCustomerSyncFailed(const CustomerModel& posted, const QString& message);
    int deleteAllCustomers();
    // Deletes the customers known to the back office (isSynced 1), keeping those added on the till that still
    // wait for upload or were refused: a directory download must not lose them.
    int deleteSyncedCustomers();
};
