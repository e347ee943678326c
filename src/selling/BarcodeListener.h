#pragma once

#include <QObject>
#include <QPointer>
#include <QString>
#include <functional>

class QKeyEvent;

// The keyboard-wedge scanner listener. Installed as an event filter on the application, it sees the key
// presses of every widget, keeps the typed characters and delivers them as one code on Enter. A scanner
// types much faster than a person, so a key that comes more than 100 ms after the previous one drops what
// was kept: hand typing never forms a code. Events are only observed, never swallowed, so fields that have
// the focus still get their keys.
class BarcodeListener : public QObject {
    Q_OBJECT
public:
    using Clock = std::function<qint64()>; // milliseconds on a monotonic scale

    static constexpr qint64 maxKeyGapMs = 100;

    explicit BarcodeListener(QObject* parent = nullptr);

    // Tests drive the gap rule with their own clock.
    void setClock(Clock clock);

    QString pending() const { return buffer_; }

signals:
    // The characters kept when Enter was pressed; empty when Enter came alone.
    void codeScanned(const QString& code);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    bool isPropagatedCopy(QObject* receiver, const QKeyEvent* event) const;

    Clock clock_;
    QString buffer_;
    qint64 lastKeyAt_ = -1;

    // An unaccepted key event travels up from the focus widget to its parents and the application filter
    // sees it at every step; these remember the last delivery so each key press counts once.
    const QEvent* lastEvent_ = nullptr;
    QPointer<QObject> lastReceiver_;
};
