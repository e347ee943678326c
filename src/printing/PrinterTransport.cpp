/*
 * Sends printer bytes over one of three routes, chosen by PrinterConfig::type: raw TCP, a spooler
 * job or a Bluetooth device. Each try* coroutine catches every exception, logs it and returns its
 * text, or an empty string once the bytes went out; the send* wrappers and send() await the same
 * coroutines and drop that text. trySend turns away a configuration carrying unsupportedPosition
 * before any route is tried. The spooler and Bluetooth clients are either handed in or created on
 * first use and kept for the transport's lifetime.
 */
#include "printing/PrinterTransport.h"

#include "common/Log.h"
#include "printing/BluetoothClient.h"
#include "printing/SocketWait.h"
#include "printing/SpoolerClient.h"

#include <QCoreApplication>
#include <QTcpSocket>
#include <QTimer>
#include <exception>
#include <qcoro/qcoroabstractsocket.h>
#include <qcoro/qcorotimer.h>

namespace {

// Bounds each wait for written bytes and the wait for the disconnect; connecting uses
// connectTimeout_ instead.
constexpr std::chrono::seconds writeTimeout{10};

struct TimeoutError : std::runtime_error {
    using std::runtime_error::runtime_error;
};
struct SocketError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// Gives tr() here the PrinterTransport translation context.
struct Texts {
    Q_DECLARE_TR_FUNCTIONS(PrinterTransport)
};

// Recovers the message of a stored exception; an exception not derived from std::exception gives
// the fixed "unknown error".
QString errorText(const std::exception_ptr& failure) {
    try {
        std::rethrow_exception(failure);
    } catch (const std::exception& e) {
        return QString::fromUtf8(e.what());
    } catch (...) {
        return QStringLiteral("unknown error");
    }
}

} // namespace

PrinterTransport::PrinterTransport(SpoolerClient* spooler, BluetoothClient* bluetooth)
    : spooler_(spooler), bluetooth_(bluetooth) {}

PrinterTransport::~PrinterTransport() = default;

// A client passed to the constructor is used and never deleted; otherwise one is made on the first
// call and kept in ownSpooler_, so later calls reuse it.
SpoolerClient& PrinterTransport::spooler() {
    if (!spooler_) {
        ownSpooler_ = SpoolerClient::create();
        spooler_ = ownSpooler_.get();
    }
    return *spooler_;
}

BluetoothClient& PrinterTransport::bluetooth() {
    if (!bluetooth_) {
        ownBluetooth_ = BluetoothClient::create();
        bluetooth_ = ownBluetooth_.get();
    }
    return *bluetooth_;
}

QCoro::Task<QString> PrinterTransport::tryNetworkPrinter(PrinterConfig printer, QByteArray bytes) {
    std::exception_ptr failure;
    try {
        // The socket lives in the coroutine frame, so it stays open across the co_awaits and is
        // destroyed when the try block ends, whether it finishes or throws.
        QTcpSocket socket;
        socket.connectToHost(printer.address, networkPort_);
        // False comes both from the time-out and from a socket error; the state check below tells
        // the two apart.
        const bool connected = co_await waitUntilConnected(socket, connectTimeout_);
        if (!connected) {
            // Still trying means the wait ran out; a socket that gave up has its own error.
            if (socket.state() != QAbstractSocket::UnconnectedState) {
                socket.abort();
                throw TimeoutError(Texts::tr("Connecting to %1:%2 timed out after %3 ms")
                                       .arg(printer.address)
                                       .arg(networkPort_)
                                       .arg(connectTimeout_.count())
                                       .toStdString());
            }
            throw SocketError(socket.errorString().toStdString());
        }
        // write only queues the bytes; the loop below is what waits for them to leave.
        socket.write(bytes);
        // The flush: done only once every byte has been handed to the network.
        while (socket.bytesToWrite() > 0) {
            // Each pass waits at most writeTimeout; a false result, time-out or error, becomes a
            // SocketError with the socket's own text.
            if (!co_await qCoro(socket).waitForBytesWritten(writeTimeout))
                throw SocketError(socket.errorString().toStdString());
        }
        // The socket may close at once when nothing is pending; the wait runs only while it is
        // still closing, and its result is ignored.
        socket.disconnectFromHost();
        if (socket.state() != QAbstractSocket::UnconnectedState)
            co_await qCoro(socket).waitForDisconnected(writeTimeout);
    } catch (...) {
        // Kept and rethrown below, where the exception's type picks the log prefix.
        failure = std::current_exception();
    }
    if (!failure)
        co_return QString();
    try {
        std::rethrow_exception(failure);
    } catch (const SocketError& e) {
        // SocketError and TimeoutError get their own prefixes and any other std::exception the
        // generic one; any other exception logs nothing but still returns "unknown error".
        diagnostic(QStringLiteral("SocketException sending to printer: ") + QString::fromUtf8(e.what()));
    } catch (const TimeoutError& e) {
        diagnostic(QStringLiteral("TimeoutException sending to printer: ") + QString::fromUtf8(e.what()));
    } catch (const std::exception& e) {
        diagnostic(QStringLiteral("Unknown error sending to printer: ") + QString::fromUtf8(e.what()) +
                   QStringLiteral(" stack "));
    }
    co_return errorText(failure);
}

QCoro::Task<QString> PrinterTransport::tryUsbPrinter(PrinterConfig printer, QByteArray bytes) {
    std::exception_ptr failure;
    QString problem;
    try {
        // Both spooler calls run on a worker thread: a slow CUPS server must not freeze the till.
        QStringList matches;
        std::exception_ptr listing;
        try {
            // A failed listing is logged and counts as no match, so the cashier gets the "no
            // printer named" text, not the listing error.
            const QStringList printers = co_await listPrintersAsync(spooler());
            for (const QString& name : printers) {
                // The match is exact and case-sensitive, and empty names are skipped, so an empty
                // address never matches.
                if (!name.isEmpty() && name == printer.address)
                    matches << name;
            }
        } catch (...) {
            listing = std::current_exception();
        }
        if (listing)
            diagnostic(QStringLiteral("Error scanning printers: ") + errorText(listing));
        // A printer the spooler does not know prints nothing (the log says nothing either; the caller may).
        if (!matches.isEmpty()) {
            const QString title = QStringLiteral("ESC/POS Print Job");
            // With several equal names the first is used; an exception from the job goes to the
            // outer handler.
            co_await printRawAsync(spooler(), matches.first(), bytes, title);
        } else {
            problem = Texts::tr("no printer named \"%1\"").arg(printer.address);
        }
    } catch (...) {
        failure = std::current_exception();
    }
    // A thrown failure replaces any problem text set before it.
    if (failure) {
        diagnostic(QStringLiteral("USB PRNTING EXCEPTION ") + errorText(failure));
        problem = errorText(failure);
    }
    co_return problem;
}

QCoro::Task<QString> PrinterTransport::tryBluetoothPrinter(PrinterConfig printer, QByteArray bytes) {
    std::exception_ptr failure;
    try {
        BluetoothClient& client = bluetooth();
        // Throws when there is no adapter; that is caught below and returned as the failure text.
        client.switchOn();
        // Another connected device (a Bluetooth scanner at the till) is no reason to skip the search: scan
        // whenever the printer itself is not among the connected ones.
        const QStringList connected = client.connectedDevices();
        std::optional<QString> device;
        if (!connected.isEmpty()) {
            diagnostic(QStringLiteral("Bluetooth devices already connected: ") + connected.join(QStringLiteral(", ")));
            device = findBluetoothDevice(connected, printer.address);
        }
        if (!device) {
            diagnostic(QStringLiteral("Bluetooth scan started"));
            // The scan lasts up to scanTimeout_, 5000 ms unless a test shortens it.
            const QStringList scanned = co_await client.scan(scanTimeout_);
            device = findBluetoothDevice(scanned, printer.address);
        }
        if (!device) {
            diagnostic(QStringLiteral("No device found with the selected printer address: ") + printer.address);
            // Returned directly, not through the failure path, so only the line above is logged
            // for it.
            co_return Texts::tr("no device found with the address ") + printer.address;
        }
        diagnostic(QStringLiteral("selectedDevice: ") + *device + QStringLiteral(".isConnected"));
        // A write error is caught below, logged and returned as text.
        co_await client.write(*device, bytes);
    } catch (...) {
        failure = std::current_exception();
    }
    if (!failure)
        co_return QString();
    diagnostic(QStringLiteral("Bluetooth printing failed: ") + errorText(failure));
    co_return errorText(failure);
}

QCoro::Task<> PrinterTransport::sendToNetworkPrinter(PrinterConfig printer, QByteArray bytes) {
    // The text of any failure is dropped here; only the diagnostic log records it.
    co_await tryNetworkPrinter(std::move(printer), std::move(bytes));
}

QCoro::Task<> PrinterTransport::sendToUsbPrinter(PrinterConfig printer, QByteArray bytes) {
    co_await tryUsbPrinter(std::move(printer), std::move(bytes));
}

QCoro::Task<> PrinterTransport::sendToBluetoothPrinter(PrinterConfig printer, QByteArray bytes) {
    co_await tryBluetoothPrinter(std::move(printer), std::move(bytes));
}

QCoro::Task<> PrinterTransport::send(PrinterConfig printer, QByteArray bytes, bool refundWording) {
    co_await trySend(std::move(printer), std::move(bytes), refundWording);
}

QCoro::Task<QString> PrinterTransport::trySend(PrinterConfig printer, QByteArray bytes, bool refundWording) {
    // Checked first because such a configuration still holds the Network default in type, so the
    // switch would otherwise send it over TCP.
    if (printer.unsupportedPosition) {
        diagnostic(QStringLiteral("printer type not supported"));
        co_return Texts::tr("printer type not supported");
    }
    QString problem;
    switch (printer.type) {
    case PrinterType::Network:
        diagnostic(QStringLiteral("printer type network before sendtonetworkprinter"));
        problem = co_await tryNetworkPrinter(printer, bytes);
        diagnostic(QStringLiteral("printer type network after sendtonetworkprinter"));
        break;
    case PrinterType::Bluetooth:
        diagnostic(QStringLiteral("printer type bluetooth before sendtobluetoothprinter"));
        problem = co_await tryBluetoothPrinter(printer, bytes);
        // refundWording changes only the log line written after the Bluetooth and USB sends.
        diagnostic(refundWording ? QStringLiteral("printer type network after sendtobluetoothprinter")
                                 : QStringLiteral("printer type bluetooth after sendtobluetoothprinter"));
        break;
    case PrinterType::USB:
        diagnostic(QStringLiteral("printer type usb before sendtoUSBprinter"));
        problem = co_await tryUsbPrinter(printer, bytes);
        diagnostic(refundWording ? QStringLiteral("printer type USB after sendtoUSBprinter")
                                 : QStringLiteral("printer type usb after sendtoUSBprinter"));
        break;
    }
    co_return problem;
}

// Bytes other than 32..126 and 10 are dropped, but the printable parameter bytes of printer
// commands are kept; the bytes 27, 65, 10 give "A" and a line feed.
QString decodePrintableText(const QByteArray& bytes) {
    QString text;
    // The byte count is an upper bound on the text length.
    text.reserve(bytes.size());
    for (char c : bytes) {
        const uchar b = uchar(c);
        if ((b >= 32 && b <= 126) || b == 10)
            text += QChar(b);
    }
    return text;
}

// Unlike decodePrintableText, line feeds are dropped too, so each log entry stays on one line.
void debugPrintEscPos(const QByteArray& bytes) {
    QString text;
    text.reserve(bytes.size());
    for (char c : bytes) {
        const uchar b = uchar(c);
        if (b >= 32 && b <= 126)
            text += QChar(b);
    }
    cl(QStringLiteral("ESC/POS debug: ") + text);
    diagnostic(QStringLiteral("ESC/POS bytes: ") + text);
}
