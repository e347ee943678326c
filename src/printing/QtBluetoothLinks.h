#pragma once

#include "printing/BluetoothPrintWriter.h"
#include "printing/GattDevice.h"

#include <QBluetoothDeviceInfo>
#include <QBluetoothSocket>
#include <QHash>
#include <memory>

// The QtBluetooth ends of the two ways to a Bluetooth printer.

// A Bluetooth LE connection. `known` holds devices seen by a scan (by identifier), whose address type and
// configuration let the controller connect without a fresh lookup.
std::unique_ptr<GattDevice> createQtGattDevice(QHash<QString, QBluetoothDeviceInfo> known = {});

// The serial port profile over RFCOMM.
std::unique_ptr<RfcommLink> createQtRfcommLink();

// Whether a failed serial connection means the device has no serial port at all (so LE is worth trying), as
// opposed to a serial port that failed.
bool rfcommErrorMeansNoSerialPort(QBluetoothSocket::SocketError error);
