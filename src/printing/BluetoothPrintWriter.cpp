/*
 * Delivers receipt bytes to a Bluetooth printer. writeToBluetoothPrinter tries the serial link
 * first and makes a GATT device only when the device has no serial port, then hands it to
 * writeOverGatt. writeOverGatt runs connect, discovery, characteristic choice and the chunked
 * writes in that order on one device. Both functions hold any failure until their cleanup
 * (disconnect, deferred deletion) has run, then rethrow it.
 */
#include "printing/BluetoothPrintWriter.h"

#include "common/Log.h"
#include "printing/GattDevice.h"
#include "printing/GattWritePlan.h"

#include <QCoreApplication>
#include <exception>
#include <qcoro/qcorotimer.h>

QCoro::Task<> writeOverGatt(GattDevice& device, const QString& deviceId, const QByteArray& bytes, GattTimings timings) {
    std::exception_ptr failure;
    try {
        co_await device.connectTo(deviceId, timings.connect);
        const auto characteristics = co_await device.discover(timings.discovery);
        const auto target = chooseWriteCharacteristic(characteristics);
        if (!target)
            throw std::runtime_error(
                QCoreApplication::translate("Bluetooth", "the printer offers no writable Bluetooth LE characteristic")
                    .toStdString());
        // Empty bytes give no chunks: the loop is skipped, but the device is still connected,
        // discovered and disconnected.
        const QList<QByteArray> chunks = splitIntoChunks(bytes, device.mtu());
        // acknowledged() counts over the device's whole life, so each chunk is judged against this
        // baseline: with 4 before, chunk 0 is done at 5 and chunk 2 at 7.
        const int acknowledgedBefore = device.acknowledged();
        for (int i = 0; i < chunks.size(); ++i) {
            // An error from an earlier paced write, which nothing waits on, stops the remaining
            // chunks.
            if (!device.error().isEmpty())
                throw std::runtime_error(device.error().toStdString());
            device.startWrite(*target, chunks[i]);
            if (target->mode == GattWriteMode::WithResponse) {
                co_await device.waitFor(
                    [&device, acknowledgedBefore, i] { return device.acknowledged() - acknowledgedBefore > i; },
                    timings.acknowledgement,
                    QCoreApplication::translate("Bluetooth", "Bluetooth LE write %1 of %2")
                        .arg(i + 1)
                        .arg(chunks.size()));
            } else {
                co_await QCoro::sleepFor(timings.noResponseInterval);
            }
        }
        // Catches a failure reported for the last paced chunk.
        if (!device.error().isEmpty())
            throw std::runtime_error(device.error().toStdString());
    } catch (...) {
        failure = std::current_exception();
    }
    device.disconnectFromDevice();
    if (failure)
        std::rethrow_exception(failure);
}

QCoro::Task<> writeToBluetoothPrinter(RfcommLink& rfcomm, const std::function<std::unique_ptr<GattDevice>()>& makeGatt,
                                      const QString& deviceId, const QByteArray& bytes, GattTimings timings) {
    QString noSerialPort;
    try {
        co_await rfcomm.write(deviceId, bytes);
        co_return;
    } catch (const RfcommUnavailable& e) {
        noSerialPort = QString::fromUtf8(e.what());
    }
    diagnostic(QStringLiteral("Bluetooth printer %1 has no serial port (%2), writing over Bluetooth LE")
                   .arg(deviceId, noSerialPort));
    std::unique_ptr<GattDevice> device = makeGatt();
    std::exception_ptr failure;
    try {
        co_await writeOverGatt(*device, deviceId, bytes, timings);
    } catch (...) {
        failure = std::current_exception();
    }
    // We may be running inside one of the device's own signals: let it go once that has returned.
    device.release()->deleteLater();
    if (failure)
        std::rethrow_exception(failure);
}
