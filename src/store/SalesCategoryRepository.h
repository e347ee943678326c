/*
 * Declares a repository bound to SalesCategories with list, insert and clear-all calls.
 */
#pragma once

#include "store/BaseRepository.h"

// Sales categories (SalesCategories).
class SalesCategoryRepository : public BaseRepository {
public:
    explicit SalesCategoryRepository(AppDatabase& db);

    QList<QVariantMap> getAllCategory();
    qint64 addCategory(const Row& row);
    int deleteAll();
};
