#include "app/BackofficeLink.h"

#include "app/AppContext.h"
#include "backoffice/ApiService.h"
#include "backoffice/BackgroundTaskService.h"
#include "backoffice/ConnectivityService.h"
#include "backoffice/CustomHttpClient.h"

BackofficeContext backofficeContext(AppContext& ctx) {
    return BackofficeContext{ctx.config(), ctx.preferences(), ctx.secrets(), ctx.database()};
}

void startBackofficeServices(AppContext& ctx) {
    auto connectivity = std::make_shared<ConnectivityService>(ctx.config().posUrl, ctx.config().caFile);
    connectivity->initNetworkChecker([](bool) {});
    ctx.services().registerSingleton(connectivity);

    auto uploads = std::make_shared<BackgroundTaskService>(backofficeContext(ctx));
    uploads->startPeriodicTask();
    ctx.services().registerSingleton(uploads);
}

void registerBackofficeServices(AppContext& ctx) {
    const AppConfig config = ctx.config();
    ctx.services().registerLazySingleton<AuthenticationAPI>([config] {
        return std::make_shared<AuthenticationAPI>(endpoints::auth(config.authUrl),
                                                   CustomHttpClient::createCustomHttpClient(config.caFile));
    });
    ctx.services().registerSingleton(std::make_shared<UpdateUnsentTransactionsService>());
}
