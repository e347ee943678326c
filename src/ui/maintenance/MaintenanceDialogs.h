#pragma once

#include "maintenance/DatabaseBackup.h"
#include "maintenance/UpdateCheck.h"

#include <QDialog>
#include <qcoro/qcorotask.h>

class QWidget;

// "New Update Available": version, release date, "What's New:" with the notes; "Later" closes it (rejected),
// "Update Now" closes it and asks for the download (accepted). Controls: "updateVersion", "updateReleaseDate",
// "updateNotes", "laterButton", "updateNowButton".
class UpdateDialog : public QDialog {
    Q_OBJECT
public:
    explicit UpdateDialog(const ReleaseInfo& release, QWidget* parent = nullptr);
};

// "Diagnostics Completed" with the archive path as selectable text ("diagnosticsPath") and one "OK" button
// ("okButton").
class DiagnosticsCompletedDialog : public QDialog {
    Q_OBJECT
public:
    explicit DiagnosticsCompletedDialog(const QString& path, QWidget* parent = nullptr);
};

// The drawer's "Check for Updates": asks the feed; a newer release opens the update dialog, and "Update Now"
// downloads the installer into downloadFolder ("" = the temporary folder) and says where it is. Any failure is
// logged and also told briefly in the message bar, since silence would read as "no update".
QCoro::Task<void> checkForUpdate(QWidget* context, UpdateChecker& checker, QString downloadFolder = {});

// The drawer's "Diagnostics": writes the encrypted backup and, while context is still shown, opens
// "Diagnostics Completed". A failure is logged as "Error during backup: ..." and told in the message bar.
QCoro::Task<void> backupDatabase(QWidget* context, BackupRequest request);
