#pragma once

#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QTimer>
#include <functional>

class QKeyEvent;

// The keyboard-wedge scanner listener. Installed as an event filter on the application, it sees the key
// presses of every widget and tells a scanner from a person by timing: a scanner types every character within
// maxKeyGapMs of the previous one and ends with Enter; a person is slower.
//
// So that a scan never types into a field nor presses a dialog's default button, the listener holds back every
// character key while a burst may be in progress:
//   - a character key is kept (not delivered); a next character within maxKeyGapMs joins it;
//   - Enter within maxKeyGapMs of a burst of at least minCodeLength characters completes a scan: the kept keys
//     and the Enter are consumed (no widget sees them) and codeScanned() is emitted;
//   - anything else (a pause longer than maxKeyGapMs, a short burst ended by Enter, any other key) hands the
//     kept keys to the widgets they were meant for, in the order typed, before the next key goes on.
// A person's key therefore reaches its field at most maxKeyGapMs late; a lone Enter, Tab, arrows, function keys
// and keys with Ctrl/Alt are never held.
//
// Screens do not install this themselves: ScanReceiver (src/ui/common/ScanReceiver.h) owns the application's one
// listener and routes each scan to the screen that takes it.
class BarcodeListener : public QObject {
    Q_OBJECT
public:
    using Clock = std::function<qint64()>; // milliseconds on a monotonic scale

    static constexpr qint64 maxKeyGapMs = 100;
    // Shorter bursts ended by Enter are a person's typing (the shortest shop codes have four characters).
    static constexpr int minCodeLength = 4;

    explicit BarcodeListener(QObject* parent = nullptr);

    // Tests drive the gap rule with their own clock.
    void setClock(Clock clock);

    // The characters of the burst in progress (held back from the widgets).
    QString pending() const;
    bool isHolding() const { return !held_.isEmpty(); }

    // Delivers the held keys now (the listener is about to be removed, or a test wants them).
    void flush();

signals:
    // A complete scan; none of its keys reached a widget.
    void codeScanned(const QString& code);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    struct HeldKey {
        QPointer<QObject> receiver;
        int type = 0; // QEvent::KeyPress or QEvent::KeyRelease
        int key = 0;
        Qt::KeyboardModifiers modifiers;
        QString text;
        bool autoRepeat = false;
    };

    bool isPropagatedCopy(QObject* receiver, const QKeyEvent* event) const;
    bool onKeyPress(QObject* watched, QKeyEvent* key);
    bool onKeyRelease(QObject* watched, QKeyEvent* key);
    void hold(QObject* receiver, const QKeyEvent* key);
    int heldCharacters() const;

    Clock clock_;
    QList<HeldKey> held_;
    qint64 lastKeyAt_ = -1;
    QTimer flushTimer_;
    bool replaying_ = false;
    bool swallowEnterRelease_ = false;

    // An unaccepted key event travels up from the focus widget to its parents and the application filter
    // sees it at every step; these remember the last delivery so each key press counts once. The address alone
    // is not enough: the next key is often made at the same address, and may go straight to a parent when no
    // widget has the focus, so the key, its kind and its time must match too.
    const QEvent* lastEvent_ = nullptr;
    int lastType_ = 0;
    int lastKey_ = 0;
    quint64 lastTimestamp_ = 0;
    QPointer<QObject> lastReceiver_;
};
