#pragma once

#include <QString>
#include <QStringList>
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
    static const QStringList labels = {QStringLiteral("Network"), QStringLiteral("Bluetooth"), QStringLiteral("USB")};
    return labels.at(int(type));
}
