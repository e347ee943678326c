#pragma once

#include "printing/PrinterConfig.h"

#include <QByteArray>
#include <chrono>
#include <functional>
#include <qcoro/qcorotask.h>
#include <vector>

class BluetoothClient;

// A serial port as the system lists it; usb when it has a USB vendor id.
struct SerialPortEntry {
    QString portName;
    QString systemLocation;
    bool usb = false;
};

// The port the USB test print writes to: a listed port named by the address (port name or device path), else a
// typed path that exists (a port the system does not list, such as a pty), else the first USB device; never a
// built-in COM port. Throws std::runtime_error("No USB devices found") when there is none.
QString chooseSerialPort(const QString& address, const std::vector<SerialPortEntry>& ports,
                         const std::function<bool(const QString&)>& pathExists);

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
    // A serial port chosen by chooseSerialPort. Failures are logged as "Failed to send data to USB printer: ...", not
    // thrown.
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
