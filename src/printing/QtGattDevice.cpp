/*
 * Implements GattDevice over QLowEnergyController. The calls come in order: connectTo, discover,
 * startWrite for each chunk, then disconnectFromDevice, which the destructor also runs. The
 * controller's and services' signals are turned into GattDevice's changed(), fail() and
 * acknowledge(), and leaving_ keeps the disconnect caused by disconnectFromDevice from being
 * reported as a failure. The controller and the kept services are owned through DeleteLater.
 */
#include "printing/QtBluetoothLinks.h"

#include <QBluetoothAddress>
#include <QCoreApplication>
#include <QLowEnergyController>
#include <QLowEnergyService>
#include <QMetaEnum>
#include <stdexcept>

namespace {

QString serviceErrorText(QLowEnergyService::ServiceError error) {
    // valueToKey gives null for a code the enum does not name, shown as "unknown".
    const char* name = QMetaEnum::fromType<QLowEnergyService::ServiceError>().valueToKey(error);
    return QCoreApplication::translate("Bluetooth", "Bluetooth LE service error: ") +
           QString::fromLatin1(name ? name : "unknown");
}

// Deletes a Qt object once control is back in the event loop: it may be the sender of the signal we run in.
struct DeleteLater {
    void operator()(QObject* object) const {
        if (object)
            object->deleteLater();
    }
};

class QtGattDevice : public GattDevice {
public:
    explicit QtGattDevice(QHash<QString, QBluetoothDeviceInfo> known) : known_(std::move(known)) {}

    QCoro::Task<> connectTo(const QString& deviceId, std::chrono::milliseconds timeout) override {
        // An identifier no scan has seen gives an invalid info; one is then built from the
        // identifier read as an address and marked as an LE device.
        QBluetoothDeviceInfo info = known_.value(deviceId);
        if (!info.isValid()) {
            info = QBluetoothDeviceInfo(QBluetoothAddress(deviceId), QString(), 0);
            info.setCoreConfigurations(QBluetoothDeviceInfo::LowEnergyCoreConfiguration);
        }
        // Resetting releases a previous controller through deleteLater.
        controller_.reset(QLowEnergyController::createCentral(info));
        QLowEnergyController* controller = controller_.get();
        // Any controller error becomes fail(); the missing-adapter case gets the translated text,
        // others the controller's own.
        connect(controller, &QLowEnergyController::errorOccurred, this, [this, controller](auto error) {
            fail(error == QLowEnergyController::InvalidBluetoothAdapterError
                     ? QCoreApplication::translate("Bluetooth", "no Bluetooth adapter available")
                     : controller->errorString());
        });
        connect(controller, &QLowEnergyController::stateChanged, this, &GattDevice::changed);
        connect(controller, &QLowEnergyController::discoveryFinished, this, [this] {
            servicesFound_ = true;
            emit changed();
        });
        // A disconnect counts as a failure unless disconnectFromDevice set leaving_ before causing
        // it.
        connect(controller, &QLowEnergyController::disconnected, this, [this] {
            if (!leaving_)
                fail(QCoreApplication::translate("Bluetooth", "the printer closed the Bluetooth LE connection"));
        });
        controller->connectToDevice();
        // Waits up to timeout for ConnectedState; the text names what was being waited for.
        co_await waitFor([controller] { return controller->state() == QLowEnergyController::ConnectedState; }, timeout,
                         QCoreApplication::translate("Bluetooth", "Bluetooth LE connection to ") + deviceId);
    }

    QCoro::Task<std::vector<GattCharacteristicInfo>> discover(std::chrono::milliseconds timeout) override {
        // Needs a prior connectTo: controller_ is used without a check.
        controller_->discoverServices();
        co_await waitFor([this] { return servicesFound_; }, timeout,
                         QCoreApplication::translate("Bluetooth", "Bluetooth LE service discovery"));
        std::vector<GattCharacteristicInfo> found;
        for (const QBluetoothUuid& uuid : controller_->services()) {
            // Each service object is owned from creation, so one skipped below is released when
            // the iteration ends.
            std::unique_ptr<QLowEnergyService, DeleteLater> service(controller_->createServiceObject(uuid));
            if (!service)
                continue;
            QLowEnergyService* s = service.get();
            // A service whose details cannot be read is left out rather than failing the whole print.
            auto detailsFailed = std::make_shared<bool>(false);
            auto failed = connect(s, &QLowEnergyService::errorOccurred, this, [this, detailsFailed] {
                *detailsFailed = true;
                emit changed();
            });
            connect(s, &QLowEnergyService::stateChanged, this, &GattDevice::changed);
            // Reads the characteristics and their properties but not their values.
            s->discoverDetails(QLowEnergyService::SkipValueDiscovery);
            co_await waitFor(
                [s, detailsFailed] {
                    return *detailsFailed || s->state() == QLowEnergyService::RemoteServiceDiscovered;
                },
                timeout,
                QCoreApplication::translate("Bluetooth", "Bluetooth LE details of service ") + uuid.toString());
            // Only the error connection is dropped; stateChanged stays connected while the service
            // is kept.
            disconnect(failed);
            if (*detailsFailed)
                continue;
            for (const QLowEnergyCharacteristic& c : s->characteristics()) {
                const auto properties = c.properties();
                // A characteristic with both Write and WriteNoResponse set gives true for both
                // flags.
                found.push_back({uuid, c.uuid(), properties.testFlag(QLowEnergyCharacteristic::Write),
                                 properties.testFlag(QLowEnergyCharacteristic::WriteNoResponse)});
            }
            // Only services whose details were read are kept, and serviceFor searches only these.
            services_.push_back(std::move(service));
        }
        co_return found;
    }

    // 0 before connectTo and after disconnectFromDevice.
    int mtu() const override { return controller_ ? controller_->mtu() : 0; }

    void startWrite(const GattWriteTarget& target, const QByteArray& chunk) override {
        QLowEnergyService* service = serviceFor(target.service);
        const QLowEnergyCharacteristic characteristic =
            service ? service->characteristic(target.characteristic) : QLowEnergyCharacteristic();
        if (!characteristic.isValid()) {
            fail(QCoreApplication::translate("Bluetooth", "Bluetooth LE characteristic %1 is gone")
                     .arg(target.characteristic.toString()));
            return;
        }
        // Signals are connected only when the target service differs from the last one, so chunks
        // sent in a row to the same service do not add connections.
        if (writing_ != service) {
            writing_ = service;
            connect(service, &QLowEnergyService::characteristicWritten, this, [this] { acknowledge(); });
            connect(service, &QLowEnergyService::errorOccurred, this,
                    [this](QLowEnergyService::ServiceError error) { fail(serviceErrorText(error)); });
        }
        service->writeCharacteristic(characteristic, chunk,
                                     target.mode == GattWriteMode::WithResponse
                                         ? QLowEnergyService::WriteWithResponse
                                         : QLowEnergyService::WriteWithoutResponse);
    }

    void disconnectFromDevice() override {
        // Set before anything else so the disconnected signal below is not turned into fail(); the
        // services are released before the controller.
        leaving_ = true;
        writing_ = nullptr;
        services_.clear();
        if (controller_ && controller_->state() != QLowEnergyController::UnconnectedState)
            controller_->disconnectFromDevice();
        controller_.reset();
    }

    // Leaves the LE connection when the device is destroyed, even without an explicit
    // disconnectFromDevice.
    ~QtGattDevice() override { disconnectFromDevice(); }

private:
    // A linear search of the kept services; nullptr when none matches or after
    // disconnectFromDevice has cleared them.
    QLowEnergyService* serviceFor(const QBluetoothUuid& uuid) const {
        for (const auto& service : services_)
            if (service->serviceUuid() == uuid)
                return service.get();
        return nullptr;
    }

    QHash<QString, QBluetoothDeviceInfo> known_;
    std::unique_ptr<QLowEnergyController, DeleteLater> controller_;
    std::vector<std::unique_ptr<QLowEnergyService, DeleteLater>> services_;
    QLowEnergyService* writing_ = nullptr;
    bool servicesFound_ = false;
    bool leaving_ = false;
};

} // namespace

std::unique_ptr<GattDevice> createQtGattDevice(QHash<QString, QBluetoothDeviceInfo> known) {
    return std::make_unique<QtGattDevice>(std::move(known));
}
