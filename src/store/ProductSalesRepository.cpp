/*
 * Keeps one running total_quantity_sold per product code. A sales list is folded in inside one
 * transaction: each code's stored total is read, then inserted or updated. totalSold reads the
 * total back.
 */
#include "store/ProductSalesRepository.h"

#include "models/MapValue.h"

ProductSalesRepository::ProductSalesRepository(AppDatabase& db) : BaseRepository(db, QStringLiteral("ProductSales")) {}

void ProductSalesRepository::addOrUpdateProductSalesList(const QList<ProductSalesModel>& sold) {
    transaction([&] {
        for (const auto& entry : sold) {
            const auto rows =
                rawQuery(QStringLiteral("SELECT * FROM ProductSales WHERE product_code = ? LIMIT 1"), {entry.stockid});
            // A code with no row yet gets one holding only this entry's quantity.
            if (rows.isEmpty()) {
                insert({{QStringLiteral("product_code"), textValue(entry.stockid)},
                        {QStringLiteral("total_quantity_sold"), entry.Qty}});
            } else {
                // The read happens inside the loop, so a code listed twice adds both entries. For
                // example, 2 then 3 on a stored 5 gives 7 and then 10.
                const double stored = mapvalue::parseNumber(rows.first().value(QStringLiteral("total_quantity_sold")));
                update({{QStringLiteral("total_quantity_sold"), stored + entry.Qty}},
                       QStringLiteral("product_code = ?"), {entry.stockid});
            }
        }
    });
}

double ProductSalesRepository::totalSold(const QString& productCode) {
    const auto rows =
        rawQuery(QStringLiteral("SELECT total_quantity_sold FROM ProductSales WHERE product_code = ?"), {productCode});
    return rows.isEmpty() ? 0 : mapvalue::parseNumber(rows.first().value(QStringLiteral("total_quantity_sold")));
}
