#pragma once

#include "printing/GattWritePlan.h"

#include <QObject>
#include <QString>
#include <chrono>
#include <functional>
#include <qcoro/qcorotask.h>
#include <vector>

// One Bluetooth LE connection to a printer, seen from the receipt writer. The QtBluetooth version is thin; the
// order of steps, the waiting and the pacing live in writeOverGatt so they can be driven by a fake device.
class GattDevice : public QObject {
    Q_OBJECT
public:
    // Connects; throws std::runtime_error when the device cannot be reached within `timeout`.
    virtual QCoro::Task<> connectTo(const QString& deviceId, std::chrono::milliseconds timeout) = 0;
    // Discovers the services and their characteristics; throws std::runtime_error.
    virtual QCoro::Task<std::vector<GattCharacteristicInfo>> discover(std::chrono::milliseconds timeout) = 0;
    // The negotiated ATT MTU, 0 or less when not known.
    virtual int mtu() const = 0;
    // Starts one write. A write with response is later counted in acknowledged(); a failure sets error().
    virtual void startWrite(const GattWriteTarget& target, const QByteArray& chunk) = 0;
    // Drops the connection; safe to call in any state, also when connectTo failed.
    virtual void disconnectFromDevice() = 0;

    int acknowledged() const { return acknowledged_; }
    QString error() const { return error_; }

    // Waits until done() holds. Throws std::runtime_error with error() as soon as one is set, or
    // "<what> timed out after N ms" when the time runs out.
    QCoro::Task<> waitFor(std::function<bool()> done, std::chrono::milliseconds timeout, QString what);

signals:
    // Something changed: a state, an acknowledgement, an error.
    void changed();

protected:
    void acknowledge();
    // Keeps the first failure: later ones are usually its consequences.
    void fail(const QString& text);

private:
    int acknowledged_ = 0;
    QString error_;
};
