/*
 * Runs the back-office downloads in a fixed order as one coroutine, checking after every await and
 * callback whether the owner still exists. Any exception ends the sync with its message in
 * result.error and an error log entry with a stack trace.
 */
#include "app/BackofficeSync.h"

#include "app/AppContext.h"
#include "app/BackofficeLink.h"
#include "app/ErrorHandlers.h"
#include "backoffice/CatalogueDownload.h"
#include "backoffice/DirectoryDownload.h"
#include "backoffice/DownloadProgress.h"

QCoro::Task<BackofficeSyncResult> syncWithBackoffice(AppContext& ctx, DownloadProgress& progress,
                                                     BackofficeSyncSteps steps, QPointer<QObject> owner) {
    // owned records whether an owner was given at all: with a null owner stillWanted() is always
    // true; otherwise it turns false once the QPointer is cleared by the owner's destruction, and
    // the early return leaves complete false and error empty.
    const bool owned = !owner.isNull();
    auto stillWanted = [&] { return !owned || !owner.isNull(); };
    BackofficeSyncResult result;
    try {
        BackofficeContext backoffice = backofficeContext(ctx);
        co_await downloadCatalogue(backoffice, progress);
        if (!stillWanted())
            co_return result;
        if (steps.catalogueStored) {
            steps.catalogueStored();
            if (!stillWanted())
                co_return result;
        }
        co_await fetchAllCustomers(backoffice, progress);
        if (!stillWanted())
            co_return result;
        co_await fetchAllCustomersContacts(backoffice, progress);
        if (!stillWanted())
            co_return result;
        if (steps.locations) {
            co_await fetchAllLocations(backoffice, progress);
            if (!stillWanted())
                co_return result;
        }
    } catch (const std::exception& e) {
        result.error = QString::fromUtf8(e.what());
        logError(QStringLiteral("Back-office sync: ") + result.error, currentStackTrace());
        co_return result;
    }
    // Reached only when every requested step finished without an exception while the owner still
    // existed.
    result.complete = true;
    co_return result;
}
