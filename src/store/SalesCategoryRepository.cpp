#include "store/SalesCategoryRepository.h"

SalesCategoryRepository::SalesCategoryRepository() : BaseRepository(QStringLiteral("SalesCategories")) {}

QList<QVariantMap> SalesCategoryRepository::getAllCategory() {
    return query();
}

qint64 SalesCategoryRepository::addCategory(const Row& row) {
    return insert(row);
}

int SalesCategoryRepository::deleteAll() {
    return BaseRepository::deleteAll();
}
