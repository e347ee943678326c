#pragma once

#include <QSettings>
#include <QString>
#include <QStringList>
#include <memory>
#include <optional>

// Preference keys (names exactly as stored).
namespace PrefKeys {
inline constexpr const char* apikey = "apikey"; // kept in the SecretStore, never in the preference file
inline constexpr const char* username = "username";
inline constexpr const char* useremail = "useremail";
inline constexpr const char* companyemail = "companyemail";
inline constexpr const char* expensemodule = "expensemodule";
inline constexpr const char* expensecreditlimit = "expensecreditlimit";
inline constexpr const char* Company_name = "Company_name";
inline constexpr const char* address1 = "address1";
inline constexpr const char* address2 = "address2";
inline constexpr const char* phone = "phone";
inline constexpr const char* Companyno = "Companyno";
inline constexpr const char* Taxno = "Taxno";
inline constexpr const char* printerToUse = "printerToUse";
inline constexpr const char* CanDrawPermission = "CanDrawPermission";
inline constexpr const char* EnableHomeRedirectPage = "EnableHomeRedirectPage";
inline constexpr const char* printTaxNo = "printTaxNo";
inline constexpr const char* printTaxPaidLine = "printTaxPaidLine";
inline constexpr const char* printSocialSiteLinks = "printSocialSiteLinks";
inline constexpr const char* printBarcode = "printBarcode";
inline constexpr const char* MultiTierDiscount = "MultiTierDiscount";
inline constexpr const char* toggle_click = "toggle_click";
inline constexpr const char* FullReceipt = "FullReceipt";
inline constexpr const char* policy_print = "policy_print";
inline constexpr const char* totalProducts = "totalProducts";
inline constexpr const char* check_order_print = "check_order_print";
inline constexpr const char* checkout_order_print = "checkout_order_print";
inline constexpr const char* EnableOrderDisplay = "EnableOrderDisplay";
// The random key that pairs the order displays with this till (maintenance/DisplayPairing.h).
inline constexpr const char* OrderDisplayKey = "OrderDisplayKey";
inline constexpr const char* EnableResourceManagmen = "EnableResourceManagmen";
inline constexpr const char* selectedWidth = "selectedWidth";
inline constexpr const char* PrintOrderOnCheckout = "Print Order on Checkout";
inline constexpr const char* PrintReceipt = "Print Receipt";
inline constexpr const char* PrintSaveOrder = "Print Save Order";
inline constexpr const char* PrintTaxNumber = "Print Tax Number";
inline constexpr const char* PrintCompanyName = "Print Company Name";
inline constexpr const char* PrintTaxPaidLine = "Print Tax Paid Line";
inline constexpr const char* PrintSocialSitesLinks = "Print Social Sites Links";
inline constexpr const char* PrintBarcode = "Print Barcode";
inline constexpr const char* printerName = "printerName";
inline constexpr const char* printerAddress = "printerAddress";
inline constexpr const char* printerType = "printerType";
inline constexpr const char* OrderprinterName = "OrderprinterName";
inline constexpr const char* OrderprinterAddress = "OrderprinterAddress";
inline constexpr const char* OrderprinterType = "OrderprinterType";
inline constexpr const char* OrderselectedWidth = "OrderselectedWidth";
inline constexpr const char* PrintLocation = "PrintLocation";
inline constexpr const char* PrintLocationAddress1 = "PrintLocationAddress1";
inline constexpr const char* PrintLocationAddress2 = "PrintLocationAddress2";
inline constexpr const char* printerLogoPath = "printerLogoPath";
} // namespace PrefKeys

// Names of the Settings rows written with the catalogue, and the six copied to the preferences for printing.
namespace SettingNames {
inline constexpr const char* Company_name = "Company_name";
inline constexpr const char* address1 = "address1";
inline constexpr const char* address2 = "address2";
inline constexpr const char* email = "email";
inline constexpr const char* phone = "phone";
inline constexpr const char* Companyno = "Companyno";
inline constexpr const char* Taxno = "Taxno";
inline constexpr const char* returnpolicy = "returnpolicy";
inline constexpr const char* facebook = "facebook";
inline constexpr const char* instagram = "instagram";
inline constexpr const char* defaultcurrency = "defaultcurrency";
inline constexpr const char* allowOversell = "allowOversell";
inline constexpr const char* homedelivery = "homedelivery";
inline constexpr const char* PassWord = "PassWord";
// Company_name, address1, address2, phone, Companyno, Taxno.
QStringList companyDetailNames();
} // namespace SettingNames

// The per-user preference store: an INI file (appDataDir()/preferences.ini unless a path is given). Writes are
// kept in memory and flushed by sync() and on destruction. "Absent" reads give nullopt.
class Preferences {
public:
    explicit Preferences(const QString& path = {});
    ~Preferences();

    std::optional<QString> getString(const QString& key) const;
    // A stored "true"/"false" (or 1/0); anything else reads as absent.
    std::optional<bool> getBool(const QString& key) const;
    // A stored integer; anything else reads as absent.
    std::optional<int> getInt(const QString& key) const;

    void setString(const QString& key, const QString& value);
    void setBool(const QString& key, bool value);
    void setInt(const QString& key, int value);

    bool contains(const QString& key) const;
    void remove(const QString& key);
    // Removes every key (sign-out), except what belongs to the till rather than to the signed-in account:
    // keptAcrossSignOut(), and the streaks of wrong PINs and passwords (WrongEntryLimit), which a sign-out must not
    // reset.
    void clear();
    // The record of which account the local data belongs to (accountbinding::fingerprintKey), which the next sign-in
    // needs, and the order displays' switch and pairing key: a tablet on the counter stays paired whoever signs in.
    static QStringList keptAcrossSignOut();
    // Writes pending changes to the file.
    void sync();
    QString path() const;

private:
    std::unique_ptr<QSettings> settings_;
};

// Writes the nineteen seeded defaults (printerToUse first, "Print Receipt" last), each only when its key is
// absent, so a user's own value always survives a restart.
void initializePreferenceDefaults(Preferences& prefs);
