/*
 * Matches device identifiers by address or by text, and turns a bare scan into entries that carry
 * no names.
 */
#include "printing/BluetoothClient.h"

#include <QBluetoothAddress>

bool sameBluetoothDevice(const QString& a, const QString& b) {
    const QString left = a.trimmed();
    const QString right = b.trimmed();
    const QBluetoothAddress leftAddress(left);
    const QBluetoothAddress rightAddress(right);
    // Only when both texts parse as addresses; a mixed pair falls through to the text comparison.
    if (!leftAddress.isNull() && !rightAddress.isNull())
        return leftAddress == rightAddress;
    // A blank identifier never matches, not even another blank one.
    return !left.isEmpty() && left.compare(right, Qt::CaseInsensitive) == 0;
}

std::optional<QString> findBluetoothDevice(const QStringList& ids, const QString& wanted) {
    // The first match in list order wins.
    for (const QString& id : ids) {
        if (sameBluetoothDevice(id, wanted))
            return id;
    }
    return std::nullopt;
}

QCoro::Task<QList<BluetoothDeviceEntry>> BluetoothClient::scanDevices(std::chrono::milliseconds timeout) {
    QList<BluetoothDeviceEntry> devices;
    const QStringList ids = co_await scan(timeout);
    for (const QString& id : ids)
        devices.push_back({QString(), id});
    co_return devices;
}
