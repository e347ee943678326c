/*
 * Tests the Navigator screen stack: push, pop, replace and reset, named routes built by factories,
 * and how Navigator::of finds the navigator from a nested widget or from a dialog of its window.
 * The stack refuses to pop its only screen.
 */
#include "ui/common/Navigator.h"

#include "support/TestSupport.h"

#include <QCoreApplication>
#include <QDialog>
#include <QMainWindow>
#include <QPointer>
#include <gtest/gtest.h>

TEST(Navigator, PushPopReplaceAndNamedRoutes) {
    QMainWindow window;
    auto* nav = new Navigator;
    window.setCentralWidget(nav);
    // The factory builds a new widget each time the route is pushed or replaces a screen.
    nav->setRoute(QStringLiteral("/a"), [] {
        auto* w = new QWidget;
        w->setObjectName(QStringLiteral("a"));
        return w;
    });

    QPointer<QWidget> first = new QWidget;
    nav->push(first);
    EXPECT_FALSE(nav->pop()) << "the first screen stays";
    QWidget* a = nav->pushNamed(QStringLiteral("/a"));
    EXPECT_EQ(nav->top(), a);
    EXPECT_EQ(nav->depth(), 2);
    EXPECT_TRUE(nav->pop());
    EXPECT_EQ(nav->top(), first.data());

    // Replacing drops the old screen for good: no way back to it.
    nav->replaceNamed(QStringLiteral("/a"));
    EXPECT_EQ(nav->depth(), 1);
    EXPECT_EQ(nav->top()->objectName(), QStringLiteral("a"));
    // The replaced screen is only deleted later, so deferred deletes are flushed before the
    // QPointer is checked.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(first.isNull());

    // An unknown route name throws rather than pushing nothing.
    EXPECT_THROW(nav->pushNamed(QStringLiteral("/missing")), std::out_of_range);
}

TEST(Navigator, FoundFromScreensAndFromDialogsOfTheWindow) {
    QMainWindow window;
    auto* nav = new Navigator;
    window.setCentralWidget(nav);
    auto* screen = new QWidget;
    auto* inner = new QWidget(screen);
    nav->push(screen);
    QDialog dialog(&window);
    EXPECT_EQ(Navigator::of(inner), nav);
    EXPECT_EQ(Navigator::of(&dialog), nav);
    QWidget stray;
    // A widget in no window that holds a navigator gets null.
    EXPECT_EQ(Navigator::of(&stray), nullptr);
}

TEST(Navigator, ResetToLeavesOnlyTheNewScreen) {
    Navigator nav;
    nav.push(new QWidget);
    nav.push(new QWidget);
    auto* fresh = new QWidget;
    nav.resetTo(fresh);
    EXPECT_EQ(nav.depth(), 1);
    EXPECT_EQ(nav.top(), fresh);
}
