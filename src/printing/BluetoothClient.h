#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <chrono>
#include <memory>
#include <qcoro/qcorotask.h>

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
    // Connects to the device and writes all bytes: over the serial port profile (RFCOMM) where the device offers
    // it, otherwise to a writable Bluetooth LE characteristic. Throws std::runtime_error.
    virtual QCoro::Task<> write(const QString& deviceId, const QByteArray& bytes) = 0;

    // The QtBluetooth implementation.
    static std::unique_ptr<BluetoothClient> create();
};
