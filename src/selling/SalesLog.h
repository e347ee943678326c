#pragma once

#include "models/InvoiceModel.h"
#include "selling/StoredSale.h"

#include <QDateTime>
#include <QList>
#include <optional>

class AppDatabase;

// The stored sales and refunds as the sales log shows them, and the receipt of one of them for a reprint. A cheap
// object over the run's database; reads only and throws to the caller.
class SalesLog {
public:
    explicit SalesLog(AppDatabase& db) : db_(db) {}

    // The sales stored between from and to (the whole last second included), optionally only one upload state
    // (1 sent, 0 waiting, -1 refused); newest first.
    QList<InvoiceModel> invoices(const QDateTime& from, const QDateTime& to, std::optional<int> isSent) const;
    // The receipt of a stored sale exactly as it was charged (rebuildStoredSale; throws ReprintError).
    StoredSale storedSale(const InvoiceModel& invoice) const;

private:
    AppDatabase& db_;
};
