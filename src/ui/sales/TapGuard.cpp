/*
 * Decides for each tile key whether a tap counts, by comparing the clock with the time of that
 * key's last accepted tap.
 */
#include "ui/sales/TapGuard.h"

#include <QElapsedTimer>

TapGuard::TapGuard() {
    // The default clock is one static timer, started on first use and shared by every guard.
    clock_ = [] {
        static QElapsedTimer timer = [] {
            QElapsedTimer t;
            t.start();
            return t;
        }();
        return timer.elapsed();
    };
}

bool TapGuard::accept(const QString& tileKey) {
    const qint64 now = clock_();
    const auto it = lastTap_.constFind(tileKey);
    // Example: with a tap accepted at 1000 ms, a tap at 1300 is refused and one at 1301 accepted;
    // refused taps leave the stored time as it was, so a rapid series does not stretch the block.
    if (it != lastTap_.cend() && now - *it <= guardMs)
        return false;
    lastTap_.insert(tileKey, now);
    return true;
}
