#pragma once

#include "models/DiscountMatrixModel.h"
#include "models/ProductModel.h"

#include <QList>

class AppDatabase;

// A new catalogue on its way in: a download's products and discount tiers are written page by page, once, into two
// new tables of the database file beside the ones in use (IncomingProducts, IncomingDiscountMatrix, each made like
// the table it stands in for), so the program never holds the whole catalogue, and the catalogue in use stays
// untouched and whole until replaceCatalogue() puts the new tables in its place in one transaction. The new tables
// carry no index while they fill: the b-tree indexes and the search index are built once, after the last row.
// Whatever was staged and not put in place is dropped with the object; tables left behind by a stopped process
// are dropped when the next staging starts.
//
// One at a time per database: a second staging while one is open fails with DatabaseError.
class CatalogueStaging {
public:
    explicit CatalogueStaging(AppDatabase& db);
    ~CatalogueStaging();
    CatalogueStaging(const CatalogueStaging&) = delete;
    CatalogueStaging& operator=(const CatalogueStaging&) = delete;

    // Stages one page, all or nothing. Throws DatabaseError.
    void add(const QList<ProductModel>& products, const QList<DiscountMatrixModel>& tiers);
    int products() const { return products_; }
    int tiers() const { return tiers_; }

    // Replaces Products and DiscountMatrix with the staged tables (rows in the order they were staged), with the
    // indexes and triggers the replaced tables had, and fills the search index. Joins the caller's transaction (the
    // caller writes the rest of the catalogue in the same one). Throws DatabaseError.
    void replaceCatalogue();

private:
    AppDatabase& db_;
    int products_ = 0;
    int tiers_ = 0;
};
