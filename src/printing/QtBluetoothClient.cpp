/*
 * Implements BluetoothClient on QtBluetooth: it powers the local adapter on, lists connected
 * devices, scans with a time limit, and writes by handing an RFCOMM link and a GATT device factory
 * to writeToBluetoothPrinter. Each scan records the devices it found in seen_, and write() passes
 * that table to the GATT device so an LE connection can reuse what the scan learnt; a write before
 * any scan gives it an empty table.
 */
#include "printing/BluetoothClient.h"
#include "printing/QtBluetoothLinks.h"

#include <QBluetoothAddress>
#include <QBluetoothDeviceDiscoveryAgent>
#include <QBluetoothLocalDevice>
#include <QCoreApplication>
#include <QTimer>
#include <qcoro/qcorosignal.h>
#include <stdexcept>

namespace {

class QtBluetoothClient : public BluetoothClient {
public:
    void switchOn() override {
        QBluetoothLocalDevice local;
        if (!local.isValid())
            throw std::runtime_error(
                QCoreApplication::translate("Bluetooth", "no Bluetooth adapter available").toStdString());
        local.powerOn();
    }

    // No adapter gives an empty list rather than an error, so tryBluetoothPrinter goes on to a
    // scan.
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
        QStringList ids;
        const QList<BluetoothDeviceEntry> devices = co_await scanDevices(timeout);
        for (const auto& device : devices)
            ids << device.id;
        co_return ids;
    }

    QCoro::Task<QList<BluetoothDeviceEntry>> scanDevices(std::chrono::milliseconds timeout) override {
        QBluetoothDeviceDiscoveryAgent agent;
        // This limit covers only Bluetooth LE discovery; the timer below bounds classic discovery
        // as well.
        agent.setLowEnergyDiscoveryTimeout(int(timeout.count()));
        agent.start();
        // An error already set right after start() throws before any waiting.
        if (agent.error() != QBluetoothDeviceDiscoveryAgent::NoError)
            throw std::runtime_error(agent.errorString().toStdString());
        // The agent may finish early, fail, or (classic scans) keep going: stop it after the timeout either way.
        QTimer limit;
        limit.setSingleShot(true);
        limit.start(timeout);
        QObject::connect(&limit, &QTimer::timeout, &agent, &QBluetoothDeviceDiscoveryAgent::stop);
        // After an error the timer is stopped, since the agent has already ended.
        QObject::connect(&agent, &QBluetoothDeviceDiscoveryAgent::errorOccurred, &limit, [&limit] { limit.stop(); });
        if (agent.isActive())
            co_await qCoro(&agent, &QBluetoothDeviceDiscoveryAgent::finished, timeout + std::chrono::seconds(1));
        QList<BluetoothDeviceEntry> found;
        for (const auto& device : agent.discoveredDevices()) {
            found.push_back({device.name(), device.address().toString()});
            // Keyed by the same address string that the scan returns; a device seen again replaces
            // its entry, and entries from earlier scans stay.
            seen_.insert(device.address().toString(), device);
        }
        co_return found;
    }

    QCoro::Task<> write(const QString& deviceId, const QByteArray& bytes) override {
        QBluetoothLocalDevice local;
        if (!local.isValid())
            throw std::runtime_error(
                QCoreApplication::translate("Bluetooth", "no Bluetooth adapter available").toStdString());
        const auto rfcomm = createQtRfcommLink();
        // The lambda makes the GATT device only when writeToBluetoothPrinter asks for one, with a
        // copy of seen_ at that moment.
        co_await writeToBluetoothPrinter(
            *rfcomm, [this] { return createQtGattDevice(seen_); }, deviceId, bytes);
    }

private:
    // Devices of the last scan: an LE connection needs the address type the scan learnt.
    QHash<QString, QBluetoothDeviceInfo> seen_;
};

} // namespace

std::unique_ptr<BluetoothClient> BluetoothClient::create() {
    return std::make_unique<QtBluetoothClient>();
}
