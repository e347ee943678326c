#pragma once

#include <QByteArray>
#include <QString>
#include <chrono>
#include <functional>
#include <memory>
#include <qcoro/qcorotask.h>
#include <stdexcept>

class GattDevice;

// Thrown by an RFCOMM link when the device offers no serial port: nothing was sent, so another way may be tried
// without printing the receipt twice.
struct RfcommUnavailable : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// The serial-port (RFCOMM) way to a device.
class RfcommLink {
public:
    virtual ~RfcommLink() = default;
    // Connects, writes every byte and disconnects. Throws RfcommUnavailable when the device has no serial port,
    // std::runtime_error for any other failure.
    virtual QCoro::Task<> write(const QString& deviceId, const QByteArray& bytes) = 0;
};

struct GattTimings {
    std::chrono::milliseconds connect{10000};
    std::chrono::milliseconds discovery{10000};
    // How long one acknowledged write may take.
    std::chrono::milliseconds acknowledgement{5000};
    // Pause after each unacknowledged write, so a printer with a small buffer keeps up.
    std::chrono::milliseconds noResponseInterval{20};
};

// Connects over Bluetooth LE, picks the writable characteristic and writes the bytes in MTU-sized pieces: with
// Write each piece waits for its acknowledgement, with Write Without Response the pieces are paced. Throws
// std::runtime_error on any failure; the device is disconnected in every case.
QCoro::Task<> writeOverGatt(GattDevice& device, const QString& deviceId, const QByteArray& bytes,
                            GattTimings timings = {});

// Serial port first; a device without one gets the bytes over Bluetooth LE (a device made by makeGatt).
// A serial connection that fails in any other way is not retried over LE: some bytes may already have printed.
QCoro::Task<> writeToBluetoothPrinter(RfcommLink& rfcomm, const std::function<std::unique_ptr<GattDevice>()>& makeGatt,
                                      const QString& deviceId, const QByteArray& bytes, GattTimings timings = {});
