#include "app/AppContext.h"
#include "app/BackofficeLink.h"
#include "app/ErrorHandlers.h"
#include "app/Logging.h"
#include "common/AppPaths.h"
#include "common/Log.h"
#include "maintenance/AppVersion.h"
#include "program/GuardedApplication.h"
#ifdef QUILLMART_HAS_ORDER_SERVER
#include "maintenance/OrderDisplays.h"
#endif
#include "program/MyApp.h"
#include "store/AppConfig.h"
#include "store/AppDatabase.h"
#include "store/Preferences.h"
#include "store/SecretStore.h"

#include <QGuiApplication>
#include <QTimer>

#include <cstdio>
#include <cstring>

namespace {

// The start-up sequence. Any exception escaping it is the guarded zone's business (main): logged, and the
// program stops before a window is shown.
int run(GuardedApplication& app) {
    // Made for its owner only before anything is written into it (Linux: 0700).
    makeDataFolder(appDataDir());
    // The one database of the run; everything reaches it through ctx.
    AppDatabase database;
    AppContext ctx(AppConfig::load(app.arguments()), std::make_unique<Preferences>(),
                   std::make_unique<KeychainSecretStore>(), database);

    // Defaults are written only for keys that are absent, so the user's own values survive every start.
    initializePreferenceDefaults(ctx.preferences());
    ctx.preferences().sync();

    initLogging();
    // The installation file is read before the log opens; what was wrong with it is written now.
    ctx.config().reportProblems();

    diagnostic(QStringLiteral("before database init"));
    ctx.database().init();
    diagnostic(QStringLiteral("after database init"));

    // The services live as typed members of ctx (its holders and the back-office services below); the log keeps
    // the line of this step for those who read it.
    diagnostic(QStringLiteral("after setuplocator "));

    // The connectivity watcher (its state is informative only) and the 10-second upload timer.
    startBackofficeServices(ctx);

    // The framework handler is GuardedApplication::notify; this adds the platform one for faults outside it.
    installPlatformErrorHandler();

    // The order display server, on the network only with "EnableOrderDisplay" on. A port already taken (a second
    // till on this machine) is logged and the till goes on without it; a missing pages folder is an error entry, and
    // the till goes on as well.
#ifdef QUILLMART_HAS_ORDER_SERVER
    OrderDisplays orderDisplays(ctx.preferences());
    try {
        orderDisplays.start();
    } catch (...) {
        logError(currentExceptionText(), currentStackTrace());
    }
#endif

    diagnostic(QStringLiteral("before  runapp"));
    ctx.createSharedHolders();
#ifdef QUILLMART_HAS_ORDER_SERVER
    // With the switch on, the cart and each stored sale go to the displays.
    orderDisplays.publish(ctx.cart());
    MyApp myApp(ctx, &orderDisplays);
#else
    MyApp myApp(ctx);
#endif
    QTimer::singleShot(0, &myApp.window(), [&myApp] { myApp.window().showWhenReady(); });
    diagnostic(QStringLiteral("after runapp "));

    return app.exec();
}

} // namespace

int main(int argc, char** argv) {
    // Answered before anything else starts, so it works without a display.
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--version") == 0) {
            std::printf("Quillmart %s\n", applicationVersion().toUtf8().constData());
            return 0;
        }
    }
    installTerminateHandler();
    GuardedApplication app(argc, argv);
    QCoreApplication::setOrganizationName(QStringLiteral("Pennywell"));
    QCoreApplication::setApplicationName(QStringLiteral("Quillmart"));
    QCoreApplication::setApplicationVersion(applicationVersion());
    // Ties the windows to the installed desktop entry (its name and icon in the desktop's task list).
    QGuiApplication::setDesktopFileName(QStringLiteral("com.pennywell.Quillmart"));
    try {
        return run(app);
    } catch (...) {
        logError(currentExceptionText(), currentStackTrace());
        return 1;
    }
}
