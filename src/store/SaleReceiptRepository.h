#pragma once

#include "store/BaseRepository.h"

#include <optional>

// SaleReceipts: beside each stored sale or refund (by its Invoices row id), the priced sale it was charged as, as
// JSON text. The uploaded document has no room for what a receipt prints (tax per line, the tier, the service
// charge), so the sales log reprints from this.
class SaleReceiptRepository : public BaseRepository {
public:
    explicit SaleReceiptRepository(AppDatabase& db);

    // Joins an open transaction, so a sale and its priced sale are stored together or not at all.
    void addSaleReceipt(qint64 invoiceId, const QString& pricedSale);
    // Nothing for rows stored before priced sales were kept.
    std::optional<QString> getSaleReceipt(qint64 invoiceId);
};
