/*
 * Reads and writes rows of Settings through BaseRepository and copies the company-detail settings
 * into Preferences. getSettingsByNames builds one placeholder per name, so the names are bound as
 * arguments rather than spliced into the SQL.
 */
#include "store/SettingsRepository.h"

#include "store/Preferences.h"

SettingsRepository::SettingsRepository(AppDatabase& db) : BaseRepository(db, QStringLiteral("Settings")) {}

QList<QVariantMap> SettingsRepository::getSettingsByNames(const QStringList& names) {
    if (names.isEmpty())
        return {};
    QStringList marks;
    QVariantList args;
    for (const QString& name : names) {
        marks << QStringLiteral("?");
        args << name;
    }
    // For example, three names give "name IN (?, ?, ?)" with the three names as arguments.
    return query(QStringLiteral("name IN (") + marks.join(QStringLiteral(", ")) + QStringLiteral(")"), args);
}

QList<QVariantMap> SettingsRepository::getSettingsbyName(const QString& name) {
    return query(QStringLiteral("name = ?"), {name});
}

qint64 SettingsRepository::addSetting(const Row& row) {
    return insert(row);
}

int SettingsRepository::deleteAllSettings() {
    return deleteAll();
}

void copyCompanyDetailsToPreferences(AppDatabase& db, Preferences& preferences) {
    const QList<QVariantMap> rows = SettingsRepository(db).getSettingsByNames(SettingNames::companyDetailNames());
    // If a name occurs in several rows, the value of whichever row comes last is the one left in
    // preferences.
    for (const QVariantMap& row : rows) {
        const QVariant value = row.value(QStringLiteral("value"));
        // A NULL value is written as a null QString instead of its toString form.
        preferences.setString(row.value(QStringLiteral("name")).toString(),
                              value.isNull() ? QString() : value.toString());
    }
    preferences.sync();
}
