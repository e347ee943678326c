// The drawer's "Check for Updates" and "Diagnostics" as the cashier meets them: the update dialog against the
// back-office simulator's feed over HTTPS, the installer download, the completion dialog and the message bars.
#include "ui/maintenance/MaintenanceDialogs.h"
#include "backoffice-sim/testing/SimProcess.h"
#include "maintenance/DatabaseBackup.h"
#include "store/AppDatabase.h"
#include "support/Screenshot.h"
#include "support/TestDatabase.h"
#include "support/TestSupport.h"
#include "ui/common/SnackBarHost.h"
#include "ui/common/Theme.h"

#include <QApplication>

#include <QDir>
#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QWidget>
#include <gtest/gtest.h>

namespace {

using testsupport::waitUntil;

// Tail of the message shown after a download: the test expects the installer path followed by this
// text.
const QString savedText = QStringLiteral(". \n Kindly close this app and start installation with the downloaded file.");

// One simulator process serves the whole suite, while each test gets its own temporary folder as
// TMPDIR, a shown host widget for dialogs and message bars, and a list of every bar shown, in
// order.
class MaintenanceDialogs : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        applyDarkTheme(*qApp);
        // The simulator's release feed offers version 2.3.0, which the dialog tests expect to see.
        sim = new simtesting::SimProcess(simtesting::SimOptions{
            {}, 10, QStringLiteral("demo-api-key"), {QStringLiteral("--release-version"), QStringLiteral("2.3.0")}});
        ASSERT_TRUE(sim->start()) << sim->lastError().toStdString();
    }
    static void TearDownTestSuite() {
        delete sim;
        sim = nullptr;
    }

    void SetUp() override {
        // The simulator outlives each test, so faults set by an earlier test are cleared before
        // this one runs.
        sim->clearFaults();
        ASSERT_TRUE(temp.isValid());
        // The installer goes to the temporary folder; here that is a folder of this test.
        previousTmp = qgetenv("TMPDIR");
        qputenv("TMPDIR", temp.path().toLocal8Bit());
        host.resize(1000, 700);
        host.show();
        // Bars follow each other quickly here; each one is still seen.
        SnackBarHost::of(&host).setDisplayMs(20);
        // Every bar text is recorded, so tests can compare the whole list and not just the last
        // message.
        QObject::connect(&SnackBarHost::of(&host), &SnackBarHost::barShown, [this](const QString& m) { bars << m; });
    }
    void TearDown() override { qputenv("TMPDIR", previousTmp); }

    // Starts the check; returns a flag that turns true when it has ended.
    std::shared_ptr<bool> startCheck(const QString& currentVersion) {
        // The flag is shared so that both the coroutine and the test hold it; it turns true only
        // after checkForUpdate has returned, on whichever path it took.
        auto done = std::make_shared<bool>(false);
        // The checker is kept in the fixture because the coroutine only gets a pointer to it; a
        // second call replaces the previous one.
        checker = std::make_unique<UpdateChecker>(sim->baseUrl().toString(), sim->caFile(), currentVersion);
        // The lambda takes its values as parameters, not captures, so they live in the coroutine
        // frame after the temporary lambda is gone; storing the task in running keeps the
        // suspended coroutine alive.
        running = [](QWidget* host, UpdateChecker* checker, std::shared_ptr<bool> done) -> QCoro::Task<> {
            co_await checkForUpdate(host, *checker);
            *done = true;
        }(&host, checker.get(), done);
        return done;
    }
    UpdateDialog* dialog() {
        UpdateDialog* found = nullptr;
        // The result of the wait is ignored: on timeout this returns whatever was last found,
        // which may be null or a hidden dialog.
        waitUntil([&] {
            found = host.findChild<UpdateDialog*>();
            return found && found->isVisible();
        });
        return found;
    }
    // Hidden files are listed too, so a leftover partial download still makes the folder
    // non-empty.
    QStringList files() const { return QDir(temp.path()).entryList(QDir::Files | QDir::Hidden); }
    QByteArray installer() const {
        QFile file(temp.filePath(QStringLiteral("update_installer.exe")));
        // A missing installer reads as empty bytes.
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

    static simtesting::SimProcess* sim;
    QTemporaryDir temp;
    QByteArray previousTmp;
    QWidget host;
    QStringList bars;
    std::unique_ptr<UpdateChecker> checker;
    QCoro::Task<> running;
};
simtesting::SimProcess* MaintenanceDialogs::sim = nullptr;

TEST_F(MaintenanceDialogs, NewerReleaseShowsTheDialogAndLaterLeavesNoFile) {
    auto done = startCheck(QStringLiteral("2.2.9"));
    UpdateDialog* shown = dialog();
    ASSERT_NE(shown, nullptr);
    EXPECT_EQ(shown->windowTitle(), QStringLiteral("New Update Available"));
    EXPECT_EQ(shown->findChild<QLabel*>(QStringLiteral("updateVersion"))->text(), QStringLiteral("Version: 2.3.0"));
    EXPECT_EQ(shown->findChild<QLabel*>(QStringLiteral("updateReleaseDate"))->text(),
              QStringLiteral("Release Date: 2025-01-15"));
    EXPECT_EQ(shown->findChild<QLabel*>(QStringLiteral("updateWhatsNew"))->text(), QStringLiteral("What's New:"));
    EXPECT_EQ(shown->findChild<QLabel*>(QStringLiteral("updateNotes"))->text(),
              QStringLiteral("Faster product search.\nReceipt printing fixes."));
    testsupport::saveScreenshot(shown->grab(), QStringLiteral("update-dialog.png"));

    QTest::mouseClick(shown->findChild<QPushButton*>(QStringLiteral("laterButton")), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return *done; }));
    EXPECT_TRUE(files().isEmpty());
    EXPECT_TRUE(bars.isEmpty());
}

TEST_F(MaintenanceDialogs, UpdateNowTwiceOverwritesTheOneInstallerFile) {
    const QString path = temp.filePath(QStringLiteral("update_installer.exe"));
    for (int round = 0; round < 2; ++round) {
        auto done = startCheck(QStringLiteral("2.2"));
        UpdateDialog* shown = dialog();
        ASSERT_NE(shown, nullptr);
        QTest::mouseClick(shown->findChild<QPushButton*>(QStringLiteral("updateNowButton")), Qt::LeftButton);
        // bars is not cleared between rounds, so round 0 waits for one bar and round 1 for two.
        ASSERT_TRUE(waitUntil([&] { return *done && bars.size() == round + 1; }));
        EXPECT_EQ(bars.last(), QStringLiteral("The latest update setup has been downloaded to ") + path + savedText);
        EXPECT_EQ(files(), QStringList{QStringLiteral("update_installer.exe")});
        // The simulator serves these bytes as the installer for release 2.3.0.
        EXPECT_EQ(installer(), QByteArray("MZ-QUILLMART-SIMULATED-INSTALLER 2.3.0\n"));
        // Spoil the file: the second download must replace it, not keep it or add another.
        QFile spoil(path);
        ASSERT_TRUE(spoil.open(QIODevice::WriteOnly));
        // The stale text is longer than the real installer, so a rewrite that did not truncate
        // would leave a tail and fail the comparison on the next round.
        spoil.write("stale installer from an earlier download, longer than the new one");
    }
}

TEST_F(MaintenanceDialogs, SameVersionShowsNothing) {
    // When the current version equals the offered one, the check ends with neither a dialog nor a
    // bar.
    auto done = startCheck(QStringLiteral("2.3.0"));
    ASSERT_TRUE(waitUntil([&] { return *done; }));
    EXPECT_EQ(host.findChild<UpdateDialog*>(), nullptr);
    EXPECT_TRUE(bars.isEmpty());
}

TEST_F(MaintenanceDialogs, FailedCheckSaysSoBriefly) {
    // Two ways the feed can fail: a 404 for release.json, and a body cut off mid-JSON; each must
    // give exactly one short bar and no dialog.
    for (const nlohmann::ordered_json& fault :
         {nlohmann::ordered_json{{"status", 404}, {"commands", {"release.json"}}},
          nlohmann::ordered_json{{"body", "{\"version\":"}, {"commands", {"release.json"}}}}) {
        sim->setFaults(fault);
        bars.clear();
        auto done = startCheck(QStringLiteral("1.0.0"));
        // Both conditions are awaited, since the flag alone could turn true before the bar is
        // recorded.
        ASSERT_TRUE(waitUntil([&] { return *done && !bars.isEmpty(); }));
        EXPECT_EQ(host.findChild<UpdateDialog*>(), nullptr);
        EXPECT_EQ(bars, QStringList{QStringLiteral("Could not check for updates")});
    }
}

TEST_F(MaintenanceDialogs, FailedDownloadSaysSoAndSavesNothing) {
    // Only the installer download fails, so the feed still offers the update and the dialog
    // appears as usual.
    sim->setFaults({{"status", 500}, {"commands", {"installer"}}});
    auto done = startCheck(QStringLiteral("1.0.0"));
    UpdateDialog* shown = dialog();
    ASSERT_NE(shown, nullptr);
    QTest::mouseClick(shown->findChild<QPushButton*>(QStringLiteral("updateNowButton")), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return *done && !bars.isEmpty(); }));
    EXPECT_EQ(bars, QStringList{QStringLiteral("Could not download the update")});
    EXPECT_TRUE(files().isEmpty());
}

// ---- Diagnostics

class Diagnostics : public ::testing::Test {
protected:
    void SetUp() override {
        applyDarkTheme(*qApp); // the dialog's picture as the cashier sees it
        // The database file sits in a data folder scoped to this test and is closed again in
        // TearDown.
        testDatabase().openAt(data.file(QStringLiteral("app_database.db")));
        ASSERT_TRUE(downloads.isValid());
        host.resize(1000, 700);
        host.show();
        // Bars follow each other quickly here; each one is still seen.
        SnackBarHost::of(&host).setDisplayMs(20);
        QObject::connect(&SnackBarHost::of(&host), &SnackBarHost::barShown, [this](const QString& m) { bars << m; });
    }
    void TearDown() override { testDatabase().close(); }

    std::shared_ptr<bool> startBackup(const QString& password) {
        auto done = std::make_shared<bool>(false);
        // The request names the open database as the source, the temporary downloads folder as the
        // target, a file name built from the shop name, and the password.
        BackupRequest request{testDatabase().openPath(), downloads.path(),
                              DatabaseBackup::fileNameNow(DatabaseBackup::baseName(QStringLiteral("Corner Shop"))),
                              password};
        // Same coroutine pattern as the update check: parameters by value, and the task kept in
        // running.
        running = [](QWidget* host, BackupRequest request, std::shared_ptr<bool> done) -> QCoro::Task<> {
            co_await backupDatabase(host, std::move(request));
            *done = true;
        }(&host, request, done);
        return done;
    }

    testsupport::ScopedDataDir data;
    QTemporaryDir downloads;
    QWidget host;
    QStringList bars;
    QCoro::Task<> running;
};

TEST_F(Diagnostics, CompletedDialogShowsThePath) {
    auto done = startBackup(QStringLiteral("S3cret-13chrs"));
    DiagnosticsCompletedDialog* shown = nullptr;
    ASSERT_TRUE(waitUntil([&] {
        shown = host.findChild<DiagnosticsCompletedDialog*>();
        return shown && shown->isVisible();
    }));
    const QStringList archives = QDir(downloads.path()).entryList(QDir::Files);
    // One backup makes exactly one archive, named after the shop with a _Backup_ part.
    ASSERT_EQ(archives.size(), 1);
    EXPECT_TRUE(archives.first().startsWith(QStringLiteral("Corner Shop_Backup_")));
    EXPECT_EQ(shown->windowTitle(), QStringLiteral("Diagnostics Completed"));
    auto* path = shown->findChild<QLabel*>(QStringLiteral("diagnosticsPath"));
    // The label shows the full archive path with the platform's separators, and it can be selected
    // so it can be copied.
    EXPECT_EQ(path->text(), QDir::toNativeSeparators(QDir(downloads.path()).filePath(archives.first())));
    EXPECT_TRUE(path->textInteractionFlags() & Qt::TextSelectableByMouse);
    EXPECT_EQ(shown->findChild<QLabel*>(QStringLiteral("diagnosticsSaved"))->text(),
              QStringLiteral("Your Diagnostics has been successfully saved at: "));
    EXPECT_EQ(shown->findChild<QLabel*>(QStringLiteral("diagnosticsShare"))->text(),
              QStringLiteral("Kindly share it over the email for detailed Analysis. "));
    testsupport::saveScreenshot(shown->grab(), QStringLiteral("diagnostics-dialog.png"));
    // The backup coroutine ends only after OK closes the dialog.
    QTest::mouseClick(shown->findChild<QPushButton*>(QStringLiteral("okButton")), Qt::LeftButton);
    EXPECT_TRUE(waitUntil([&] { return *done; }));
    EXPECT_TRUE(bars.isEmpty());
}

TEST_F(Diagnostics, NoPasswordIsToldInTheMessageBar) {
    // An empty password ends the backup with one bar, no dialog and an empty downloads folder.
    auto done = startBackup(QString());
    ASSERT_TRUE(waitUntil([&] { return *done && !bars.isEmpty(); }));
    EXPECT_EQ(host.findChild<DiagnosticsCompletedDialog*>(), nullptr);
    ASSERT_EQ(bars.size(), 1);
    EXPECT_TRUE(bars.first().contains(QStringLiteral("no backup password is configured")))
        << bars.first().toStdString();
    EXPECT_TRUE(QDir(downloads.path()).isEmpty());
}

} // namespace
