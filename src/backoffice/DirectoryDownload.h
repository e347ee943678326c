#pragma once

#include "backoffice/BackofficeContext.h"
#include "backoffice/DownloadProgress.h"

#include <QCoreApplication>
#include <QCoroTask>

// The text of the wait dialog of the customer, contact and location downloads.
inline constexpr const char* directoryWaitText =
    QT_TRANSLATE_NOOP("DirectoryDownload", "Fetching Customers and Contacts");

// Downloads the customer directory ("getDebtorsListbyMobile") into Customers. Accepted when data.status is exactly
// "success"; every downloaded customer is stored as known to the back office (isSynced 1, SyncedAt now). Customers
// added on the till that are not yet known to the back office (isSynced other than 1) are kept, and a downloaded
// customer that is one of them (same code, or same name, e-mail and phone) is not added beside it.
// Returns the number of customers stored; 0 and nothing changed when the back office refuses.
// No reply or a reply of the wrong shape throws DownloadError and changes nothing.
QCoro::Task<int> fetchAllCustomers(BackofficeContext& context, DownloadProgress& progress);

// Downloads the customers' contact persons ("getContactList") into CustomersContacts, replacing them. Accepted as
// above; a contactList that is not a list counts as empty. Failures as above.
QCoro::Task<int> fetchAllCustomersContacts(BackofficeContext& context, DownloadProgress& progress);

// Downloads the store locations ("locationlist") into Locations, replacing them, when Status reads "SUCCESS" in any
// case and data is not empty; list elements that are not objects are skipped. Returns the number stored, or
// nullopt when the reply was a refusal (nothing changed). Failures as above.
QCoro::Task<std::optional<int>> fetchAllLocations(BackofficeContext& context, DownloadProgress& progress);
