#include "printing/BluetoothClient.h"

#include <QBluetoothAddress>
#include <QBluetoothDeviceDiscoveryAgent>
#include <QBluetoothLocalDevice>
#include <QBluetoothSocket>
#include <QBluetoothUuid>
#include <QTimer>
#include <qcoro/qcoroiodevice.h>
#include <qcoro/qcorosignal.h>
#include <stdexcept>

namespace {

constexpr std::chrono::seconds connectTimeout{10};
constexpr std::chrono::seconds writeTimeout{10};

class QtBluetoothClient : public BluetoothClient {
public:
    void switchOn() override {
        QBluetoothLocalDevice local;
        if (!local.isValid())
            throw std::runtime_error("no Bluetooth adapter available");
        local.powerOn();
    }

    QStringList connectedDevices() override {
        QStringList ids;
        QBluetoothLocalDevice local;
        if (!local.isValid())
            return ids;
        for (const QBluetoothAddress& address : local.connectedDevices())
            ids << address.toString();
        return ids;
    }

    QCoro::Task<QStringList> scan(std::chrono::milliseconds timeout) override {
        QBluetoothDeviceDiscoveryAgent agent;
        agent.setLowEnergyDiscoveryTimeout(int(timeout.count()));
        agent.start();
        if (agent.error() != QBluetoothDeviceDiscoveryAgent::NoError)
            throw std::runtime_error(agent.errorString().toStdString());
        // The agent may finish early, fail, or (classic scans) keep going: stop it after the timeout either way.
        QTimer limit;
        limit.setSingleShot(true);
        limit.start(timeout);
        QObject::connect(&limit, &QTimer::timeout, &agent, &QBluetoothDeviceDiscoveryAgent::stop);
        QObject::connect(&agent, &QBluetoothDeviceDiscoveryAgent::errorOccurred, &limit, [&limit] { limit.stop(); });
        if (agent.isActive())
            co_await qCoro(&agent, &QBluetoothDeviceDiscoveryAgent::finished, timeout + std::chrono::seconds(1));
        QStringList ids;
        for (const auto& device : agent.discoveredDevices())
            ids << device.address().toString();
        co_return ids;
    }

    QCoro::Task<> write(const QString& deviceId, const QByteArray& bytes) override {
        QBluetoothSocket socket(QBluetoothServiceInfo::RfcommProtocol);
        QString failure;
        QObject::connect(&socket, &QBluetoothSocket::errorOccurred, &socket,
                         [&failure, &socket] { failure = socket.errorString(); });
        socket.connectToService(QBluetoothAddress(deviceId),
                                QBluetoothUuid(QBluetoothUuid::ServiceClassUuid::SerialPort));
        if (socket.state() != QBluetoothSocket::SocketState::ConnectedState && failure.isEmpty()) {
            const auto connected = co_await qCoro(&socket, &QBluetoothSocket::connected, connectTimeout);
            if (!connected && failure.isEmpty())
                failure = QStringLiteral("connection timed out");
        }
        if (socket.state() != QBluetoothSocket::SocketState::ConnectedState)
            throw std::runtime_error((failure.isEmpty() ? QStringLiteral("not connected") : failure).toStdString());
        socket.write(bytes);
        while (socket.bytesToWrite() > 0) {
            const auto written = co_await qCoro(&socket, &QBluetoothSocket::bytesWritten, writeTimeout);
            if (!written)
                throw std::runtime_error(
                    (failure.isEmpty() ? QStringLiteral("write timed out") : failure).toStdString());
        }
        socket.disconnectFromService();
    }
};

} // namespace

std::unique_ptr<BluetoothClient> BluetoothClient::create() {
    return std::make_unique<QtBluetoothClient>();
}
