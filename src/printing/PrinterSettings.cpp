/*
 * Moves the receipt and order printer settings between the settings screens and the preferences,
 * reads the store locations from the database and builds the sample receipt bytes. Saving hands
 * the type, name and address to PrinterProvider first, then writes the width and the other keys
 * and syncs; loading reads the same keys back with the PrintPrefs defaults. The receipt options
 * are a vector of bools kept in the order of PrintPrefs::receiptOptions(), and printOptions(),
 * option(), loadReceipt() and saveReceipt() all index it by that position.
 */
#include "printing/PrinterSettings.h"

#include "common/Log.h"
#include "printing/LogoStore.h"
#include "printing/PrinterProvider.h"
#include "printing/ReceiptBuilder.h"
#include "printing/preview/SampleReceipt.h"
#include "store/LocationRepository.h"
#include "store/PreferenceSettings.h"
#include "store/SettingsRepository.h"

#include <QFileInfo>
#include <QImageReader>

namespace {

// A null or invalid column value gives nullopt, so a missing address line stays apart from an
// empty one; any other value gives its string.
std::optional<QString> optionalText(const QVariant& value) {
    if (value.isNull() || !value.isValid())
        return std::nullopt;
    return value.toString();
}

} // namespace

ReceiptCompany receiptCompany(const Preferences& prefs) {
    return {PrintPrefs::companyName.read(prefs), PrintPrefs::companyPhone.read(prefs),
            PrintPrefs::companyTaxNo.read(prefs), PrintPrefs::companyNo.read(prefs)};
}

QImage receiptLogo(const Preferences& prefs) {
    const QString path = PrintPrefs::logoPath.read(prefs);
    // An empty path, or a file removed since it was chosen, gives a null image without opening
    // anything.
    if (path.isEmpty() || !QFileInfo::exists(path))
        return {};
    QImageReader reader(path);
    // Deciding by content lets a logo load even when its file extension does not match its format.
    reader.setDecideFormatFromContent(true);
    return reader.read(); // null when undecodable: no logo
}

// The key is found by its position in receiptOptions(); a key not in the list, or one past the end
// of options, answers true. With three stored options and the key at position 5, the answer is
// true.
bool ReceiptPrinterSettings::option(const char* key) const {
    const auto& all = PrintPrefs::receiptOptions();
    for (size_t i = 0; i < all.size() && i < options.size(); ++i)
        if (qstrcmp(all[i].key, key) == 0)
            return options[i];
    return true;
}

PrinterSettingsStore::PrinterSettingsStore(Preferences& prefs, AppDatabase& database, PrinterProvider& provider)
    : prefs_(prefs), database_(database), provider_(provider) {}

const std::vector<std::pair<QString, bool>>& PrinterSettingsStore::printOptions() {
    // Built once, on the first call, pairing each option's key with its fallback; later calls
    // return the same vector.
    static const std::vector<std::pair<QString, bool>> options = [] {
        std::vector<std::pair<QString, bool>> list;
        for (const auto& option : PrintPrefs::receiptOptions())
            list.emplace_back(QString::fromLatin1(option.key), option.fallback);
        return list;
    }();
    return options;
}

void PrinterSettingsStore::copyCompanyDetails() {
    try {
        copyCompanyDetailsToPreferences(database_, prefs_);
    } catch (const std::exception& e) {
        diagnostic(QStringLiteral("Printer settings: company details not copied: ") + QString::fromUtf8(e.what()));
    }
}

ReceiptPrinterSettings PrinterSettingsStore::loadReceipt() const {
    ReceiptPrinterSettings settings;
    settings.printer = loadPrinterConfig(prefs_, PrinterKeys::receipt());
    settings.width = PrintPrefs::receiptWidth.read(prefs_);
    for (const auto& option : PrintPrefs::receiptOptions())
        settings.options.push_back(option.read(prefs_));
    // Never saved: the location is on, with none chosen.
    const auto stored = PrintPrefs::location.stored(prefs_);
    // The location is off only when the stored name equals noLocation; any other stored name turns
    // it on and becomes locationName.
    settings.printLocation = !stored || *stored != PrintPrefs::noLocation;
    if (settings.printLocation) {
        settings.locationName = stored;
        // The address lines are read only when the location is on; when off, all three stay
        // nullopt whatever is stored.
        settings.locationAddress1 = PrintPrefs::locationAddress1.stored(prefs_);
        settings.locationAddress2 = PrintPrefs::locationAddress2.stored(prefs_);
    }
    return settings;
}

void PrinterSettingsStore::saveReceipt(const ReceiptPrinterSettings& settings) {
    // The provider syncs and emits changed() at once, so a listener reacting to it still finds the
    // old width, location and options in the preferences.
    provider_.setPrinterConfig(settings.printer); // the type, name and address
    PrintPrefs::receiptWidth.write(prefs_, settings.width);
    const QString& na = PrintPrefs::noLocation;
    const bool on = settings.printLocation;
    // Off writes noLocation to all three keys; on writes noLocation only for what is missing. A
    // chosen name "Main" with address1 "High St" and no address2 writes "Main", "High St" and
    // noLocation.
    PrintPrefs::location.write(prefs_, on ? settings.locationName.value_or(na) : na);
    PrintPrefs::locationAddress1.write(prefs_, on ? settings.locationAddress1.value_or(na) : na);
    PrintPrefs::locationAddress2.write(prefs_, on ? settings.locationAddress2.value_or(na) : na);
    const auto& options = PrintPrefs::receiptOptions();
    // Only as many options as both lists hold are written; extra values in settings are ignored
    // and options left out keep their stored values.
    for (size_t i = 0; i < options.size() && i < settings.options.size(); ++i)
        options[i].write(prefs_, settings.options[i]);
    // This sync covers the keys written after the provider's own sync.
    prefs_.sync();
}

OrderPrinterSettings PrinterSettingsStore::loadOrder() const {
    return {loadPrinterConfig(prefs_, PrinterKeys::order()), PrintPrefs::orderWidth.read(prefs_)};
}

void PrinterSettingsStore::saveOrder(const OrderPrinterSettings& settings) {
    provider_.setOrderPrinterConfig(settings.printer); // the type, name and address
    PrintPrefs::orderWidth.write(prefs_, settings.width);
    prefs_.sync();
}

QList<ReceiptLocation> PrinterSettingsStore::locations() const {
    QList<ReceiptLocation> list;
    try {
        // Each Locations row gives the name from locatName and the address lines from
        // companyaddress1 and companyaddress2; when the query throws, the list comes back empty.
        for (const QVariantMap& row : LocationRepository(database_).getAllLocations())
            list.push_back({row.value(QStringLiteral("locatName")).toString(),
                            optionalText(row.value(QStringLiteral("companyaddress1"))),
                            optionalText(row.value(QStringLiteral("companyaddress2")))});
    } catch (const std::exception& e) {
        diagnostic(QStringLiteral("Printer settings: locations not loaded: ") + QString::fromUtf8(e.what()));
    }
    return list;
}

QString PrinterSettingsStore::storeLogo(const QString& sourceFile, const QString& documentsFolder) {
    // When LogoStore throws, the exception leaves here before logoPath is written, so the previous
    // logo stays chosen.
    const QString path = LogoStore::storeLogo(sourceFile, documentsFolder);
    PrintPrefs::logoPath.write(prefs_, path);
    prefs_.sync();
    return path;
}

QByteArray PrinterSettingsStore::sampleReceipt(const ReceiptPrinterSettings& settings, const QDateTime& when) const {
    ReceiptOptions options;
    // Parsed as (printLocation && locationName) ? name : noLocation, the same value saveReceipt
    // stores for the name in each case.
    options.printLocation =
        settings.printLocation && settings.locationName ? *settings.locationName : PrintPrefs::noLocation;
    options.printTaxNumber = settings.option(PrefKeys::PrintTaxNumber);
    options.printCompanyName = settings.option(PrefKeys::PrintCompanyName);
    options.printTaxPaidLine = settings.option(PrefKeys::PrintTaxPaidLine);
    options.printSocialSitesLinks = settings.option(PrefKeys::PrintSocialSitesLinks);
    // A width setting that PaperProfile cannot parse falls back to 58 mm paper.
    const auto paper = escpos::PaperProfile::fromWidthSetting(settings.width).value_or(escpos::PaperProfile::mm58());
    // The company details and logo come from the preferences, not from settings, so the preview
    // shows what copyCompanyDetails and storeLogo last wrote.
    return ReceiptBuilder::buildReceipt(
        receiptpreview::sampleReceiptData(paper, receiptCompany(prefs_), options, receiptLogo(prefs_), when));
}
