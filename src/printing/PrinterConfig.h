#pragma once

#include "printing/PrinterType.h"

#include <QString>

class Preferences;

// One printer: how it is reached, its address (network host, spooler name or Bluetooth identifier) and its name.
// The paper width is a separate preference.
struct PrinterConfig {
    PrinterConfig() = default;
    PrinterConfig(PrinterType type, QString address, QString name)
        : type(type), address(std::move(address)), name(std::move(name)) {}

    PrinterType type = PrinterType::Network;
    QString address;
    QString name;
    // The stored type position when it lies outside 0..2; such a printer is "not supported".
    std::optional<int> unsupportedPosition;

    bool operator==(const PrinterConfig&) const = default;
};

// The two printers' preference keys.
struct PrinterKeys {
    const char* type;
    const char* name;
    const char* address;
    const char* width;

    static PrinterKeys receipt();
    static PrinterKeys order();
};

// Rebuilds a printer from the preferences: a missing type is Network, missing name and address are "".
PrinterConfig loadPrinterConfig(const Preferences& prefs, const PrinterKeys& keys);
