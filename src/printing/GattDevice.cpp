/*
 * Keeps a GATT connection's acknowledgement count and first error, and lets the writer await a
 * condition on them; every change is announced by changed(), which wakes waitFor.
 */
#include "printing/GattDevice.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <qcoro/qcorosignal.h>
#include <stdexcept>

QCoro::Task<> GattDevice::waitFor(std::function<bool()> done, std::chrono::milliseconds timeout, QString what) {
    const QDeadlineTimer deadline(timeout);
    for (;;) {
        // Checked before done(), so an error set together with the last acknowledgement still
        // fails the wait.
        if (!error_.isEmpty())
            throw std::runtime_error(error_.toStdString());
        if (done())
            co_return;
        // The deadline is fixed at entry, so repeated wake-ups share one timeout instead of each
        // getting a fresh one.
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline.remainingTimeAsDuration());
        // Nothing runs between the checks above and this wait, so no change can slip past it.
        if (left.count() <= 0 || !co_await qCoro(this, &GattDevice::changed, left))
            throw std::runtime_error(QCoreApplication::translate("Bluetooth", "%1 timed out after %2 ms")
                                         .arg(what)
                                         .arg(timeout.count())
                                         .toStdString());
    }
}

void GattDevice::acknowledge() {
    ++acknowledged_;
    emit changed();
}

void GattDevice::fail(const QString& text) {
    if (error_.isEmpty())
        error_ = text.isEmpty() ? QCoreApplication::translate("Bluetooth", "Bluetooth LE error") : text;
    emit changed();
}
