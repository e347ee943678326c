/*
 * Declares the Categories repository: read every row, insert one row, or empty the table.
 */
#pragma once

#include "store/BaseRepository.h"

// Product categories (Categories).
class CategoryRepository : public BaseRepository {
public:
    explicit CategoryRepository(AppDatabase& db);

    QList<QVariantMap> getAllCategory();
    qint64 addCategory(const Row& row);
    int deleteAll();
};
