#pragma once

#include <QCoreApplication>
#include <QString>
#include <optional>

// How a printer is reached. The position is what the preferences store, so the order must never change.
enum class PrinterType { Network = 0, Bluetooth = 1, USB = 2 };

inline int printerTypePosition(PrinterType type) {
    return int(type);
}

// The type at a stored position; nothing for a position outside 0..2 (not written by this program).
inline std::optional<PrinterType> printerTypeAt(int position) {
    if (position < 0 || position > 2)
        return std::nullopt;
    return PrinterType(position);
}

// "Network", "Bluetooth", "USB": the label shown in choice lists.
inline QString printerTypeLabel(PrinterType type) {
    switch (type) {
    case PrinterType::Bluetooth:
        return QCoreApplication::translate("PrinterType", "Bluetooth");
    case PrinterType::USB:
        return QCoreApplication::translate("PrinterType", "USB");
    case PrinterType::Network:
        break;
    }
    return QCoreApplication::translate("PrinterType", "Network");
}
