/*
 * Maps the receipt and order printers to their preference keys, rebuilds a PrinterConfig from
 * those keys, and lets PrinterProvider save one. store() keeps the config in memory, writes its
 * three keys, syncs and only then emits changed(), so a listener sees both printerConfig() and the
 * preferences already updated.
 */
#include "printing/PrinterProvider.h"

#include "store/Preferences.h"

PrinterKeys PrinterKeys::receipt() {
    return {PrefKeys::printerType, PrefKeys::printerName, PrefKeys::printerAddress, PrefKeys::selectedWidth};
}

PrinterKeys PrinterKeys::order() {
    return {PrefKeys::OrderprinterType, PrefKeys::OrderprinterName, PrefKeys::OrderprinterAddress,
            PrefKeys::OrderselectedWidth};
}

PrinterConfig loadPrinterConfig(const Preferences& prefs, const PrinterKeys& keys) {
    PrinterConfig config;
    // A missing type key reads as position 0, which printerTypeAt maps to Network; a stored 7
    // leaves type at its Network default and records 7 in unsupportedPosition.
    const int position = prefs.getInt(keys.type).value_or(0);
    if (const auto type = printerTypeAt(position))
        config.type = *type;
    else
        config.unsupportedPosition = position;
    config.address = prefs.getString(keys.address).value_or(QString());
    config.name = prefs.getString(keys.name).value_or(QString());
    return config;
}

PrinterProvider::PrinterProvider(Preferences& prefs, QObject* parent) : QObject(parent), prefs_(prefs) {}

void PrinterProvider::store(const PrinterConfig& config, const PrinterKeys& keys) {
    config_ = config;
    // The width key in PrinterKeys is not written here; PrinterSettingsStore writes it after this
    // call.
    prefs_.setInt(keys.type, printerTypePosition(config.type));
    prefs_.setString(keys.name, config.name);
    prefs_.setString(keys.address, config.address);
    prefs_.sync();
    emit changed();
}

void PrinterProvider::setPrinterConfig(const PrinterConfig& config) {
    store(config, PrinterKeys::receipt());
}

void PrinterProvider::setOrderPrinterConfig(const PrinterConfig& config) {
    store(config, PrinterKeys::order());
}
