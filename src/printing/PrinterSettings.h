#pragma once

#include "printing/PrinterConfig.h"
#include "printing/ReceiptData.h"

#include <QByteArray>
#include <QDateTime>
#include <QImage>
#include <QList>
#include <optional>
#include <utility>
#include <vector>

class AppDatabase;
class Preferences;
class PrinterProvider;

// The company details and the options a receipt prints, as the preferences hold them.
ReceiptCompany receiptCompany(const Preferences& prefs);
// The logo chosen for receipts; a null image when none is chosen, the file is gone or it does not decode.
QImage receiptLogo(const Preferences& prefs);

// What the receipt printer settings screen shows and saves.
struct ReceiptPrinterSettings {
    PrinterConfig printer;
    QString width;
    // The eight print options, in PrinterSettingsStore::printOptions() order.
    std::vector<bool> options;
    // The location printed on receipts: off stores "NA" for the name and both address lines; on with a name not
    // (yet) chosen stores "NA" for what is missing.
    bool printLocation = true;
    std::optional<QString> locationName;
    std::optional<QString> locationAddress1;
    std::optional<QString> locationAddress2;

    bool option(const char* key) const;
};

// What the order printer settings screen shows and saves.
struct OrderPrinterSettings {
    PrinterConfig printer;
    QString width;
};

// A store location that receipts can print (the Locations table).
struct ReceiptLocation {
    QString name;
    std::optional<QString> address1;
    std::optional<QString> address2;
};

// The printer settings' load and save: the screens bind their controls to these values and call these; the keys,
// their defaults and their stored values are kept here and in store/PreferenceSettings.h.
class PrinterSettingsStore {
public:
    PrinterSettingsStore(Preferences& prefs, AppDatabase& database, PrinterProvider& provider);

    // The eight print options in display order, with the value each shows while never saved.
    static const std::vector<std::pair<QString, bool>>& printOptions();

    // Copies the company details from the catalogue's settings, so the preview and the receipts print the latest;
    // a failure is logged and leaves the last copy.
    void copyCompanyDetails();

    ReceiptPrinterSettings loadReceipt() const;
    // Stores the receipt printer (PrinterProvider tells its listeners), the width, the location and the options.
    void saveReceipt(const ReceiptPrinterSettings& settings);
    OrderPrinterSettings loadOrder() const;
    void saveOrder(const OrderPrinterSettings& settings);

    // The locations to choose from; none when they cannot be read (logged).
    QList<ReceiptLocation> locations() const;
    // Stores sourceFile as the receipt logo and remembers its path; returns the stored logo's path. Throws
    // LogoStore::LogoError with the cashier's text when it cannot.
    QString storeLogo(const QString& sourceFile, const QString& documentsFolder);

    // The sample receipt's bytes with the given settings (saved or not), this shop's company details and logo.
    QByteArray sampleReceipt(const ReceiptPrinterSettings& settings, const QDateTime& when) const;

private:
    Preferences& prefs_;
    AppDatabase& database_;
    PrinterProvider& provider_;
};
