/*
 * Thin pass-throughs to BaseRepository for the SalesCategories table: read every row, insert one
 * row, clear the table.
 */
#include "store/SalesCategoryRepository.h"

SalesCategoryRepository::SalesCategoryRepository(AppDatabase& db)
    : BaseRepository(db, QStringLiteral("SalesCategories")) {}

QList<QVariantMap> SalesCategoryRepository::getAllCategory() {
    return query();
}

qint64 SalesCategoryRepository::addCategory(const Row& row) {
    return insert(row);
}

int SalesCategoryRepository::deleteAll() {
    return BaseRepository::deleteAll();
}
