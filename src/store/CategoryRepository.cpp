/*
 * Binds BaseRepository's generic query, insert and deleteAll to the Categories table; each method
 * forwards unchanged and adds no logic of its own.
 */
#include "store/CategoryRepository.h"

CategoryRepository::CategoryRepository(AppDatabase& db) : BaseRepository(db, QStringLiteral("Categories")) {}

QList<QVariantMap> CategoryRepository::getAllCategory() {
    return query();
}

qint64 CategoryRepository::addCategory(const Row& row) {
    return insert(row);
}

int CategoryRepository::deleteAll() {
    return BaseRepository::deleteAll();
}
