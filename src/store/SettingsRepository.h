#pragma once

#include "store/BaseRepository.h"

#include <QStringList>

class Preferences;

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

// Copies the six company details of the Settings table (Company_name, address1, address2, phone, Companyno, Taxno)
// to the preference store, where receipts read them; a NULL value becomes the empty text. The catalogue download,
// the start of selling and the printer settings screen copy them.
void copyCompanyDetailsToPreferences(AppDatabase& db, Preferences& preferences);
