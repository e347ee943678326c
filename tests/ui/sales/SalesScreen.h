/*
 * Builds the sales screen for UI tests as it stands after a sign-in: a Navigator with a bare
 * sign-in route and the HomePage pushed on top, sized, shown and, by default, waited on until its
 * start sequence finishes. Every snack bar message the page shows is collected, and tests reach
 * widgets by object name through child, label and click. scan types into whichever widget has the
 * keyboard. stockedEnv seeds the products and an open till, and the tests call it before building
 * Screen.
 */
#pragma once

#include "SalesFixture.h"

#include "../common/ScanKeys.h"

#include "till/TillSession.h"
#include "ui/common/Navigator.h"
#include "ui/common/Routes.h"
#include "ui/common/SnackBarHost.h"
#include "ui/sales/HomePage.h"

#include <QAbstractButton>
#include <QApplication>
#include <QLabel>
#include <gtest/gtest.h>

namespace salestest {

using testsupport::waitUntil;

// The sales screen in a navigator (as after a sign-in), its start sequence finished.
struct Screen {
    Navigator nav;
    HomePage* page = nullptr;
    QStringList snacks;
    ScanKeys keys;

    explicit Screen(SalesEnv& env, bool waitForStart = true) {
        // The sign-in route builds only a bare widget named signInScreen, so the navigator has
        // that route without the real sign-in page.
        nav.setRoute(QString::fromLatin1(Routes::signIn), [] {
            auto* w = new QWidget;
            w->setObjectName(QStringLiteral("signInScreen"));
            return w;
        });
        page = new HomePage(*env.ctx, *env.cart);
        nav.push(page);
        nav.resize(1500, 820);
        nav.show();
        // Each message is appended in order, so tests can wait for a count and read the latest
        // with snacks.last().
        QObject::connect(&SnackBarHost::of(page), &SnackBarHost::barShown, [this](const QString& m) { snacks << m; });
        if (waitForStart) {
            // With waitForStart false the test gets the page before it has started; otherwise the
            // test is marked failed, but goes on, if isStarted never turns true within waitUntil's
            // limit.
            EXPECT_TRUE(waitUntil([&] { return page->isStarted(); }));
        }
    }

    template <typename T = QWidget> T* child(const QString& name) const { return page->findChild<T*>(name); }
    QString label(const QString& name) const { return child<QLabel>(name)->text(); }
    void click(const QString& name) const {
        auto* button = child<QAbstractButton>(name);
        // An ASSERT in a void helper returns from click only, not from the test, and the message
        // names the missing button.
        ASSERT_NE(button, nullptr) << name.toStdString();
        button->click();
    }
    // Types like a scanner: fast keys, then Enter, into whatever has the keyboard.
    void scan(const QString& code) {
        // With no focus widget the keys go to the page itself.
        QWidget* target = QApplication::focusWidget();
        keys.scan(target ? target : page, code);
    }
};

inline void openTill(SalesEnv& env) {
    TillSession(env.ctx->preferences(), env.ctx->database())
        .recordTillAction(QString::fromLatin1(TillAction::Open), 100);
}

// Seeds P1 Latte at 3.20 with tax 20 (3.84 a cup in the cart totals), P2 Croissant at 1.80 and P18
// Mature Cheddar at 12.50 with 8.5 in stock, each with the barcode the tests scan, then opens the
// till; returns env for chaining.
inline SalesEnv& stockedEnv(SalesEnv& env) {
    addProducts(
        {product(QStringLiteral("P1"), QStringLiteral("Latte"), 3.2, 20, 10, QStringLiteral("5012345678900")),
         product(QStringLiteral("P2"), QStringLiteral("Croissant"), 1.8, 0, 10, QStringLiteral("5012345678917")),
         product(QStringLiteral("P18"), QStringLiteral("Mature Cheddar"), 12.5, 0, 8.5, QStringLiteral("40213"))});
    openTill(env);
    return env;
}

} // namespace salestest
