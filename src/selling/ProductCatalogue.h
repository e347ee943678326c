#pragma once

#include "models/CategoryModel.h"
#include "models/ProductModel.h"
#include "models/ProductTile.h"
#include "models/SalesCategoryModel.h"
#include "selling/BarcodeLookup.h"

#include <QList>
#include <QString>
#include <memory>
#include <optional>

class AppDatabase;
class CartProvider;
class ProductTilePager;

// Tiles of the grid read a page at a time as it scrolls, in the catalogue's order (best sellers first).
class ProductTilePages {
public:
    // Up to count more tiles; fewer only at the end. Throws DatabaseError.
    QList<ProductTile> next(int count);
    bool atEnd() const;

private:
    friend class ProductCatalogue;
    explicit ProductTilePages(std::shared_ptr<ProductTilePager> pager) : pager_(std::move(pager)) {}
    std::shared_ptr<ProductTilePager> pager_;
};

// The catalogue as the selling screens see it: the grid's tiles, a product's full record, its option products,
// scanned codes and the two kinds of categories. A cheap object over the run's database; every read throws
// DatabaseError (or MappingError for a row that cannot be read) to the caller.
class ProductCatalogue {
public:
    explicit ProductCatalogue(AppDatabase& db) : db_(db) {}
    // The catalogue cart sells from.
    static ProductCatalogue of(const CartProvider& cart);

    ProductTilePages allProducts() const;
    ProductTilePages filtered(const QString& search, const QString& salesCategory, const QString& category) const;

    // The full record of a product; nullopt when no product has that code (any more).
    std::optional<ProductModel> product(const QString& code) const;
    // The products the product names as its options, each with quantity 0 (nothing chosen yet).
    QList<ProductModel> salesOptions(const ProductModel& product) const;
    // What a scanned code does (selling/BarcodeLookup.h: handleScannedCode).
    ScanOutcome scan(const QString& code) const;

    QList<SalesCategoryModel> salesCategories() const;
    QList<CategoryModel> categories() const;

private:
    AppDatabase& db_;
};
