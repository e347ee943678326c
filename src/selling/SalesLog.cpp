/*
 * Forwards the sales log's two reads to InvoiceRepository and rebuildStoredSale over one database.
 */
#include "selling/SalesLog.h"

#include "selling/StoredReceipt.h"
#include "store/InvoiceRepository.h"

QList<InvoiceModel> SalesLog::invoices(const QDateTime& from, const QDateTime& to, std::optional<int> isSent) const {
    return InvoiceRepository(db_).getInvoices(from, to, isSent);
}

StoredSale SalesLog::storedSale(const InvoiceModel& invoice) const {
    return rebuildStoredSale(db_, invoice);
}
