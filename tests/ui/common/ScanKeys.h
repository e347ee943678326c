#pragma once

#include "selling/BarcodeListener.h"
#include "support/TestSupport.h"
#include "ui/common/ScanReceiver.h"

#include <QTest>
#include <QWidget>
#include <gtest/gtest.h>
#include <memory>

// Keys as a scanner and as a person type them, on a clock the test moves: a scanner's keys come 20 ms apart,
// a person's 150 ms apart (the listener's rule: more than 100 ms between keys is not a scanner). The clock is
// handed to the application's listener, which exists while a screen that takes scans is alive.
class ScanKeys {
public:
    static constexpr qint64 scannerGapMs = 20;
    static constexpr qint64 personGapMs = 150;

    // A scanner burst: the code's characters, then Enter, each scannerGapMs after the previous key.
    void scan(QWidget* target, const QString& code) {
        useClock();
        for (QChar c : code) {
            *now_ += scannerGapMs;
            QTest::keyClick(target, c.toLatin1());
        }
        *now_ += scannerGapMs;
        QTest::keyClick(target, Qt::Key_Return);
    }

    // A person typing: each key personGapMs after the previous one; returns once the keys reached target.
    void type(QWidget* target, const QString& text) {
        useClock();
        for (QChar c : text) {
            *now_ += personGapMs;
            QTest::keyClick(target, c.toLatin1());
        }
        settle();
    }

    // A key pressed by a person after a pause (Enter, Tab, arrows...).
    void press(QWidget* target, Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
        useClock();
        *now_ += personGapMs;
        QTest::keyClick(target, key, modifiers);
    }

    // Waits until the listener has handed every kept key on (it does so at most 100 ms after the last one).
    static void settle() {
        EXPECT_TRUE(testsupport::waitUntil([] {
            BarcodeListener* listener = ScanReceiver::listener();
            return !listener || !listener->isHolding();
        }));
    }

private:
    void useClock() {
        if (BarcodeListener* listener = ScanReceiver::listener())
            listener->setClock([now = now_] { return *now; });
    }
    std::shared_ptr<qint64> now_ = std::make_shared<qint64>(1'000'000);
};
