/*
 * Builds the update and diagnostics dialogs and runs the two drawer actions as coroutines.
 * checkForUpdate awaits the checker, opens UpdateDialog only for a newer release, awaits the
 * dialog's finished signal and downloads only when it was accepted. backupDatabase awaits the
 * backup and opens DiagnosticsCompletedDialog only while context is still shown. Both keep context
 * in a QPointer and check it after every await before touching it; outcomes go to the log through
 * diagnostic and to the message bar through showCustomSnackBar.
 */
#include "ui/maintenance/MaintenanceDialogs.h"

#include "common/Log.h"
#include "ui/common/Feedback.h"

#include <QCoreApplication>
#include <QDir>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QStyle>
#include <QVBoxLayout>
#include <qcoro/qcorosignal.h>

namespace {

// Texts from the update feed and file paths are shown as they are, never read as markup.
QLabel* label(const QString& text, const char* name, QWidget* parent) {
    auto* l = new QLabel(text, parent);
    l->setObjectName(QString::fromLatin1(name));
    l->setTextFormat(Qt::PlainText);
    // Word wrap lets long release notes break into lines within the dialog's width.
    l->setWordWrap(true);
    return l;
}

// The texts of the functions below that are not members of a dialog.
struct Texts {
    // Gives Texts a static tr() with the context "MaintenanceDialogs", so the free coroutines
    // below can translate through Texts::tr.
    Q_DECLARE_TR_FUNCTIONS(MaintenanceDialogs)
};

// The exception text is read as UTF-8; it is used both in log lines and in messages shown to the
// cashier.
QString errorText(const std::exception& e) {
    return QString::fromUtf8(e.what());
}

} // namespace

UpdateDialog::UpdateDialog(const ReleaseInfo& release, QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("updateDialog"));
    setWindowTitle(tr("New Update Available"));
    setMinimumWidth(520);

    auto* heading = label(tr("New Update Available"), "updateTitle", this);
    // A dynamic property that a style sheet can select on; this file does not read it.
    heading->setProperty("role", QStringLiteral("dialogHeading"));
    auto* version = label(tr("Version: ") + release.version, "updateVersion", this);
    auto* date = label(tr("Release Date: ") + release.releaseDate, "updateReleaseDate", this);
    auto* whatsNew = label(tr("What's New:"), "updateWhatsNew", this);
    auto* notes = label(release.releaseNotes, "updateNotes", this);

    auto* later = new QPushButton(tr("Later"), this);
    later->setObjectName(QStringLiteral("laterButton"));
    // Later is not auto-default, so it does not become the button that Enter presses when it has
    // focus.
    later->setAutoDefault(false);
    auto* now = new QPushButton(style()->standardIcon(QStyle::SP_BrowserReload), tr("Update Now"), this);
    now->setObjectName(QStringLiteral("updateNowButton"));
    // reject and accept set the result code that finished() carries, which checkForUpdate compares
    // with QDialog::Accepted.
    connect(later, &QPushButton::clicked, this, &QDialog::reject);
    connect(now, &QPushButton::clicked, this, &QDialog::accept);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(later);
    buttons->addWidget(now);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(24, 24, 24, 24);
    layout->setSpacing(10);
    layout->addWidget(heading);
    layout->addWidget(version);
    layout->addWidget(date);
    layout->addSpacing(12);
    layout->addWidget(whatsNew);
    layout->addWidget(notes);
    layout->addSpacing(8);
    layout->addLayout(buttons);
}

DiagnosticsCompletedDialog::DiagnosticsCompletedDialog(const QString& path, QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("diagnosticsDialog"));
    setWindowTitle(tr("Diagnostics Completed"));
    setMinimumWidth(560);

    auto* heading = label(tr("Diagnostics Completed"), "diagnosticsTitle", this);
    heading->setProperty("role", QStringLiteral("dialogHeading"));
    auto* saved = label(tr("Your Diagnostics has been successfully saved at: "), "diagnosticsSaved", this);
    // The path label can be selected with the mouse or keyboard, so it can be copied.
    auto* where = label(path, "diagnosticsPath", this);
    where->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    auto* share = label(tr("Kindly share it over the email for detailed Analysis. "), "diagnosticsShare", this);
    auto* ok = new QPushButton(tr("OK"), this);
    ok->setObjectName(QStringLiteral("okButton"));
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(ok);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(24, 24, 24, 24);
    layout->setSpacing(10);
    layout->addWidget(heading);
    layout->addWidget(saved);
    layout->addWidget(where);
    layout->addWidget(share);
    layout->addLayout(buttons);
}

QCoro::Task<void> checkForUpdate(QWidget* context, UpdateChecker& checker, QString downloadFolder) {
    // The QPointer becomes null if context is deleted while a co_await is suspended; every use
    // after an await checks it first.
    QPointer<QWidget> self(context);
    UpdateCheckResult result;
    try {
        // UpdateError is caught before std::exception; its isRefused() decides whether the message
        // includes the error text.
        result = co_await checker.checkForUpdate();
    } catch (const UpdateError& e) {
        diagnostic(QStringLiteral("Failed to check for updates: ") + errorText(e));
        if (self)
            showCustomSnackBar(self, e.isRefused() ? Texts::tr("The update was refused: ") + errorText(e)
                                                   : Texts::tr("Could not check for updates"));
        co_return;
    } catch (const std::exception& e) {
        diagnostic(QStringLiteral("Failed to check for updates: ") + errorText(e));
        if (self)
            showCustomSnackBar(self, Texts::tr("Could not check for updates"));
        co_return;
    }
    // No newer release ends the action quietly, and so does a context that is gone, since no
    // dialog can then be parented.
    if (!result.newer || !self)
        co_return;

    auto* dialog = new UpdateDialog(result.release, rootWindow(self));
    // open() shows the dialog without a nested event loop; the answer comes back through
    // finished().
    dialog->open();
    const int answer = co_await qCoro(dialog, &QDialog::finished);
    // The dialog is deleted only after its result code has been read.
    dialog->deleteLater();
    if (answer != QDialog::Accepted)
        co_return;

    try {
        const QString path = co_await checker.downloadInstaller(result.release, downloadFolder);
        diagnostic(QStringLiteral("Installer saved at ") + path);
        if (self)
            showCustomSnackBar(self, Texts::tr("The latest update setup has been downloaded to %1. \n Kindly close "
                                               "this app and start installation with the "
                                               "downloaded file.")
                                         .arg(path));
    } catch (const UpdateError& e) {
        // A nonzero HTTP status is logged as a number, for example 404 gives "Failed to download
        // update: 404"; otherwise the exception text is logged.
        if (e.httpStatus() != 0)
            diagnostic(QStringLiteral("Failed to download update: ") + QString::number(e.httpStatus()));
        else
            diagnostic(QStringLiteral("Download/install failed: ") + errorText(e));
        if (self)
            showCustomSnackBar(self, e.isRefused() ? Texts::tr("The update was refused: ") + errorText(e)
                                                   : Texts::tr("Could not download the update"));
    } catch (const std::exception& e) {
        diagnostic(QStringLiteral("Download/install failed: ") + errorText(e));
        if (self)
            showCustomSnackBar(self, Texts::tr("Could not download the update"));
    }
}

QCoro::Task<void> backupDatabase(QWidget* context, BackupRequest request) {
    QPointer<QWidget> self(context);
    QString path;
    try {
        // The request is moved into createBackup, so it is not used after this line.
        path = co_await DatabaseBackup::createBackup(std::move(request));
    } catch (const BackupError& e) {
        diagnostic(QStringLiteral("Error during backup: ") + errorText(e));
        if (self)
            showCustomSnackBar(self, e.message());
        co_return;
    } catch (const std::exception& e) {
        diagnostic(QStringLiteral("Error during backup: ") + errorText(e));
        if (self)
            showCustomSnackBar(self, Texts::tr("Diagnostics could not be saved: ") + errorText(e));
        co_return;
    }
    diagnostic(QStringLiteral("Diagnostics saved at ") + path);
    // A context that still exists but is hidden gets no dialog; the saved path is in the log line
    // above.
    if (!self || !self->isVisible())
        co_return;
    // toNativeSeparators shows the path with the platform's separators, for example "C:/x/a.zip"
    // as "C:\x\a.zip" on Windows.
    auto* dialog = new DiagnosticsCompletedDialog(QDir::toNativeSeparators(path), rootWindow(self));
    dialog->open();
    // The result code is ignored because the dialog offers only OK.
    co_await qCoro(dialog, &QDialog::finished);
    dialog->deleteLater();
}
