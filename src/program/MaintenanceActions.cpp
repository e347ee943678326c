/*
 * Binds the maintenance dialogs to this run: each action gathers its inputs from the
 * installation's config and the live database, then awaits the dialog-level overload of the same
 * name.
 */
#include "program/MaintenanceActions.h"

#include "app/AppContext.h"
#include "common/Log.h"
#include "maintenance/AppVersion.h"
#include "store/AppDatabase.h"
#include "ui/maintenance/MaintenanceDialogs.h"

QCoro::Task<void> checkForUpdate(QWidget* context, AppContext& ctx) {
    UpdateChecker checker(ctx.config().updateSiteUrl, ctx.config().updateCaFile, applicationVersion(),
                          ctx.config().updatePublicKey);
    co_await checkForUpdate(context, checker);
}

QCoro::Task<void> backupDatabase(QWidget* context, AppContext& ctx) {
    BackupRequest request;
    request.password = ctx.config().backupPassword;
    request.folder = DatabaseBackup::downloadsFolder();
    std::optional<QString> company;
    // A failure reading the company or path is only logged; the backup still goes ahead, with
    // company left empty for baseName.
    try {
        company = DatabaseBackup::companyName(ctx.database());
        const QString open = ctx.database().openPath();
        request.databasePath = open.isEmpty() ? ctx.database().getDBPath() : open;
    } catch (const std::exception& e) {
        diagnostic(QStringLiteral("Error during backup: ") + QString::fromUtf8(e.what()));
    }
    request.fileName = DatabaseBackup::fileNameNow(DatabaseBackup::baseName(company));
    co_await backupDatabase(context, std::move(request));
}
