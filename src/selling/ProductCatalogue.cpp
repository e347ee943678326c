/*
 * A read-only catalogue over the run's database for the selling screens. Each method builds a
 * repository or pager over db_ when it is called, reads, and maps the rows into models, so nothing
 * is cached between calls. ProductTilePages holds its pager through a shared_ptr, so copies of one
 * page set share and advance the same cursor.
 */
#include "selling/ProductCatalogue.h"

#include "selling/CartProvider.h"
#include "store/CategoryRepository.h"
#include "store/ProductTilePager.h"
#include "store/ProductsRepository.h"
#include "store/SalesCategoryRepository.h"

QList<ProductTile> ProductTilePages::next(int count) {
    return pager_->next(count);
}

bool ProductTilePages::atEnd() const {
    return pager_->atEnd();
}

ProductCatalogue ProductCatalogue::of(const CartProvider& cart) {
    return ProductCatalogue(cart.database());
}

ProductTilePages ProductCatalogue::allProducts() const {
    return ProductTilePages(ProductTilePager::allProducts(db_));
}

ProductTilePages ProductCatalogue::filtered(const QString& search, const QString& salesCategory,
                                            const QString& category) const {
    return ProductTilePages(ProductTilePager::filtered(db_, search, salesCategory, category));
}

// When several rows carry the code, only the first row the repository returns becomes the product.
std::optional<ProductModel> ProductCatalogue::product(const QString& code) const {
    const QList<QVariantMap> rows = ProductsRepository(db_).findbyProductCode(code);
    if (rows.isEmpty())
        return std::nullopt;
    return ProductModel::fromMap(rows.first());
}

QList<ProductModel> ProductCatalogue::salesOptions(const ProductModel& product) const {
    QList<ProductModel> options;
    // The option codes come from the product's p_salesoptionName, passed whole to
    // findbyProductCodeIn; the options keep the order of the returned rows.
    for (const QVariantMap& row : ProductsRepository(db_).findbyProductCodeIn(product.p_salesoptionName)) {
        ProductModel option = ProductModel::fromMap(row);
        // Zeroed so that no option counts as chosen until the cashier picks it, whatever quantity
        // the catalogue row holds.
        option.p_Quantity = 0;
        options.append(std::move(option));
    }
    return options;
}

ScanOutcome ProductCatalogue::scan(const QString& code) const {
    return handleScannedCode(db_, code);
}

QList<SalesCategoryModel> ProductCatalogue::salesCategories() const {
    QList<SalesCategoryModel> out;
    for (const QVariantMap& row : SalesCategoryRepository(db_).getAllCategory())
        out.append(SalesCategoryModel::fromMap(row));
    return out;
}

QList<CategoryModel> ProductCatalogue::categories() const {
    QList<CategoryModel> out;
    for (const QVariantMap& row : CategoryRepository(db_).getAllCategory())
        out.append(CategoryModel::fromMap(row));
    return out;
}
