/*
 * Binds BaseRepository's generic query, insert and deleteAll to the Locations table; each method
 * forwards unchanged and adds no logic of its own.
 */
#include "store/LocationRepository.h"

LocationRepository::LocationRepository(AppDatabase& db) : BaseRepository(db, QStringLiteral("Locations")) {}

QList<QVariantMap> LocationRepository::getAllLocations() {
    return query();
}

qint64 LocationRepository::addLocation(const Row& row) {
    return insert(row);
}

int LocationRepository::deleteAllLocations() {
    return deleteAll();
}
