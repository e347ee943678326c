#pragma once

// The program's own window driven as a cashier does: keys at a person's pace, scans at a scanner's, and a till
// set up as the program starts it. Shared by the whole-sale tests.

#include "program/MyApp.h"
#include "store/PasswordHash.h"
#include "store/Preferences.h"
#include "store/SettingsRepository.h"
#include "ui/common/Navigator.h"
#include "ui/common/SnackBarHost.h"

#include "../common/ScanKeys.h"
#include "../common/TestContext.h"
#include "../sales/SalesFixture.h"
#include "support/TestDatabase.h"

#include <QApplication>
#include <QTest>
#include <gtest/gtest.h>

namespace fullsale {

using testsupport::waitUntil;

// Where the cashier's keyboard (and the scanner, a keyboard too) types: the focus widget, else the active window.
inline QWidget* keyboard() {
    // A desktop's window manager activates the main window again when a dialog over it closes; the offscreen
    // platform has none, so do its part.
    if (!QApplication::activeWindow() && !QApplication::activeModalWidget()) {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (w->isVisible() && w->objectName() == QStringLiteral("mainWindow")) {
                w->activateWindow();
                EXPECT_TRUE(QTest::qWaitForWindowActive(w));
            }
    }
    if (QWidget* focus = QApplication::focusWidget())
        return focus;
    return QApplication::activeWindow();
}

// The cashier types at a person's pace and the scanner at a scanner's (the barcode listener tells them apart).
inline ScanKeys& keys() {
    static ScanKeys k;
    return k;
}

inline void type(const QString& text) {
    QWidget* target = keyboard();
    ASSERT_NE(target, nullptr) << "no widget takes the keyboard";
    keys().type(target, text);
}

inline void press(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
    QWidget* target = keyboard();
    ASSERT_NE(target, nullptr) << "no widget takes the keyboard";
    keys().press(target, key, modifiers);
}

inline void scan(const QString& code) {
    QWidget* target = keyboard();
    ASSERT_NE(target, nullptr) << "no widget takes the keyboard";
    keys().scan(target, code);
}

inline std::string focusName() {
    QWidget* focus = QApplication::focusWidget();
    return focus ? focus->objectName().toStdString() : std::string("(none)");
}

// A till as the program starts it: preference defaults, the account of the last online sign-in ("alice"), the
// offline password 2468, a catalogue and the customers.
struct Till {
    TestContext t;
    QStringList messages;

    Till() {
        Preferences& prefs = t.ctx->preferences();
        initializePreferenceDefaults(prefs);
        prefs.setString(QString::fromLatin1(PrefKeys::username), QStringLiteral("alice"));
        t.addUser(QStringLiteral("alice"), QStringLiteral("4321"));
        SettingsRepository(testDatabase())
            .addSetting(Row{{QStringLiteral("name"), QStringLiteral("PassWord")},
                            {QStringLiteral("type"), QStringLiteral("Offline")},
                            {QStringLiteral("value"), hashSecret(QStringLiteral("2468"))}});
        salestest::addProducts({
            salestest::product(QStringLiteral("P1"), QStringLiteral("Latte"), 3.2, 20, 10,
                               QStringLiteral("5012345678900")),
            salestest::product(QStringLiteral("P2"), QStringLiteral("Croissant"), 1.8, 0, 10,
                               QStringLiteral("5012345678917")),
            // Sold by weight: the scale label carries its item code 40213 and the weight.
            salestest::product(QStringLiteral("P18"), QStringLiteral("Mature Cheddar"), 12.0, 0, 8.5,
                               QStringLiteral("40213")),
        });
        salestest::addCustomer(QStringLiteral("CASH"), QStringLiteral("Cash Customer"), true);
        salestest::addCustomer(QStringLiteral("C1"), QStringLiteral("Harbourside Cafe"), true);
    }
};

// The program started on a till as a cashier finds it: the splash cut short, the main window shown, every message
// bar it shows kept in till.messages (each shown for 50 ms only, so that bars do not queue up).
struct StartedProgram {
    explicit StartedProgram(Till& till) : app(*till.t.ctx), window(app.window()), nav(window.navigator()) {
        window.showWhenReady();
        active = QTest::qWaitForWindowActive(&window);
        SnackBarHost& bars = SnackBarHost::of(&window);
        bars.setDisplayMs(50);
        QObject::connect(&bars, &SnackBarHost::barShown, [&till](const QString& m) { till.messages << m; });
    }

    // Set before the program starts, for as long as it runs.
    struct ShortSplash {
        ShortSplash() { qputenv("QUILLMART_SPLASH_MS", "30"); }
        ~ShortSplash() { qunsetenv("QUILLMART_SPLASH_MS"); }
    } splash;
    MyApp app;
    MainWindow& window;
    Navigator& nav;
    bool active = false; // the main window became the active window
};

template <typename T = QWidget> T* visibleDialog(const char* objectName) {
    return salestest::visibleTopLevel<T>(QString::fromLatin1(objectName));
}

// Waits for the dialog to be open and to have the keyboard (the platform activates a new window a moment later).
template <typename T = QWidget> T* openedDialog(const char* objectName) {
    T* dialog = nullptr;
    waitUntil([&] { return (dialog = visibleDialog<T>(objectName)) && dialog->isActiveWindow(); });
    return dialog;
}

} // namespace fullsale
