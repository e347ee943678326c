/*
 * Sends one block of bytes to a Bluetooth device over a classic RFCOMM connection to its
 * SerialPort service, with a fresh socket for each write. The write coroutine connects and waits
 * up to ten seconds for the connection. It then queues the bytes and waits for each bytesWritten
 * signal, with ten seconds per wait, until nothing is left to send, and disconnects. Failures
 * become exceptions: RfcommUnavailable when rfcommErrorMeansNoSerialPort judges the socket's error
 * to mean no serial port can be reached, std::runtime_error otherwise.
 */
#include "printing/QtBluetoothLinks.h"

#include <QBluetoothAddress>
#include <QBluetoothUuid>
#include <QCoreApplication>
#include <qcoro/qcorosignal.h>

namespace {

constexpr std::chrono::seconds connectTimeout{10};
constexpr std::chrono::seconds writeTimeout{10};

class QtRfcommLink : public RfcommLink {
public:
    // The socket lives in the coroutine frame for the whole call, so the lambda's references to
    // failure, error and socket stay valid while it can fire.
    QCoro::Task<> write(const QString& deviceId, const QByteArray& bytes) override {
        QBluetoothSocket socket(QBluetoothServiceInfo::RfcommProtocol);
        QString failure;
        auto error = QBluetoothSocket::SocketError::NoSocketError;
        // Keeps only the first error, so a later one cannot replace the message or the error code
        // that the RfcommUnavailable check reads.
        QObject::connect(&socket, &QBluetoothSocket::errorOccurred, &socket,
                         [&failure, &error, &socket](QBluetoothSocket::SocketError e) {
                             if (failure.isEmpty()) {
                                 failure = socket.errorString();
                                 error = e;
                             }
                         });
        socket.connectToService(QBluetoothAddress(deviceId),
                                QBluetoothUuid(QBluetoothUuid::ServiceClassUuid::SerialPort));
        // The connection may already be up, or may already have failed, by the time
        // connectToService returns; waiting for a connected signal in either case would only run
        // into the timeout.
        if (socket.state() != QBluetoothSocket::SocketState::ConnectedState && failure.isEmpty()) {
            const auto connected = co_await qCoro(&socket, &QBluetoothSocket::connected, connectTimeout);
            // A timed-out wait leaves error at NoSocketError, so a timeout is reported through
            // std::runtime_error and never as RfcommUnavailable.
            if (!connected && failure.isEmpty())
                failure = QCoreApplication::translate("Bluetooth", "serial connection timed out");
        }
        // A second state check catches both the timeout and an error reported during the wait.
        if (socket.state() != QBluetoothSocket::SocketState::ConnectedState) {
            socket.abort();
            const std::string text =
                (failure.isEmpty() ? QCoreApplication::translate("Bluetooth", "not connected") : failure).toStdString();
            if (rfcommErrorMeansNoSerialPort(error))
                throw RfcommUnavailable(text);
            throw std::runtime_error(text);
        }
        socket.write(bytes);
        // bytesWritten can report part of the block, so the loop waits again until bytesToWrite
        // reaches zero; each wait has its own ten seconds, so a slow but steady transfer may take
        // longer than that in total.
        while (socket.bytesToWrite() > 0) {
            const auto written = co_await qCoro(&socket, &QBluetoothSocket::bytesWritten, writeTimeout);
            if (!written) {
                socket.abort();
                throw std::runtime_error(
                    (failure.isEmpty() ? QCoreApplication::translate("Bluetooth", "write timed out") : failure)
                        .toStdString());
            }
        }
        // Disconnects only after every byte has left the socket's buffer.
        socket.disconnectFromService();
    }
};

} // namespace

std::unique_ptr<RfcommLink> createQtRfcommLink() {
    return std::make_unique<QtRfcommLink>();
}

// HostNotFoundError counts as no serial port, as well as the two more direct cases.
bool rfcommErrorMeansNoSerialPort(QBluetoothSocket::SocketError error) {
    using E = QBluetoothSocket::SocketError;
    // The service lookup found no serial port; an LE-only device does not answer a classic connection at all;
    // a platform without RFCOMM support cannot use it.
    return error == E::ServiceNotFoundError || error == E::HostNotFoundError || error == E::UnsupportedProtocolError;
}
