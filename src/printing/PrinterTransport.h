#pragma once

#include "printing/PrinterConfig.h"

#include <QByteArray>
#include <QString>
#include <chrono>
#include <qcoro/qcorotask.h>

class SpoolerClient;
class BluetoothClient;

// Gets receipt and order-ticket bytes to a printer. The senders never fail towards the caller: a failure is
// written to the diagnostic log and the bytes are lost (the sale itself is already stored).
class PrinterTransport {
public:
    // The program hands in its clients; a missing one is the platform's (SpoolerClient::create(), QtBluetooth),
    // made on first use and owned by this transport.
    explicit PrinterTransport(SpoolerClient* spooler = nullptr, BluetoothClient* bluetooth = nullptr);
    ~PrinterTransport();

    // Raw TCP to address:9100 with a 5-second connect time-out.
    QCoro::Task<> sendToNetworkPrinter(PrinterConfig printer, QByteArray bytes);
    // A raw spooler job "ESC/POS Print Job" on the spooler printer named by the address.
    QCoro::Task<> sendToUsbPrinter(PrinterConfig printer, QByteArray bytes);
    // Finds the device (connected ones first, else a 5-second scan) and writes the bytes to it.
    QCoro::Task<> sendToBluetoothPrinter(PrinterConfig printer, QByteArray bytes);

    // The transport of the printer's type, bracketed by its diagnostic lines. refundWording writes the refund
    // receipt's own "after" lines.
    QCoro::Task<> send(PrinterConfig printer, QByteArray bytes, bool refundWording = false);
    // The same, answering why nothing was printed ("" when the bytes went out), so a caller can tell the cashier.
    QCoro::Task<QString> trySend(PrinterConfig printer, QByteArray bytes, bool refundWording = false);

    // Tests point the network sender at a listener of their own and shorten the waits.
    void setNetworkPort(quint16 port) { networkPort_ = port; }
    void setConnectTimeout(std::chrono::milliseconds timeout) { connectTimeout_ = timeout; }
    void setScanTimeout(std::chrono::milliseconds timeout) { scanTimeout_ = timeout; }

private:
    QCoro::Task<QString> tryNetworkPrinter(PrinterConfig printer, QByteArray bytes);
    QCoro::Task<QString> tryUsbPrinter(PrinterConfig printer, QByteArray bytes);
    QCoro::Task<QString> tryBluetoothPrinter(PrinterConfig printer, QByteArray bytes);
    SpoolerClient& spooler();
    BluetoothClient& bluetooth();

    SpoolerClient* spooler_;
    BluetoothClient* bluetooth_;
    std::unique_ptr<SpoolerClient> ownSpooler_;
    std::unique_ptr<BluetoothClient> ownBluetooth_;
    quint16 networkPort_ = 9100;
    std::chrono::milliseconds connectTimeout_{5000};
    std::chrono::milliseconds scanTimeout_{5000};
};

// The text of the bytes 32..126 and line feeds (each byte as the character of that code).
QString decodePrintableText(const QByteArray& bytes);

// Writes the printable bytes (32..126) as "ESC/POS debug: " to the console and "ESC/POS bytes: " to the
// diagnostic log.
void debugPrintEscPos(const QByteArray& bytes);
