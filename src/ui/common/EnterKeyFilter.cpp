/*
 * Returning true consumes Enter and Return after running the action. Every other event goes to
 * QObject::eventFilter, which does not stop it.
 */
#include "ui/common/EnterKeyFilter.h"

#include <QEvent>
#include <QKeyEvent>

EnterKeyFilter::EnterKeyFilter(QObject* parent, std::function<void()> onEnter)
    : QObject(parent), onEnter_(std::move(onEnter)) {}

bool EnterKeyFilter::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            onEnter_();
            return true;
        }
    }
    return QObject::eventFilter(watched, event);
}
