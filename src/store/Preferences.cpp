/*
 * Wraps one QSettings INI file as the preference store. The typed getters turn stored text into
 * values, or into nullopt when the key is absent or unreadable, and the setters write through
 * QSettings. clear() removes everything except the till-owned keys and the wrong-entry streaks.
 * initializePreferenceDefaults fills the absent keys at start-up and then syncs, so the file
 * itself holds the defaults.
 */
#include "store/Preferences.h"

#include "common/AppPaths.h"
#include "store/AccountBinding.h"
#include "store/PreferenceSettings.h"
#include "store/WrongEntryLimit.h"

#include <QStringList>

QStringList SettingNames::companyDetailNames() {
    return {QString::fromLatin1(Company_name), QString::fromLatin1(address1),  QString::fromLatin1(address2),
            QString::fromLatin1(phone),        QString::fromLatin1(Companyno), QString::fromLatin1(Taxno)};
}

// An empty path selects preferences.ini in the app data directory. restrictToOwner is applied to
// the file name at once, and again after each sync.
Preferences::Preferences(const QString& path)
    : settings_(std::make_unique<QSettings>(path.isEmpty() ? appDataDir() + QStringLiteral("/preferences.ini") : path,
                                            QSettings::IniFormat)) {
    restrictToOwner(settings_->fileName());
}

Preferences::~Preferences() {
    settings_->sync();
}

// Gives nullopt only for an absent key. An INI line such as a = b, c reads back as a list and is
// joined to "b, c".
std::optional<QString> Preferences::getString(const QString& key) const {
    if (!settings_->contains(key))
        return std::nullopt;
    const QVariant v = settings_->value(key);
    // An INI value with an unquoted comma reads back as a list; it is still one text.
    if (v.typeId() == QMetaType::QStringList)
        return v.toStringList().join(QStringLiteral(", "));
    return v.toString();
}

// A value already typed bool returns directly. Text is trimmed and lower-cased, so " TRUE " reads
// true and "yes" reads as absent.
std::optional<bool> Preferences::getBool(const QString& key) const {
    if (!settings_->contains(key))
        return std::nullopt;
    const QVariant v = settings_->value(key);
    if (v.typeId() == QMetaType::Bool)
        return v.toBool();
    const QString text = v.toString().trimmed().toLower();
    if (text == QLatin1String("true") || text == QLatin1String("1"))
        return true;
    if (text == QLatin1String("false") || text == QLatin1String("0"))
        return false;
    return std::nullopt;
}

// Goes through text so that an INI string and a stored int read alike: " 42 " gives 42, while
// "4.2" or "" gives nullopt.
std::optional<int> Preferences::getInt(const QString& key) const {
    if (!settings_->contains(key))
        return std::nullopt;
    bool ok = false;
    const int value = settings_->value(key).toString().trimmed().toInt(&ok);
    if (!ok)
        return std::nullopt;
    return value;
}

void Preferences::setString(const QString& key, const QString& value) {
    settings_->setValue(key, value);
}

void Preferences::setBool(const QString& key, bool value) {
    settings_->setValue(key, value);
}

void Preferences::setInt(const QString& key, int value) {
    settings_->setValue(key, value);
}

bool Preferences::contains(const QString& key) const {
    return settings_->contains(key);
}

void Preferences::remove(const QString& key) {
    settings_->remove(key);
}

QStringList Preferences::keptAcrossSignOut() {
    return {QString::fromLatin1(accountbinding::fingerprintKey), QString::fromLatin1(PrefKeys::EnableOrderDisplay),
            QString::fromLatin1(PrefKeys::OrderDisplayKey)};
}

// Collects the values to keep first, because QSettings::clear() removes every key including the
// kept ones; they are written back afterwards.
void Preferences::clear() {
    QList<std::pair<QString, QVariant>> kept;
    for (const QString& key : keptAcrossSignOut())
        if (settings_->contains(key))
            kept.append({key, settings_->value(key)});
    // The streaks of wrong PINs and passwords (WrongEntryLimit): signing out must not reset them.
    const QString entries = QString::fromLatin1(WrongEntryLimit::preferenceGroup);
    // Inside the group, allKeys() gives names relative to it, so each one is prefixed with the
    // group and a slash. That lets it be written back at its full path after endGroup.
    settings_->beginGroup(entries);
    const QStringList entryKeys = settings_->allKeys();
    for (const QString& key : entryKeys)
        kept.append({entries + QLatin1Char('/') + key, settings_->value(key)});
    settings_->endGroup();
    settings_->clear();
    for (const auto& [key, value] : kept)
        settings_->setValue(key, value);
}

void Preferences::sync() {
    settings_->sync();
    // Written through a save file that keeps the mode of the file it replaces, so this holds from the first write on.
    restrictToOwner(settings_->fileName());
}

QString Preferences::path() const {
    return settings_->fileName();
}

// Each seed lambda writes only when its key is absent, as PreferenceSetting::seed does for the
// typed settings. The final sync puts the seeded values in the file.
void initializePreferenceDefaults(Preferences& prefs) {
    using namespace PrefKeys;
    const auto seedString = [&](const char* key, const QString& value) {
        if (!prefs.contains(QString::fromLatin1(key)))
            prefs.setString(QString::fromLatin1(key), value);
    };
    const auto seedBool = [&](const char* key, bool value) {
        if (!prefs.contains(QString::fromLatin1(key)))
            prefs.setBool(QString::fromLatin1(key), value);
    };
    const auto seedInt = [&](const char* key, int value) {
        if (!prefs.contains(QString::fromLatin1(key)))
            prefs.setInt(QString::fromLatin1(key), value);
    };
    seedString(printerToUse, QStringLiteral("PennywellPrinter"));
    seedBool(CanDrawPermission, false);
    seedBool(EnableHomeRedirectPage, true);
    seedBool(printTaxNo, true);
    seedBool(printTaxPaidLine, true);
    seedBool(printSocialSiteLinks, true);
    seedBool(printBarcode, true);
    seedBool(MultiTierDiscount, true);
    seedBool(toggle_click, true);
    seedBool(FullReceipt, true);
    seedString(policy_print, QStringLiteral(""));
    seedInt(totalProducts, 0);
    seedBool(check_order_print, false);
    seedBool(checkout_order_print, true);
    // The DisplayPrefs and PrintPrefs seeds take their key and fallback from PreferenceSettings.h,
    // so each of those defaults is stated in one place.
    DisplayPrefs::enabled.seed(prefs);
    seedBool(EnableResourceManagmen, false);
    PrintPrefs::receiptWidth.seed(prefs);
    PrintPrefs::printOrderOnCheckout.seed(prefs);
    PrintPrefs::printReceipt.seed(prefs);
    prefs.sync();
}
