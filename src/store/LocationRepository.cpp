#include "store/LocationRepository.h"

LocationRepository::LocationRepository() : BaseRepository(QStringLiteral("Locations")) {}

QList<QVariantMap> LocationRepository::getAllLocations() {
    return query();
}

qint64 LocationRepository::addLocation(const Row& row) {
    return insert(row);
}

int LocationRepository::deleteAllLocations() {
    return deleteAll();
}
