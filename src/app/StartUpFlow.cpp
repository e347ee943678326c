/*
 * Drives the post-sign-in start-up as a coroutine on a QObject that may be destroyed while it
 * waits. run copies the company details and awaits ensureCatalogue. Only when a catalogue is
 * present does it check the till, and finish then sets the final stage and emits finished. Each
 * co_await can resume after the object is gone, so QPointer guards are checked before members are
 * touched or signals emitted.
 */
#include "app/StartUpFlow.h"

#include "app/AppContext.h"
#include "app/BackofficeSync.h"
#include "app/ErrorHandlers.h"
#include "common/Log.h"
#include "store/ProductsRepository.h"
#include "store/SettingsRepository.h"
#include "till/TillSession.h"

#include <QPointer>

StartUpFlow::StartUpFlow(AppContext& ctx, QObject* parent) : QObject(parent), ctx_(ctx) {}

QCoro::Task<void> StartUpFlow::run(DownloadProgress& progress) {
    QPointer<StartUpFlow> self(this);
    copyCompanyDetails();
    bool ready = false;
    try {
        ready = co_await ensureCatalogue(progress);
    } catch (...) {
        if (self)
            finish(false);
        throw;
    }
    if (!self)
        co_return;
    if (ready)
        checkTill();
    finish(ready);
}

QCoro::Task<bool> StartUpFlow::ensureCatalogue(DownloadProgress& progress) {
    stage_ = Stage::CheckingCatalogue;
    // Any stored product counts as a catalogue, so the download runs only when no product is
    // stored at all.
    if (ProductsRepository(ctx_.database()).getAllProductsCount() > 0)
        co_return true;

    stage_ = Stage::Downloading;
    QPointer<StartUpFlow> self(this);
    BackofficeSyncSteps steps;
    steps.locations = true;
    steps.catalogueStored = [this] { emit catalogueStored(); };
    const BackofficeSyncResult result = co_await syncWithBackoffice(ctx_, progress, std::move(steps), this);
    if (self && result.failed())
        emit downloadFailed(result.error);
    // A flow destroyed during the download reports not ready. Otherwise only a complete sync
    // counts; the mere absence of a failure is not enough.
    co_return self&& result.complete;
}

void StartUpFlow::copyCompanyDetails() {
    // A failure leaves the details of the last copy; receipts still print.
    try {
        copyCompanyDetailsToPreferences(ctx_.database(), ctx_.preferences());
    } catch (const std::exception& e) {
        diagnostic(QStringLiteral("Error copying company settings: ") + QString::fromUtf8(e.what()));
    }
}

void StartUpFlow::checkTill() {
    stage_ = Stage::CheckingTill;
    // A till that cannot be read is logged and selling goes on; the cashier is not asked.
    try {
        if (!TillSession(ctx_.preferences(), ctx_.database()).isTillOpen())
            emit tillClosed();
    } catch (...) {
        // A non-standard exception is also caught here and written with logError, so the flow
        // still reaches finish.
        logError(QStringLiteral("till check: ") + currentExceptionText(), currentStackTrace());
    }
}

void StartUpFlow::finish(bool ready) {
    stage_ = ready ? Stage::Ready : Stage::Failed;
    emit finished(ready);
}
