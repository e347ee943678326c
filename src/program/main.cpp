#include "app/AppContext.h"
#include "app/BackofficeLink.h"
#include "app/ErrorHandlers.h"
#include "app/GuardedApplication.h"
#include "app/Logging.h"
#include "common/Log.h"
#include "program/MyApp.h"
#include "store/AppConfig.h"
#include "store/AppDatabase.h"
#include "store/Preferences.h"
#include "store/SecretStore.h"

#include <QTimer>

namespace {

// The start-up sequence. Any exception escaping it is the guarded zone's business (main): logged, and the
// program stops before a window is shown.
int run(GuardedApplication& app) {
    AppContext ctx(AppConfig::load(app.arguments()), std::make_unique<Preferences>(),
                   std::make_unique<KeychainSecretStore>(), AppDatabase::instance());

    // Defaults are written only for keys that are absent, so the user's own values survive every start.
    initializePreferenceDefaults(ctx.preferences());
    ctx.preferences().sync();

    initLogging();

    diagnostic(QStringLiteral("before database init"));
    ctx.database().init();
    diagnostic(QStringLiteral("after database init"));

    setupLocator(ctx);
    diagnostic(QStringLiteral("after setuplocator "));

    // The connectivity watcher (its state is informative only) and the 10-second upload timer.
    startBackofficeServices(ctx);

    // The framework handler is GuardedApplication::notify; this adds the platform one for faults outside it.
    installPlatformErrorHandler();

    // The order display server (OrderServer::startWebServer) is started here, not awaited.

    diagnostic(QStringLiteral("before  runapp"));
    ctx.createSharedHolders();
    MyApp myApp(ctx);
    QTimer::singleShot(0, &myApp.window(), [&myApp] { myApp.window().showWhenReady(); });
    diagnostic(QStringLiteral("after runapp "));

    return app.exec();
}

} // namespace

int main(int argc, char** argv) {
    installTerminateHandler();
    GuardedApplication app(argc, argv);
    QCoreApplication::setOrganizationName(QStringLiteral("Pennywell"));
    QCoreApplication::setApplicationName(QStringLiteral("Quillmart"));
    try {
        return run(app);
    } catch (...) {
        logError(currentExceptionText(), currentStackTrace());
        return 1;
    }
}
