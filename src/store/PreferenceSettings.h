#pragma once

#include "store/Preferences.h"

#include <type_traits>
#include <vector>

// One preference as a typed value: its key exactly as stored and, beside it, the value it has while the key is
// absent (the seeded value, or what the printer settings screen shows and then saves). Readers go through it
// instead of choosing a default at each call; a reader with its own rule for an absent key uses stored() and says
// why.
template <class T> struct PreferenceSetting {
    const char* key;
    T fallback;

    std::optional<T> stored(const Preferences& prefs) const {
        const QString name = QString::fromLatin1(key);
        if constexpr (std::is_same_v<T, bool>)
            return prefs.getBool(name);
        else if constexpr (std::is_same_v<T, int>)
            return prefs.getInt(name);
        else
            return prefs.getString(name);
    }
    T read(const Preferences& prefs) const { return stored(prefs).value_or(fallback); }
    void write(Preferences& prefs, const T& value) const {
        const QString name = QString::fromLatin1(key);
        if constexpr (std::is_same_v<T, bool>)
            prefs.setBool(name, value);
        else if constexpr (std::is_same_v<T, int>)
            prefs.setInt(name, value);
        else
            prefs.setString(name, value);
    }
    // Writes the fallback only when the key is absent, so the user's own value survives (start-up).
    void seed(Preferences& prefs) const {
        if (!prefs.contains(QString::fromLatin1(key)))
            write(prefs, fallback);
    }
};

// The order displays' switch: off (the server listens on this machine only) until turned on.
namespace DisplayPrefs {
inline const PreferenceSetting<bool> enabled{PrefKeys::EnableOrderDisplay, false};
} // namespace DisplayPrefs

// The printing area's preferences: paper widths, the eight print options, the location and logo of the receipt
// and the company details copied from the catalogue for it. The printers themselves are PrinterConfig
// (printing/PrinterConfig.h).
namespace PrintPrefs {

// The paper width texts are "58 mm", "80 mm" and "100 mm".
inline const PreferenceSetting<QString> receiptWidth{PrefKeys::selectedWidth, QStringLiteral("58 mm")};
// Shown as "58 mm" by its screen until saved; the order ticket itself prints nothing until then.
inline const PreferenceSetting<QString> orderWidth{PrefKeys::OrderselectedWidth, receiptWidth.fallback};

inline const PreferenceSetting<bool> printReceipt{PrefKeys::PrintReceipt, true};
inline const PreferenceSetting<bool> printOrderOnCheckout{PrefKeys::PrintOrderOnCheckout, true};
inline const PreferenceSetting<bool> printSaveOrder{PrefKeys::PrintSaveOrder, false};
inline const PreferenceSetting<bool> printTaxNumber{PrefKeys::PrintTaxNumber, true};
inline const PreferenceSetting<bool> printCompanyName{PrefKeys::PrintCompanyName, true};
inline const PreferenceSetting<bool> printTaxPaidLine{PrefKeys::PrintTaxPaidLine, true};
inline const PreferenceSetting<bool> printSocialSitesLinks{PrefKeys::PrintSocialSitesLinks, true};
inline const PreferenceSetting<bool> printBarcode{PrefKeys::PrintBarcode, true};

// The eight print options in the order the printer settings screen shows them.
inline const std::vector<PreferenceSetting<bool>>& receiptOptions() {
    static const std::vector<PreferenceSetting<bool>> options = {
        printReceipt,     printOrderOnCheckout, printSaveOrder,        printTaxNumber,
        printCompanyName, printTaxPaidLine,     printSocialSitesLinks, printBarcode};
    return options;
}

// The location printed on receipts: its name, or "NA" for none; the two address lines likewise. Absent until the
// printer settings are saved (the screen then shows the location switched on with none chosen).
inline const QString noLocation = QStringLiteral("NA");
inline const PreferenceSetting<QString> location{PrefKeys::PrintLocation, QString()};
inline const PreferenceSetting<QString> locationAddress1{PrefKeys::PrintLocationAddress1, QString()};
inline const PreferenceSetting<QString> locationAddress2{PrefKeys::PrintLocationAddress2, QString()};

// The full path of the receipt logo; none until one is chosen.
inline const PreferenceSetting<QString> logoPath{PrefKeys::printerLogoPath, QString()};

// The company details the receipts print, copied from the catalogue's settings (copyCompanyDetailsToPreferences).
inline const PreferenceSetting<QString> companyName{PrefKeys::Company_name, QString()};
inline const PreferenceSetting<QString> companyPhone{PrefKeys::phone, QString()};
inline const PreferenceSetting<QString> companyTaxNo{PrefKeys::Taxno, QString()};
inline const PreferenceSetting<QString> companyNo{PrefKeys::Companyno, QString()};

} // namespace PrintPrefs
