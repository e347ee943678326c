/*
 * Drives the sign-in screen through its widgets inside a main window that carries the program's
 * routes, and checks where each entry leads. SignInScreen builds a fresh window each time. It
 * replaces the sign-in and home routes with a bare sign-in page and a plain "Sales" page, records
 * every message bar in messages, and offers helpers to find widgets by object name, switch to
 * offline, type and press Sign In. Each test or table case builds its own SignInScreen, so nothing
 * set up or recorded carries over. Outcomes are awaited with testsupport::waitUntil rather than
 * checked right after a click. One test covers the splash screen that leads to the sign-in page.
 */
#include "ui/signin/SignInPage.h"
#include "program/MyApp.h"
#include "program/SplashScreen.h"
#include "support/Screenshot.h"
#include "ui/common/Navigator.h"
#include "ui/common/Routes.h"
#include "ui/common/SnackBarHost.h"
#include "ui/common/Theme.h"

#include "../common/TestContext.h"
#include "support/MarkingTranslator.h"
#include "support/TestDatabase.h"

#include <QApplication>
#include <QDir>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QTest>
#include <gtest/gtest.h>
#include <stdexcept>

namespace {

// A main window with the program's routes showing a fresh sign-in screen; every message bar shown is recorded.
struct SignInScreen {
    // Declared before window, so it is destroyed after it: the page, which is given *t.ctx, goes
    // away before the context does.
    TestContext t;
    MainWindow window;
    // QPointer turns null if the page is deleted; the tests compare it with the navigator's top.
    QPointer<SignInPage> page;
    QStringList messages;

    SignInScreen() {
        // The program's routes come first, so the two setRoute calls below take the place of its
        // sign-in and home entries.
        installRoutes(window.navigator(), *t.ctx);
        // The page on its own, with its default online hook; the program's hook has tests of its own.
        window.navigator().setRoute(QString::fromLatin1(Routes::signIn), [this] { return new SignInPage(*t.ctx); });
        // The sales screen has tests of its own; here a plain "Sales" page shows where sign-in leads.
        window.navigator().setRoute(QString::fromLatin1(Routes::home), [] {
            auto* home = new QWidget;
            home->setObjectName(QStringLiteral("salesPage"));
            auto* title = new QLabel(QStringLiteral("Sales"), home);
            title->setObjectName(QStringLiteral("pageTitle"));
            return home;
        });
        // The sign-in page is pushed as the only page; the cast leaves page null if the route ever
        // builds something other than a SignInPage.
        page = qobject_cast<SignInPage*>(window.navigator().pushNamed(QString::fromLatin1(Routes::signIn)));
        window.resize(1500, 820);
        window.show();
        SnackBarHost& host = SnackBarHost::of(&window);
        // Each bar's display time is set to 50 ms on the host found from the window.
        host.setDisplayMs(50);
        // Connected before any click, so every bar is captured in order; the lambda holds this, so
        // a SignInScreen must stay where it was built.
        QObject::connect(&host, &SnackBarHost::barShown, [this](const QString& m) { messages << m; });
    }

    // Searches everything below the window by object name and type; it returns null when nothing
    // matches, and the helpers below use that pointer as is.
    template <class T = QWidget> T* find(const char* name) { return window.findChild<T*>(QString::fromLatin1(name)); }
    void goOffline() { QTest::mouseClick(find<QPushButton>("offlineModeButton"), Qt::LeftButton); }
    // keyClicks appends to what a field already holds, so callers that type more than once clear
    // the fields first.
    void type(const QString& username, const QString& password) {
        QTest::keyClicks(find<QLineEdit>("usernameField"), username);
        QTest::keyClicks(find<QLineEdit>("passwordField"), password);
    }
    void press() { QTest::mouseClick(find<QPushButton>("SigninBtn"), Qt::LeftButton); }
    // True once the home route's page is on top; top() may be null, hence the check.
    bool onSalesPage() {
        QWidget* top = window.navigator().top();
        return top && top->objectName() == QStringLiteral("salesPage");
    }
};

} // namespace

TEST(SignInPage, ShowsTheCardWithHintsAndStartsOnline) {
    SignInScreen s;
    EXPECT_EQ(s.find<QLineEdit>("usernameField")->placeholderText(), QStringLiteral("Enter your Username"));
    EXPECT_EQ(s.find<QLineEdit>("passwordField")->placeholderText(), QStringLiteral("Enter your password"));
    EXPECT_EQ(s.find<QLineEdit>("passwordField")->echoMode(), QLineEdit::Password);
    EXPECT_EQ(s.find<QPushButton>("SigninBtn")->text(), QStringLiteral("Sign In"));
    EXPECT_TRUE(s.find<QPushButton>("onlineModeButton")->isChecked());
    // The page starts in online mode and the context's flag agrees.
    EXPECT_TRUE(s.t.ctx->onlineMode());

    // Card: one sixth down, 70% tall, 40% wide.
    const QRect card = s.find("signInCard")->geometry();
    // Integer arithmetic on the page size: a 600-tall, 1000-wide page gives top 100, height
    // int(420.0) = 420 and width int(400.0) = 400.
    EXPECT_EQ(card.top(), s.page->height() / 6);
    EXPECT_EQ(card.height(), int(s.page->height() * 0.7));
    EXPECT_EQ(card.width(), int(s.page->width() * 0.4));

    // The two mode buttons act as a pair: clicking one checks it and sets the context's flag to
    // match.
    s.goOffline();
    EXPECT_FALSE(s.t.ctx->onlineMode());
    EXPECT_TRUE(s.find<QPushButton>("offlineModeButton")->isChecked());
    QTest::mouseClick(s.find<QPushButton>("onlineModeButton"), Qt::LeftButton);
    EXPECT_TRUE(s.t.ctx->onlineMode());
}

TEST(SignInPage, OfflineOutcomes) {
    // Each row gives a case name, what is typed, whether the offline password is set, and the one
    // bar expected, or none for success.
    const struct {
        const char* name;
        const char* username;
        const char* password;
        bool withPassword;   // a PassWord setting exists (the offline password is 2468)
        const char* message; // nullptr: signed in
    } cases[] = {
        {"both empty", "", "", true, "Please enter valid Username and password to continue"},
        {"no password", "anna", "", true, "Please enter valid Username and password to continue"},
        {"no user name", "", "2468", true, "Please enter valid Username and password to continue"},
        {"unknown user", "zoe", "2468", true, "Authentication Failed because user not found "},
        {"wrong password", "anna", "1357", true, "Authentication Failed setting not found"},
        {"pin is not the password", "anna", "4321", true, "Authentication Failed setting not found"},
        {"no offline password yet", "anna", "2468", false, "Authentication Failed setting not found"},
        {"right password", "anna", "2468", true, nullptr},
    };
    // A fresh screen per case: user anna with 4321, the offline password only when withPassword is
    // set, then offline mode, typing and one press.
    for (const auto& c : cases) {
        SignInScreen s;
        s.t.addUser(QStringLiteral("anna"), QStringLiteral("4321"));
        if (c.withPassword)
            s.t.setOfflinePassword(QStringLiteral("2468"));
        s.goOffline();
        s.type(QString::fromLatin1(c.username), QString::fromLatin1(c.password));
        s.press();
        if (c.message) {
            // An ASSERT inside the loop ends the whole test at the first failing case; c.name
            // tells which case it was.
            ASSERT_TRUE(testsupport::waitUntil([&] { return !s.messages.isEmpty(); })) << c.name;
            // Exactly one bar with the case's text, and the sign-in page is still on top.
            EXPECT_EQ(s.messages, QStringList{QString::fromLatin1(c.message)}) << c.name;
            EXPECT_EQ(s.window.navigator().top(), s.page.data()) << c.name;
        } else {
            ASSERT_TRUE(testsupport::waitUntil([&] { return s.onSalesPage(); })) << c.name;
            // Depth 1 means the sales page took the sign-in page's place instead of being pushed
            // over it.
            EXPECT_EQ(s.window.navigator().depth(), 1) << "no way back to the sign-in screen";
            EXPECT_EQ(s.find<QLabel>("pageTitle")->text(), QStringLiteral("Sales"));
            EXPECT_TRUE(s.messages.isEmpty());
            EXPECT_FALSE(s.t.ctx->preferences().contains(QStringLiteral("username"))) << "offline writes nothing";
        }
    }
}

// A refusal worded below the screen, by the cashier checks, reaches the message bar through the translation.
TEST(SignInPage, AnOfflineRefusalIsShownTranslated) {
    // Declared before the screen, so it is constructed before the page and destroyed after it.
    testsupport::MarkingTranslator translation;
    SignInScreen s;
    s.t.setOfflinePassword(QStringLiteral("2468"));
    s.goOffline();
    s.type(QStringLiteral("zoe"), QStringLiteral("2468"));
    s.press();
    ASSERT_TRUE(testsupport::waitUntil([&] { return !s.messages.isEmpty(); }));
    // The expected text is the refusal as marked under the "CashierChecks" context.
    EXPECT_EQ(s.messages, QStringList{testsupport::MarkingTranslator::marked(
                              "CashierChecks", QStringLiteral("Authentication Failed because user not found "))});
}

TEST(SignInPage, EnterInThePasswordFieldSignsIn) {
    SignInScreen s;
    s.t.addUser(QStringLiteral("anna"), QStringLiteral("4321"));
    s.t.setOfflinePassword(QStringLiteral("2468"));
    s.goOffline();
    s.type(QStringLiteral("anna"), QStringLiteral("2468"));
    // Return in the password field signs in with no click on the button.
    QTest::keyClick(s.find<QLineEdit>("passwordField"), Qt::Key_Return);
    EXPECT_TRUE(testsupport::waitUntil([&] { return s.onSalesPage(); }));
}

// Online mode is the default, so this press goes to the page's online hook with the typed user
// name and password.
TEST(SignInPage, OnlineGoesThroughTheHookAndItsErrorsAreReported) {
    SignInScreen s;
    s.type(QStringLiteral("anna"), QStringLiteral("secret"));
    s.press();
    ASSERT_TRUE(testsupport::waitUntil([&] { return !s.messages.isEmpty(); }));
    // The page's default hook reports that online sign-in is not available.
    EXPECT_EQ(s.messages.last(), QStringLiteral("Online sign-in is not available"));

    QStringList seen;
    // The hook is swapped on the live page; the fields still hold anna and secret, so the next
    // press hands it those.
    s.page->setOnlineSignIn([&](SignInPage&, QString user, QString password) -> QCoro::Task<void> {
        seen << user << password;
        throw std::runtime_error("certificate rejected");
        // The co_return makes the lambda a coroutine, so the throw happens inside the returned
        // task and reaches the page through it; the bar prefixes the text with "Authentication
        // Exception ".
        co_return;
    });
    s.press();
    // Two bars in all: the earlier refusal plus the exception's.
    ASSERT_TRUE(testsupport::waitUntil([&] { return s.messages.size() == 2; }));
    EXPECT_EQ(seen, (QStringList{QStringLiteral("anna"), QStringLiteral("secret")}));
    EXPECT_EQ(s.messages.last(), QStringLiteral("Authentication Exception certificate rejected"));

    s.page->setOnlineSignIn([](SignInPage& page, QString, QString) -> QCoro::Task<void> {
        // A hook that succeeds moves on by calling goToHome itself.
        page.goToHome();
        co_return;
    });
    s.press();
    EXPECT_TRUE(testsupport::waitUntil([&] { return s.onSalesPage(); }));
}

TEST(Splash, GivesWayToTheSignInScreenForGood) {
    qputenv("QUILLMART_SPLASH_MS", "30");
    TestContext t;
    // The full app is built after the variable is set; right after showWhenReady its splash screen
    // is on top.
    MyApp app(*t.ctx);
    Navigator& nav = app.window().navigator();
    app.window().showWhenReady();
    ASSERT_NE(qobject_cast<SplashScreen*>(nav.top()), nullptr);
    // 1500 x 820, or less on a smaller screen (the test platform's screen is smaller).
    EXPECT_EQ(app.window().minimumSize(),
              QSize(1500, 820).boundedTo(QGuiApplication::primaryScreen()->availableGeometry().size()));
    EXPECT_TRUE(app.window().isMaximized() || app.window().windowState().testFlag(Qt::WindowMaximized));
    EXPECT_EQ(nav.top()->findChild<QLabel*>(QStringLiteral("splashTitle"))->text(), QStringLiteral("Quillmart"));
    EXPECT_EQ(nav.top()->findChild<QLabel*>(QStringLiteral("splashSubtitle"))->text(), QStringLiteral("by Pennywell"));

    // Depth 1 and a refused pop show that the sign-in page replaced the splash instead of covering
    // it.
    ASSERT_TRUE(testsupport::waitUntil([&] { return qobject_cast<SignInPage*>(nav.top()) != nullptr; }));
    EXPECT_EQ(nav.depth(), 1);
    EXPECT_FALSE(nav.pop()) << "no way back to the splash screen";
    qunsetenv("QUILLMART_SPLASH_MS");
}

// Saves the sign-in screen as a picture when QUILLMART_SCREENSHOT_DIR names a folder (docs/screenshots).
TEST(SignInPage, Screenshot) {
    // Runs only when a picture folder is set.
    if (testsupport::screenshotDir().isEmpty())
        GTEST_SKIP() << "no picture folder set";
    applyDarkTheme(*qApp);
    SignInScreen s;
    // A fixed size keeps the saved picture at 1500 x 820 whatever the test screen.
    s.window.setFixedSize(1500, 820);
    // Only the user name is filled in, so the picture shows typed text beside the password hint.
    s.find<QLineEdit>("usernameField")->setText(QStringLiteral("anna"));
    testsupport::saveScreenshot(&s.window, QStringLiteral("signin.png"));
}

// Offline passwords tried one after another: the fifth wrong one says how long the next try waits, and while it
// waits the right password does not sign in either. The wait is written to the log once.
TEST(SignInPage, FiveFailedOfflineSignInsMakeTheNextTryWait) {
    SignInScreen s;
    s.t.addUser(QStringLiteral("anna"), QStringLiteral("4321"));
    s.t.setOfflinePassword(QStringLiteral("2468"));
    s.goOffline();
    testsupport::CapturedDiagnostics diagnostics;
    // Each attempt clears both fields, types anna and the given password, waits for one bar more
    // than before the press, and returns the newest.
    auto attempt = [&](const QString& password) {
        s.find<QLineEdit>("passwordField")->clear();
        s.find<QLineEdit>("usernameField")->clear();
        s.type(QStringLiteral("anna"), password);
        const qsizetype before = s.messages.size();
        s.press();
        EXPECT_TRUE(testsupport::waitUntil([&] { return s.messages.size() > before; }));
        return s.messages.last();
    };
    // Four wrong passwords, 0000 to 0003, each refused with the plain text.
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(attempt(QStringLiteral("000%1").arg(i)), QStringLiteral("Authentication Failed setting not found"));
    // The fifth wrong one adds the wait of 0:30 to the refusal.
    EXPECT_EQ(attempt(QStringLiteral("1111")),
              QStringLiteral("Authentication Failed setting not found. Too many failed sign-ins: try again in 0:30"));
    // By now some of the wait has passed, so only the "0:" prefix of the remaining time is
    // checked.
    EXPECT_TRUE(
        attempt(QStringLiteral("2468")).startsWith(QStringLiteral("Too many failed sign-ins: try again in 0:")));
    EXPECT_FALSE(s.onSalesPage());
    // filter counts captured lines that contain the text; on failure all captured lines are
    // printed.
    EXPECT_EQ(diagnostics.lines.filter(QStringLiteral("Offline sign-in: 5 wrong entries in a row")).size(), 1)
        << diagnostics.lines.join(QLatin1Char('\n')).toStdString();
}
