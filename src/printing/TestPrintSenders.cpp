/*
 * Sends a test print's bytes to a receipt printer over TCP, Bluetooth or a serial port, picked in
 * send by the configuration's type. Network and Bluetooth failures leave as std::runtime_error
 * carrying translated text. The USB path catches its own failures and logs them through
 * diagnostic, so its task completes normally. The Bluetooth client is either the one passed to the
 * constructor or one created on the first Bluetooth send and owned here. chooseSerialPort takes
 * the port list and the existence check as parameters, so its choice does not depend on the
 * hardware present.
 */
#include "printing/TestPrintSenders.h"

#include "common/Log.h"
#include "printing/BluetoothClient.h"
#include "printing/SocketWait.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QSerialPort>
#include <QSerialPortInfo>
#include <QTcpSocket>
#include <qcoro/qcoroabstractsocket.h>
#include <qcoro/qcoroiodevice.h>
#include <stdexcept>

namespace {

// Applies to each wait separately, not to the whole transfer: every waitForBytesWritten, and the
// network disconnect wait, may take up to this long.
constexpr std::chrono::seconds writeTimeout{10};

// Gives tr() the TestPrintSenders translation context in free functions, without a QObject.
struct Texts {
    Q_DECLARE_TR_FUNCTIONS(TestPrintSenders)
};

std::runtime_error failure(const QString& text) {
    return std::runtime_error(text.toStdString());
}

// A snapshot of the ports the system lists; usb is taken from hasVendorIdentifier.
std::vector<SerialPortEntry> listedPorts() {
    std::vector<SerialPortEntry> ports;
    for (const auto& info : QSerialPortInfo::availablePorts())
        ports.push_back({info.portName(), info.systemLocation(), info.hasVendorIdentifier()});
    return ports;
}

} // namespace

// Example: a port listed with name ttyUSB0 and location /dev/ttyUSB0 is chosen by either text, and
// its location is returned.
QString chooseSerialPort(const QString& address, const std::vector<SerialPortEntry>& ports,
                         const std::function<bool(const QString&)>& pathExists) {
    for (const auto& port : ports) {
        if (!address.isEmpty() && (port.portName == address || port.systemLocation == address))
            return port.systemLocation;
    }
    // An unlisted path is used only when pathExists confirms it; an empty address skips both
    // address steps and takes the first USB port.
    if (!address.isEmpty() && pathExists(address))
        return address;
    // Only a USB device can be the printer: a built-in COM port or a modem has no vendor id.
    for (const auto& port : ports) {
        if (port.usb)
            return port.systemLocation;
    }
    throw std::runtime_error(Texts::tr("No USB devices found").toStdString());
}

TestPrintSenders::TestPrintSenders(BluetoothClient* bluetooth) : bluetooth_(bluetooth) {}

TestPrintSenders::~TestPrintSenders() = default;

// Creates and owns a client only when none was passed in; later calls reuse it.
BluetoothClient& TestPrintSenders::bluetooth() {
    if (!bluetooth_) {
        ownBluetooth_ = BluetoothClient::create();
        bluetooth_ = ownBluetooth_.get();
    }
    return *bluetooth_;
}

// Parameters are taken by value so they live in the coroutine frame across the awaits.
// unsupportedPosition is checked before the type, so it rejects even a known type.
QCoro::Task<> TestPrintSenders::send(PrinterConfig printer, QByteArray bytes) {
    if (printer.unsupportedPosition)
        throw failure(Texts::tr("Unsupported printer type"));
    switch (printer.type) {
    case PrinterType::Network:
        co_await sendNetwork(printer.address, bytes);
        co_return;
    case PrinterType::Bluetooth:
        co_await sendBluetooth(printer.address, bytes);
        co_return;
    case PrinterType::USB:
        co_await sendUsb(printer.address, bytes);
        co_return;
    }
    // Reached only when type holds a value outside the three cases.
    throw failure(Texts::tr("Unsupported printer type"));
}

QCoro::Task<> TestPrintSenders::sendNetwork(QString address, QByteArray bytes) {
    QTcpSocket socket;
    socket.connectToHost(address, networkPort_);
    // A socket still not unconnected means the wait ended by time-out; otherwise the socket failed
    // and errorString says why. abort drops the pending attempt before throwing.
    if (!co_await waitUntilConnected(socket, connectTimeout_)) {
        const QString why = socket.state() != QAbstractSocket::UnconnectedState ? Texts::tr("connection timed out")
                                                                                : socket.errorString();
        socket.abort();
        throw failure(Texts::tr("Failed to send data to network printer: ") + why);
    }
    socket.write(bytes);
    // Loops because one wait may report only part of the buffer as written.
    while (socket.bytesToWrite() > 0) {
        if (!co_await qCoro(socket).waitForBytesWritten(writeTimeout))
            throw failure(Texts::tr("Failed to send data to network printer: ") + socket.errorString());
    }
    socket.disconnectFromHost();
    // The disconnect wait's result is not checked; the send counts as done once the bytes were
    // written.
    if (socket.state() != QAbstractSocket::UnconnectedState)
        co_await qCoro(socket).waitForDisconnected(writeTimeout);
}

QCoro::Task<> TestPrintSenders::sendBluetooth(QString address, QByteArray bytes) {
    std::exception_ptr error;
    try {
        co_await bluetooth().write(address, bytes);
    } catch (...) {
        error = std::current_exception();
    }
    if (!error)
        co_return;
    try {
        // Only std::exception failures are rewrapped with the Bluetooth prefix and the original
        // message appended.
        std::rethrow_exception(error);
    } catch (const std::exception& e) {
        throw failure(Texts::tr("Failed to send data to Bluetooth printer: ") + QString::fromUtf8(e.what()));
    }
}

QCoro::Task<> TestPrintSenders::sendUsb(QString address, QByteArray bytes) {
    // The try covers choosing, opening, writing and closing; any std::exception, including "No USB
    // devices found", is logged instead of reaching the caller.
    try {
        QSerialPort port;
        port.setPortName(
            chooseSerialPort(address, listedPorts(), [](const QString& path) { return QFileInfo::exists(path); }));
        if (!port.open(QIODevice::WriteOnly))
            throw failure(Texts::tr("Failed to open USB port"));
        port.setDataTerminalReady(true); // some adapters only pass data with DTR set; a pty has no such line
        port.write(bytes);
        while (port.bytesToWrite() > 0) {
            if (!(co_await qCoro(port).waitForBytesWritten(writeTimeout)))
                throw failure(port.errorString());
        }
        port.close();
    } catch (const std::exception& e) {
        diagnostic(QStringLiteral("Failed to send data to USB printer: ") + QString::fromUtf8(e.what()));
    }
}
