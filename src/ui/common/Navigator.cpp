#include "ui/common/Navigator.h"

#include "ui/common/Feedback.h"

#include <QPropertyAnimation>
#include <stdexcept>

Navigator::Navigator(QWidget* parent) : QStackedWidget(parent) {
    setObjectName(QStringLiteral("navigator"));
}

Navigator* Navigator::of(const QWidget* context) {
    for (const QWidget* w = context; w; w = w->parentWidget()) {
        if (auto* nav = qobject_cast<Navigator*>(const_cast<QWidget*>(w)))
            return nav;
    }
    // Dialogs are children of the window, not of a screen: look for the navigator of the program's window.
    QWidget* root = rootWindow(context);
    return root ? root->findChild<Navigator*>() : nullptr;
}

void Navigator::setRoute(const QString& name, RouteFactory factory) {
    routes_[name] = std::move(factory);
}

bool Navigator::hasRoute(const QString& name) const {
    return routes_.count(name) != 0;
}

QWidget* Navigator::create(const QString& name) {
    auto it = routes_.find(name);
    if (it == routes_.end())
        throw std::out_of_range("unknown route " + name.toStdString());
    return it->second();
}

void Navigator::push(QWidget* screen, Transition transition) {
    addWidget(screen);
    setCurrentWidget(screen);
    animate(screen, transition);
    giveKeyboardTo(screen);
    emit topChanged(screen);
}

QWidget* Navigator::pushNamed(const QString& name) {
    QWidget* screen = create(name);
    push(screen);
    return screen;
}

bool Navigator::pop() {
    if (count() <= 1)
        return false;
    QWidget* old = widget(count() - 1);
    removeWidget(old);
    old->deleteLater();
    setCurrentIndex(count() - 1);
    giveKeyboardTo(top());
    emit topChanged(top());
    return true;
}

void Navigator::replace(QWidget* screen, Transition transition) {
    QWidget* old = top();
    addWidget(screen);
    setCurrentWidget(screen);
    if (old) {
        removeWidget(old);
        old->deleteLater();
    }
    animate(screen, transition);
    giveKeyboardTo(screen);
    emit topChanged(screen);
}

QWidget* Navigator::replaceNamed(const QString& name, Transition transition) {
    QWidget* screen = create(name);
    replace(screen, transition);
    return screen;
}

void Navigator::resetTo(QWidget* screen) {
    while (count() > 0) {
        QWidget* old = widget(0);
        removeWidget(old);
        old->deleteLater();
    }
    push(screen);
}

QWidget* Navigator::top() const {
    return count() > 0 ? widget(count() - 1) : nullptr;
}

void Navigator::giveKeyboardTo(QWidget* screen) {
    // A till is worked from the keyboard: the screen now shown takes it at once (through its focus proxy when it
    // names the field to start in), instead of the keys going nowhere until the cashier clicks.
    if (screen)
        screen->setFocus(Qt::OtherFocusReason);
}

void Navigator::animate(QWidget* screen, Transition transition) {
    if (transition != Transition::SlideUp || !isVisible())
        return;
    // The new screen rises from the bottom edge into place.
    auto* slide = new QPropertyAnimation(screen, "pos", screen);
    slide->setDuration(350);
    slide->setStartValue(QPoint(0, height()));
    slide->setEndValue(QPoint(0, 0));
    slide->setEasingCurve(QEasingCurve::OutCubic);
    slide->start(QAbstractAnimation::DeleteWhenStopped);
}
