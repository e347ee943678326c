#pragma once

#include <QStackedWidget>
#include <functional>
#include <map>

// The screen stack of the main window. Screens are pushed on top and popped off; replace() swaps the top screen
// for another one (the old one is deleted, so there is no way back to it). Named routes are registered by the
// program; a screen finds its navigator with Navigator::of(this).
class Navigator : public QStackedWidget {
    Q_OBJECT
public:
    using RouteFactory = std::function<QWidget*()>;
    enum class Transition { None, SlideUp };

    explicit Navigator(QWidget* parent = nullptr);

    // The navigator that shows context (its ancestor), or the one in context's window; nullptr when none.
    static Navigator* of(const QWidget* context);

    void setRoute(const QString& name, RouteFactory factory);
    bool hasRoute(const QString& name) const;

    void push(QWidget* screen, Transition transition = Transition::None);
    // Throws std::out_of_range for an unknown route.
    QWidget* pushNamed(const QString& name);
    // Removes the top screen; the first screen of the stack is never popped. Returns false when nothing popped.
    bool pop();
    void replace(QWidget* screen, Transition transition = Transition::None);
    QWidget* replaceNamed(const QString& name, Transition transition = Transition::None);
    // Drops every screen and shows screen alone (sign-out).
    void resetTo(QWidget* screen);

    QWidget* top() const;
    int depth() const { return count(); }

signals:
    void topChanged(QWidget* screen);

private:
    QWidget* create(const QString& name);
    void animate(QWidget* screen, Transition transition);
    void giveKeyboardTo(QWidget* screen);

    std::map<QString, RouteFactory> routes_;
};
