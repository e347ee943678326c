#pragma once

#include "models/ProductSalesModel.h"
#include "store/BaseRepository.h"

// Running sold quantity per product (ProductSales).
class ProductSalesRepository : public BaseRepository {
public:
    explicit ProductSalesRepository(AppDatabase& db);

    // Adds each entry's Qty to its product's total, in list order, all in one transaction. Joins the caller's
    // transaction when one is open (payment processing stores the invoice and the tally together).
    void addOrUpdateProductSalesList(const QList<ProductSalesModel>& sold);
    // The stored total of a product, or 0 when it has none.
    double totalSold(const QString& productCode);
};
