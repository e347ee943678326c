#pragma once

#include <QPointer>
#include <QString>
#include <functional>
#include <qcoro/qcorotask.h>

class AppContext;
class DownloadProgress;

// What one back-office sync brings down besides the catalogue, the customer directory and the customers' contacts.
struct BackofficeSyncSteps {
    // The store locations come down once, on the first start.
    bool locations = false;
    // Called once the new catalogue is stored, before the customer downloads (a screen can show it meanwhile).
    std::function<void()> catalogueStored;
};

// How a sync ended. A failure names the step's error in words the cashier can act on; a sync whose owner went away
// stops quietly between two steps (neither complete nor failed).
struct BackofficeSyncResult {
    bool complete = false;
    QString error;

    bool failed() const { return !error.isEmpty(); }
};

// The till's one download sequence from the back office, used by the first start and by "Sync data": the
// catalogue, the customer directory, the customers' contacts and, when asked, the store locations, one after the
// other, each shown by progress while it runs. Each download replaces its tables only once it has succeeded, so a
// failure leaves the till able to sell with what it had; the steps after a failed one are skipped and the failure
// is written to the diagnostic log. The sync stops before its next step once owner is destroyed (a null owner never
// stops it).
QCoro::Task<BackofficeSyncResult> syncWithBackoffice(AppContext& ctx, DownloadProgress& progress,
                                                     BackofficeSyncSteps steps, QPointer<QObject> owner = {});
