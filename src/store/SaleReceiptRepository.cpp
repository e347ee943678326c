/*
 * Stores one priced-sale text per invoice id in SaleReceipts and reads it back through the base
 * repository's insert and query.
 */
#include "store/SaleReceiptRepository.h"

SaleReceiptRepository::SaleReceiptRepository(AppDatabase& db) : BaseRepository(db, QStringLiteral("SaleReceipts")) {}

void SaleReceiptRepository::addSaleReceipt(qint64 invoiceId, const QString& pricedSale) {
    insert(Row{{QStringLiteral("invoiceId"), invoiceId}, {QStringLiteral("pricedSale"), pricedSale}});
}

std::optional<QString> SaleReceiptRepository::getSaleReceipt(qint64 invoiceId) {
    const QList<QVariantMap> rows = query(QStringLiteral("invoiceId = ?"), {invoiceId});
    if (rows.isEmpty())
        return std::nullopt;
    // If several rows share the id, the first row returned is used; a NULL pricedSale gives an
    // empty QString rather than nullopt.
    return rows.first().value(QStringLiteral("pricedSale")).toString();
}
