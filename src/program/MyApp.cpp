#include "program/MyApp.h"

#include "app/AppContext.h"
#include "program/PlaceholderSalesPage.h"
#include "program/SplashScreen.h"
#include "ui/common/DialogCashierPrompts.h"
#include "ui/common/Navigator.h"
#include "ui/common/Routes.h"
#include "ui/common/Theme.h"
#include "ui/signin/OnlineSignInHook.h"
#include "ui/signin/SignInPage.h"

#include <QApplication>
#include <QGuiApplication>
#include <QLocale>
#include <QScreen>

MainWindow::MainWindow(QWidget* parent) : QMainWindow(parent), navigator_(new Navigator(this)) {
    setObjectName(QStringLiteral("mainWindow"));
    setWindowTitle(QStringLiteral("Quillmart"));
    setCentralWidget(navigator_);
}

void MainWindow::showWhenReady() {
    const QSize size(1500, 820);
    resize(size);
    setMinimumSize(size);
    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        QRect frame(QPoint(), size);
        frame.moveCenter(screen->availableGeometry().center());
        move(frame.topLeft());
    }
    show();
    showMaximized();
}

void installRoutes(Navigator& navigator, AppContext& ctx) {
    navigator.setRoute(QString::fromLatin1(Routes::splash), [] { return new SplashScreen; });
    navigator.setRoute(QString::fromLatin1(Routes::signIn), [&ctx] {
        auto* page = new SignInPage(ctx);
        page->setOnlineSignIn(onlineSignInHook(ctx));
        return page;
    });
    // The sales screen (HomePage) takes this route's place when it joins the program.
    navigator.setRoute(QString::fromLatin1(Routes::home), [] { return new PlaceholderSalesPage; });
    // "/print-settings" (PrinterSettingsScreen) and "/print-receipt" (PrintReceiptScreen) are registered here by
    // the printing screens.
}

MyApp::MyApp(AppContext& ctx) : window_(std::make_unique<MainWindow>()) {
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    if (auto* app = qobject_cast<QApplication*>(QCoreApplication::instance()))
        applyDarkTheme(*app);
    ctx.setPrompts(std::make_unique<DialogCashierPrompts>(ctx));

    Navigator& navigator = window_->navigator();
    installRoutes(navigator, ctx);
    auto* splash = qobject_cast<SplashScreen*>(navigator.pushNamed(QString::fromLatin1(Routes::splash)));
    // The splash gives way for good: it is replaced, so there is no route back to it.
    QObject::connect(splash, &SplashScreen::finished, &navigator, [&navigator] {
        navigator.replaceNamed(QString::fromLatin1(Routes::signIn), Navigator::Transition::SlideUp);
    });
}

MyApp::~MyApp() = default;
