/*
 * Declares the Locations repository: read every row, insert one row, or empty the table.
 */
#pragma once

#include "store/BaseRepository.h"

// Store locations (Locations).
class LocationRepository : public BaseRepository {
public:
    explicit LocationRepository(AppDatabase& db);

    QList<QVariantMap> getAllLocations();
    qint64 addLocation(const Row& row);
    int deleteAllLocations();
};
