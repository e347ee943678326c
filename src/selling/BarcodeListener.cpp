#include "selling/BarcodeListener.h"

#include <QElapsedTimer>
#include <QKeyEvent>

BarcodeListener::BarcodeListener(QObject* parent) : QObject(parent) {
    auto timer = std::make_shared<QElapsedTimer>();
    timer->start();
    clock_ = [timer] { return timer->elapsed(); };
}

void BarcodeListener::setClock(Clock clock) {
    clock_ = std::move(clock);
}

bool BarcodeListener::isPropagatedCopy(QObject* receiver, const QKeyEvent* event) const {
    // Same event object handed on to an ancestor of the widget that saw it last.
    if (event != lastEvent_ || !lastReceiver_)
        return false;
    for (QObject* up = lastReceiver_->parent(); up; up = up->parent()) {
        if (up == receiver)
            return true;
    }
    return false;
}

bool BarcodeListener::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() != QEvent::KeyPress)
        return false;
    // The window object hands each key on to a widget; counting the widget's delivery is enough.
    if (!watched->isWidgetType())
        return false;
    auto* key = static_cast<QKeyEvent*>(event);
    if (isPropagatedCopy(watched, key))
        return false;
    lastEvent_ = key;
    lastReceiver_ = watched;

    const qint64 now = clock_();
    if (lastKeyAt_ >= 0 && now - lastKeyAt_ > maxKeyGapMs)
        buffer_.clear();
    lastKeyAt_ = now;

    if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
        const QString code = buffer_;
        buffer_.clear();
        emit codeScanned(code);
        return false;
    }
    const QString text = key->text();
    if (!text.isEmpty() && text.at(0).isPrint())
        buffer_ += text;
    return false;
}
