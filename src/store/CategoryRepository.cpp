#include "store/CategoryRepository.h"

CategoryRepository::CategoryRepository() : BaseRepository(QStringLiteral("Categories")) {}

QList<QVariantMap> CategoryRepository::getAllCategory() {
    return query();
}

qint64 CategoryRepository::addCategory(const Row& row) {
    return insert(row);
}

int CategoryRepository::deleteAll() {
    return BaseRepository::deleteAll();
}
