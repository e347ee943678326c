#pragma once

#include "store/BaseRepository.h"

#include <QStringList>

// Named values from the catalogue (Settings); a name may occur more than once.
class SettingsRepository : public BaseRepository {
public:
    explicit SettingsRepository(AppDatabase& db);

    // Rows whose name is one of names ("" list gives no rows).
    QList<QVariantMap> getSettingsByNames(const QStringList& names);
    QList<QVariantMap> getSettingsbyName(const QString& name);
    qint64 addSetting(const Row& row);
    int deleteAllSettings();
};
