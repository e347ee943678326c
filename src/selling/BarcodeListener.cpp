#include "selling/BarcodeListener.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QKeyEvent>
#include <algorithm>
#include <utility>

namespace {

bool isModifierKey(int key) {
    switch (key) {
    case Qt::Key_Shift:
    case Qt::Key_Control:
    case Qt::Key_Alt:
    case Qt::Key_AltGr:
    case Qt::Key_Meta:
    case Qt::Key_CapsLock:
    case Qt::Key_NumLock:
        return true;
    default:
        return false;
    }
}

bool isEnter(int key) {
    return key == Qt::Key_Return || key == Qt::Key_Enter;
}

// A key that a scanner types as part of a code: printable text, at most Shift (upper case) or the keypad.
bool isCharacterKey(const QKeyEvent* key) {
    const Qt::KeyboardModifiers other = key->modifiers() & ~(Qt::ShiftModifier | Qt::KeypadModifier);
    return other == Qt::NoModifier && !key->text().isEmpty() && key->text().at(0).isPrint();
}

} // namespace

BarcodeListener::BarcodeListener(QObject* parent) : QObject(parent) {
    auto timer = std::make_shared<QElapsedTimer>();
    timer->start();
    clock_ = [timer] { return timer->elapsed(); };
    flushTimer_.setSingleShot(true);
    flushTimer_.setInterval(int(maxKeyGapMs));
    connect(&flushTimer_, &QTimer::timeout, this, &BarcodeListener::flush);
}

void BarcodeListener::setClock(Clock clock) {
    clock_ = std::move(clock);
}

QString BarcodeListener::pending() const {
    QString text;
    for (const HeldKey& k : held_)
        if (k.type == QEvent::KeyPress)
            text += k.text;
    return text;
}

int BarcodeListener::heldCharacters() const {
    return int(
        std::count_if(held_.cbegin(), held_.cend(), [](const HeldKey& k) { return k.type == QEvent::KeyPress; }));
}

bool BarcodeListener::isPropagatedCopy(QObject* receiver, const QKeyEvent* event) const {
    // Same event object handed on to an ancestor of the widget that saw it last.
    if (event != lastEvent_ || !lastReceiver_ || int(event->type()) != lastType_ || event->key() != lastKey_ ||
        event->timestamp() != lastTimestamp_)
        return false;
    for (QObject* up = lastReceiver_->parent(); up; up = up->parent()) {
        if (up == receiver)
            return true;
    }
    return false;
}

void BarcodeListener::hold(QObject* receiver, const QKeyEvent* key) {
    held_.append(HeldKey{receiver, int(key->type()), key->key(), key->modifiers(), key->text(), key->isAutoRepeat()});
}

void BarcodeListener::flush() {
    flushTimer_.stop();
    if (held_.isEmpty() || replaying_)
        return;
    const QList<HeldKey> keys = std::exchange(held_, {});
    replaying_ = true;
    for (const HeldKey& k : keys) {
        QObject* receiver = k.receiver.data();
        if (!receiver)
            continue; // the field is gone, and its keys with it
        QKeyEvent event(QEvent::Type(k.type), k.key, k.modifiers, k.text, k.autoRepeat);
        QCoreApplication::sendEvent(receiver, &event);
    }
    replaying_ = false;
}

bool BarcodeListener::eventFilter(QObject* watched, QEvent* event) {
    if (replaying_ || (event->type() != QEvent::KeyPress && event->type() != QEvent::KeyRelease))
        return false;
    // The window object hands each key on to a widget; the widget's delivery is the one that counts.
    if (!watched->isWidgetType())
        return false;
    auto* key = static_cast<QKeyEvent*>(event);
    if (isPropagatedCopy(watched, key))
        return false;
    lastEvent_ = key;
    lastType_ = int(key->type());
    lastKey_ = key->key();
    lastTimestamp_ = key->timestamp();
    lastReceiver_ = watched;
    return event->type() == QEvent::KeyPress ? onKeyPress(watched, key) : onKeyRelease(watched, key);
}

bool BarcodeListener::onKeyPress(QObject* watched, QKeyEvent* key) {
    if (isModifierKey(key->key()))
        return false; // a scanner's Shift for capitals: neither part of the code nor a break in it

    const qint64 now = clock_();
    const bool inBurst = lastKeyAt_ >= 0 && now - lastKeyAt_ <= maxKeyGapMs;
    if (!inBurst)
        flush(); // a pause: what was kept was typed by a person
    lastKeyAt_ = now;

    if (isEnter(key->key())) {
        if (inBurst && heldCharacters() >= minCodeLength) {
            const QString code = pending();
            held_.clear();
            flushTimer_.stop();
            swallowEnterRelease_ = true;
            emit codeScanned(code);
            return true;
        }
        flush();
        return false;
    }
    if (isCharacterKey(key)) {
        hold(watched, key);
        flushTimer_.start();
        return true;
    }
    flush(); // any other key ends the burst; the kept keys go first
    return false;
}

bool BarcodeListener::onKeyRelease(QObject* watched, QKeyEvent* key) {
    if (isEnter(key->key()) && swallowEnterRelease_) {
        swallowEnterRelease_ = false;
        return true;
    }
    if (held_.isEmpty() || isModifierKey(key->key()) || isEnter(key->key()))
        return false;
    // The release of a kept key follows its press, so a button sees press and release in order.
    hold(watched, key);
    return true;
}
