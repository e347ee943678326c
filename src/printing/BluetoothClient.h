#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>
#include <chrono>
#include <memory>
#include <optional>
#include <qcoro/qcorotask.h>

// A device a scan found: its name (may be empty) and its identifier (the address, "00:11:22:AA:BB:CC").
struct BluetoothDeviceEntry {
    QString name;
    QString id;
    bool operator==(const BluetoothDeviceEntry&) const = default;
};

// True when both texts name the same device: two Bluetooth addresses are compared as addresses (so
// "00:11:22:aa:bb:cc" is "00:11:22:AA:BB:CC"); identifiers that are no address (UUIDs on some platforms) are
// compared without regard to case and surrounding blanks.
bool sameBluetoothDevice(const QString& a, const QString& b);

// The identifier in ids that names the same device as wanted, as the client spelt it.
std::optional<QString> findBluetoothDevice(const QStringList& ids, const QString& wanted);

// The Bluetooth side of printing, behind an interface so the device search and the write can be tested without
// an adapter. Device identifiers are what the Bluetooth device dialog stored (the device address here).
class BluetoothClient {
public:
    virtual ~BluetoothClient() = default;

    // Switches the adapter on; throws std::runtime_error when there is no usable adapter.
    virtual void switchOn() = 0;
    // Identifiers of the devices already connected.
    virtual QStringList connectedDevices() = 0;
    // Scans for `timeout` and returns the identifiers seen.
    virtual QCoro::Task<QStringList> scan(std::chrono::milliseconds timeout) = 0;
    // The same scan with the devices' names, for the device dialog. The default knows no names.
    virtual QCoro::Task<QList<BluetoothDeviceEntry>> scanDevices(std::chrono::milliseconds timeout);
    // Connects to the device and writes all bytes: over the serial port profile (RFCOMM) where the device offers
    // it, otherwise to a writable Bluetooth LE characteristic. Throws std::runtime_error.
    virtual QCoro::Task<> write(const QString& deviceId, const QByteArray& bytes) = 0;

    // The QtBluetooth implementation.
    static std::unique_ptr<BluetoothClient> create();
};
