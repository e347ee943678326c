#include "program/MyApp.h"

#include "app/AppContext.h"
#include "app/GuardedTask.h"
#include "backoffice/BackgroundTaskService.h"
#include "backoffice/UnsentSales.h"
#include "common/Log.h"
#include "printing/PaymentPrinting.h"
#include "program/MaintenanceActions.h"
#include "program/SplashScreen.h"
#include "selling/CartProvider.h"
#include "ui/common/DialogCashierPrompts.h"
#include "ui/common/Feedback.h"
#include "ui/common/Navigator.h"
#include "ui/common/Routes.h"
#include "ui/common/Theme.h"
#include "ui/customers/CustomerPage.h"
#include "ui/displays/OrderDisplaysScreen.h"
#include "ui/printing/PrintReceiptScreen.h"
#include "ui/printing/PrinterSettingsScreen.h"
#include "ui/refunds/RefundPage.h"
#include "ui/sales/HomePage.h"
#include "ui/saleslog/SalesLogScreen.h"
#include "ui/signin/OnlineSignInHook.h"
#include "ui/signin/SignInPage.h"

#include <QApplication>
#include <QGuiApplication>
#include <QLocale>
#include <QScreen>

MainWindow::MainWindow(QWidget* parent) : QMainWindow(parent), navigator_(new Navigator(this)) {
    setObjectName(QStringLiteral("mainWindow"));
    setWindowTitle(tr("Quillmart"));
    setCentralWidget(navigator_);
}

void MainWindow::showWhenReady() {
    // 1500 x 820, or the screen's available area when that is smaller (1366 x 768 and 1024 x 768 till screens).
    QSize size(1500, 820);
    if (const QScreen* screen = QGuiApplication::primaryScreen())
        size = size.boundedTo(screen->availableGeometry().size());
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

void installRoutes(Navigator& navigator, AppContext& ctx, OrderDisplays* displays) {
    navigator.setRoute(QString::fromLatin1(Routes::splash), [] { return new SplashScreen; });
    navigator.setRoute(QString::fromLatin1(Routes::signIn), [&ctx] {
        // Every way of signing out (Logout, Close Register) ends here: nothing of one cashier's sale, lines or
        // header, is left for the next one (nor for another account).
        ctx.cart().clearForSignOut();
        auto* page = new SignInPage(ctx);
        page->setOnlineSignIn(onlineSignInHook(ctx));
        return page;
    });
    navigator.setRoute(QString::fromLatin1(Routes::home), [&ctx] {
        auto* home = new HomePage(ctx, ctx.cart(), &ctx.paymentPrinting());
        // Drawer entries whose screens live in their own areas: each pushes its route over the sales screen.
        const std::pair<const char*, const char*> screens[] = {
            {"Add Customer", Routes::customers}, {"Sales log", Routes::salesLog}, {"Refund", Routes::refund}};
        for (const auto& [entry, route] : screens)
            home->setDrawerAction(QString::fromLatin1(entry), [home, route = QString::fromLatin1(route)] {
                if (Navigator* nav = Navigator::of(home))
                    nav->pushNamed(route);
            });
        home->setDrawerAction(QStringLiteral("Diagnostics"),
                              [home, &ctx] { startGuarded(backupDatabase(home, ctx), QStringLiteral("Diagnostics")); });
        home->setDrawerAction(QStringLiteral("Check for Updates"), [home, &ctx] {
            startGuarded(checkForUpdate(home, ctx), QStringLiteral("Check for Updates"));
        });
        return home;
    });
    navigator.setRoute(QString::fromLatin1(Routes::customers),
                       [&ctx] { return new CustomerPage(CustomerBook(ctx.database())); });
    navigator.setRoute(QString::fromLatin1(Routes::salesLog), [&ctx] {
        // Retry Sync goes through the running background upload (none in a run without the upload timer).
        return new SalesLogScreen(SalesLog(ctx.database()), &ctx.paymentPrinting(), ctx.uploads());
    });
    navigator.setRoute(QString::fromLatin1(Routes::refund),
                       [&ctx] { return new RefundPage(ctx, ctx.cart(), &ctx.paymentPrinting()); });
    navigator.setRoute(QString::fromLatin1(Routes::printReceipt),
                       [&ctx] { return new PrintReceiptScreen(ctx.printerProvider(), ctx.testPrintSenders()); });
    navigator.setRoute(QString::fromLatin1(Routes::printSettings), [&ctx, displays] {
        PrinterSettingsServices services(ctx.preferences(), ctx.printerProvider(), ctx.database());
        services.spooler = &ctx.spooler();
        services.orderDisplays = displays != nullptr;
        return new PrinterSettingsScreen(services);
    });
    if (displays)
        navigator.setRoute(QString::fromLatin1(Routes::orderDisplays),
                           [displays] { return new OrderDisplaysScreen(*displays); });
}

MyApp::MyApp(AppContext& ctx, OrderDisplays* displays) : window_(std::make_unique<MainWindow>()) {
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    if (auto* app = qobject_cast<QApplication*>(QCoreApplication::instance()))
        applyDarkTheme(*app);
    ctx.setPrompts(std::make_unique<DialogCashierPrompts>(ctx));

    Navigator& navigator = window_->navigator();
    installRoutes(navigator, ctx, displays);
    // Printer failures during a sale reach the cashier as the red bar of the main window.
    QWidget* window = window_.get();
    ctx.paymentPrinting().setMessenger([window](const QString& text, int) { showCustomSnackBar(window, text); });
    followUploads(ctx);
    auto* splash = qobject_cast<SplashScreen*>(navigator.pushNamed(QString::fromLatin1(Routes::splash)));
    // The splash gives way for good: it is replaced, so there is no route back to it.
    QObject::connect(splash, &SplashScreen::finished, &navigator, [&navigator] {
        navigator.replaceNamed(QString::fromLatin1(Routes::signIn), Navigator::Transition::SlideUp);
    });
}

MyApp::~MyApp() = default;

void followUploads(AppContext& ctx) {
    if (!ctx.uploads())
        return;
    // The app bar's unsent count follows every upload, not only the till's own sales.
    QObject::connect(ctx.uploads(), &BackgroundTaskService::tickFinished, &ctx.unsentSales(), &UnsentSales::refresh);
}
