#pragma once

#include "printing/PrinterConfig.h"

#include <QByteArray>
#include <chrono>
#include <qcoro/qcorotask.h>

class BluetoothClient;

// The test print's own small senders, separate from the receipt transport: they report failures to the caller
// (the screen shows them), except USB, which logs its failure itself.
class TestPrintSenders {
public:
    explicit TestPrintSenders(BluetoothClient* bluetooth = nullptr);
    ~TestPrintSenders();

    // Sends by the configuration's type; throws std::runtime_error with the text the cashier sees.
    QCoro::Task<> send(PrinterConfig printer, QByteArray bytes);

    // TCP to address:9100 (5-second connect time-out); throws "Failed to send data to network printer: ...".
    QCoro::Task<> sendNetwork(QString address, QByteArray bytes);
    // RFCOMM to the device; throws "Failed to send data to Bluetooth printer: ...".
    QCoro::Task<> sendBluetooth(QString address, QByteArray bytes);
    // A serial port: the configured one when it names a listed device or an existing path, else the first
    // listed USB serial device. Failures are logged as "Failed to send data to USB printer: ...", not thrown.
    QCoro::Task<> sendUsb(QString address, QByteArray bytes);

    void setNetworkPort(quint16 port) { networkPort_ = port; }
    void setConnectTimeout(std::chrono::milliseconds timeout) { connectTimeout_ = timeout; }

private:
    BluetoothClient& bluetooth();

    BluetoothClient* bluetooth_;
    std::unique_ptr<BluetoothClient> ownBluetooth_;
    quint16 networkPort_ = 9100;
    std::chrono::milliseconds connectTimeout_{5000};
};
