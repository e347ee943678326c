#pragma once

#include <QHash>
#include <QString>
#include <functional>

// Ignores a second tap on the same tile that comes too soon after the first: a cashier's bounce or double tap
// must not add a product twice. Each tile (by product code) remembers its last accepted tap until the grid's
// contents are replaced.
class TapGuard {
public:
    using Clock = std::function<qint64()>; // milliseconds on a monotonic scale

    static constexpr qint64 guardMs = 300;

    TapGuard();

    void setClock(Clock clock) { clock_ = std::move(clock); }

    // True when the tap counts (and is remembered); false when it came guardMs or less after the last one.
    bool accept(const QString& tileKey);
    void reset() { lastTap_.clear(); }

private:
    Clock clock_;
    QHash<QString, qint64> lastTap_;
};
