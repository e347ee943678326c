/*
 * Gives the back-office code its view of the context (config, preferences, secrets, database) and
 * starts the connectivity watcher and periodic upload, handing both to the context, which owns
 * them from then on.
 */
#include "app/BackofficeLink.h"

#include "app/AppContext.h"
#include "backoffice/BackgroundTaskService.h"
#include "backoffice/ConnectivityService.h"

BackofficeContext backofficeContext(AppContext& ctx) {
    return BackofficeContext{ctx.config(), ctx.preferences(), ctx.secrets(), ctx.database()};
}

void startBackofficeServices(AppContext& ctx) {
    auto connectivity = std::make_unique<ConnectivityService>(ctx.config().posUrl, ctx.config().caFile);
    connectivity->initNetworkChecker([](bool) {});
    ctx.setConnectivity(std::move(connectivity));

    auto uploads = std::make_unique<BackgroundTaskService>(backofficeContext(ctx));
    uploads->startPeriodicTask();
    ctx.setUploads(std::move(uploads));
}
