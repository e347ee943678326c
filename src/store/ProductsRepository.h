#pragma once

#include "models/ProductModel.h"
#include "models/ProductTile.h"
#include "store/BaseRepository.h"
#include "store/ProductTilePager.h"

#include <QStringList>

#include <memory>
#include <vector>

// The catalogue (Products).
class ProductsRepository : public BaseRepository {
public:
    explicit ProductsRepository(AppDatabase& db);

    // Every product with the total_quantity_sold of its ProductSales row, best sellers first, never-sold last
    // (equal figures and the never sold in catalogue order). One query.
    QList<QVariantMap> getAllProducts();
    // The same products and order as records, read without a map per row (the grid's start-up load).
    QList<ProductModel> getAllProductModels();
    // The grid's view of getAllProducts and findWithFilters (same rows, same order): only the tile columns, read
    // row by row without an intermediate list, so 100,000 products load quickly and stay small in memory.
    QList<ProductTile> getAllProductTiles();
    QList<ProductTile> findTilesWithFilters(const QString& search, const QString& salesCategory,
                                            const QString& category);
    // findWithFilters as records.
    QList<ProductModel> findModelsWithFilters(const QString& search, const QString& salesCategory,
                                              const QString& category);
    // Name, description or category containing text.
    QList<QVariantMap> find(const QString& text);
    // Each non-empty text adds its condition (search in name/description, sales category, category); all empty
    // gives every product.
    QList<QVariantMap> findWithFilters(const QString& search, const QString& salesCategory, const QString& category);
    // codes is a printed list "[P1, P2]": the brackets are dropped and the parts trimmed. "" gives no rows.
    QList<QVariantMap> findbyProductCodeIn(const QString& codes);
    QList<QVariantMap> findbyProductCode(const QString& code);
    QList<QVariantMap> findbyProductBarCode(const QString& barcode);
    // The row ids of the products with a sales figure, best sellers first (ties by row): the front of the
    // popularity order that every whole-catalogue read and the grid's pages follow.
    static QString bestSellersQuery();
    // The statement of findbyProductBarCode; it stays prepared between scans.
    static const QString& barcodeQuery();
    // findbyProductBarCode as records (the scanner's look-up).
    QList<ProductModel> findModelsByBarCode(const QString& barcode);
    // All products whose barcode is one of barcodes, in one query (scanner look-ups of several candidate codes).
    QList<QVariantMap> findbyBarcodes(const QStringList& barcodes);
    int getAllProductsCount();
    QList<qint64> addBatch(const QList<ProductModel>& products);
    int deleteAll();
    // Compacts the search index once a whole catalogue is stored (the download does, in its transaction).
    void compactSearchIndex();
};
