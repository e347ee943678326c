// The diagnostics backup of a real database file that the till keeps writing to, checked with 7-Zip (p7zip-full)
// as an independent reader and with SQLite on the extracted entry.
#include "integration/selling/SellingFixture.h"
#include "maintenance/DatabaseBackup.h"
#include "models/InvoiceModel.h"
#include "store/AppDatabase.h"
#include "store/InvoiceRepository.h"
#include "store/SettingsRepository.h"
#include "support/TestDatabase.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRandomGenerator>
#include <QSqlQuery>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTimer>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>
#include <sqlite3.h>

#ifdef Q_OS_UNIX
#include <csignal>
#include <sys/resource.h>
#endif

namespace {

// The one password every archive here is written with; the 7z checks pass it after -p, and the
// wrong-password check must fail with a different one.
const QString password = QStringLiteral("S3cret-13chrs");

// Returns an empty string when no 7z is on PATH, and the first test then fails its assertion
// instead of skipping.
QString sevenZip() {
    // CI installs p7zip-full; without it these checks cannot be made, which must show as a failure.
    return QStandardPaths::findExecutable(QStringLiteral("7z"));
}

// Result of one external tool run; exitCode stays -1 unless the process exited normally.
struct ToolRun {
    int exitCode = -1;
    QString output;
};

// Runs the program to the end with stdout and stderr merged, so output holds 7z's messages in the
// order written. It waits at most 120 s, and a crash is reported as -1, so a check against 0
// fails.
ToolRun run(const QString& program, const QStringList& args) {
    QProcess process;
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(program, args);
    process.waitForFinished(120000);
    return {process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1,
            QString::fromLocal8Bit(process.readAll())};
}

// Builds sale n so that its JSON document repeats the transaction number under "filename" and n
// under "n"; the consistency test compares both with the table to find torn or missing rows.
InvoiceModel invoice(int n) {
    InvoiceModel row;
    // Pads n to six digits, so n = 42 ends in 000042 and every n below a million gets a distinct
    // number of equal length.
    row.transactionNumber = QStringLiteral("2026121410%1").arg(n, 6, 10, QLatin1Char('0'));
    row.transactionDateTime = QStringLiteral("2026-12-14T10:15:30");
    // The 400-character padding, one letter picked by n % 26, makes each row several hundred
    // bytes, so the database is large enough for the copy to take time.
    nlohmann::ordered_json doc{{"filename", row.transactionNumber.toStdString()},
                               {"n", n},
                               {"padding", std::string(400, static_cast<char>('a' + n % 26))}};
    row.invoiceData = QString::fromStdString(doc.dump());
    row.type = QStringLiteral("CASH");
    row.cashTendered = 10;
    row.invoiceAmount = 9.5 + n;
    row.username = QStringLiteral("alice");
    return row;
}

// Adds two temporary folders to the selling fixture, one for archives and one for extraction; each
// test gets fresh, empty ones that are removed afterwards.
class Backup : public SellingFixture {
protected:
    void SetUp() override {
        SellingFixture::SetUp();
        ASSERT_TRUE(downloads.isValid());
    }

    // Default request: the test database's file, the downloads folder, the given archive name and
    // the shared password.
    BackupRequest request(const QString& fileName = QStringLiteral("Shop_Backup_test.zip")) const {
        return {testDatabase().openPath(), downloads.path(), fileName, password};
    }

    // Adds sales from to from + count - 1 inside a single repo.transaction call.
    static void addInvoices(int from, int count) {
        InvoiceRepository repo(testDatabase());
        repo.transaction([&] {
            for (int n = from; n < from + count; ++n)
                repo.addInvoice(invoice(n));
            return 0;
        });
    }

    QTemporaryDir downloads;
    QTemporaryDir extracted;
};

// The archive must hold a consistent prefix of the sales, pass 7z's test only with the right
// password, and open in SQLite without any log file.
TEST_F(Backup, ConsistentSnapshotWhileSalesAreWritten) {
    const QString tool = sevenZip();
    ASSERT_FALSE(tool.isEmpty()) << "7z (p7zip-full) is needed to check the archive";

    addInvoices(0, 20000); // about 10 MB, so the copy takes a while
    const int before = 20000;

    // The till goes on selling during the backup: one sale per event-loop turn on the main connection.
    int written = 0;
    // With interval 0 the timer fires on every idle event-loop turn, so written grows only while
    // the loop runs during awaitTask.
    QTimer seller;
    QObject::connect(&seller, &QTimer::timeout, [&] {
        // Sale numbers continue from 20000, keeping the n values in the table contiguous.
        InvoiceRepository(testDatabase()).addInvoice(invoice(before + written));
        ++written;
    });
    seller.start(0);
    const QString path = awaitTask(DatabaseBackup::createBackup(request()));
    // Read as soon as the backup finishes; it bounds how many extra rows the snapshot may hold.
    const int duringBackup = written;
    seller.stop();
    EXPECT_GT(duringBackup, 0) << "no sale was written while the backup ran";
    EXPECT_EQ(path, QDir(downloads.path()).filePath(QStringLiteral("Shop_Backup_test.zip")));

    // An independent reader: the archive tests sound with the password and not without it.
    const ToolRun test = run(tool, {QStringLiteral("t"), QStringLiteral("-p") + password, path});
    EXPECT_EQ(test.exitCode, 0) << test.output.toStdString();
    EXPECT_TRUE(test.output.contains(QStringLiteral("Everything is Ok"))) << test.output.toStdString();
    // A wrong password must make 7z fail, which shows the entry is encrypted and not merely
    // stored.
    const ToolRun wrong = run(tool, {QStringLiteral("t"), QStringLiteral("-pwrong-password"), path});
    EXPECT_NE(wrong.exitCode, 0) << wrong.output.toStdString();

    // One entry, deflated and AES-256 encrypted.
    const ToolRun list =
        run(tool, {QStringLiteral("l"), QStringLiteral("-slt"), QStringLiteral("-p") + password, path});
    // -slt prints one "Key = value" line per property per entry, so counting the Path line counts
    // entries with that name.
    EXPECT_EQ(list.output.count(QStringLiteral("Path = app_database.db")), 1) << list.output.toStdString();
    EXPECT_TRUE(list.output.contains(QStringLiteral("Method = AES-256 Deflate"))) << list.output.toStdString();
    EXPECT_TRUE(list.output.contains(QStringLiteral("Encrypted = +")));
    // No -wal or -shm name anywhere in the listing means only the main database file was archived.
    EXPECT_FALSE(list.output.contains(QStringLiteral("-wal")));
    EXPECT_FALSE(list.output.contains(QStringLiteral("-shm")));

    const ToolRun extract = run(
        tool, {QStringLiteral("x"), QStringLiteral("-p") + password, QStringLiteral("-o") + extracted.path(), path});
    ASSERT_EQ(extract.exitCode, 0) << extract.output.toStdString();

    // The entry opens on its own (no log file beside it) and holds a whole, consistent set of sales.
    const QString copy = extracted.filePath(QStringLiteral("app_database.db"));
    ASSERT_TRUE(QFileInfo::exists(copy));
    EXPECT_FALSE(QFileInfo::exists(copy + QStringLiteral("-wal")));
    sqlite3* db = nullptr;
    // Read-only, so the checks cannot change the copy or create files beside it.
    ASSERT_EQ(sqlite3_open_v2(QFile::encodeName(copy).constData(), &db, SQLITE_OPEN_READONLY, nullptr), SQLITE_OK);
    // Runs a one-row query and returns its first column as text; a prepare or step failure is
    // recorded as a test failure.
    auto scalar = [db](const char* sql) {
        sqlite3_stmt* stmt = nullptr;
        EXPECT_EQ(sqlite3_prepare_v2(db, sql, -1, &stmt, nullptr), SQLITE_OK) << sqlite3_errmsg(db);
        EXPECT_EQ(sqlite3_step(stmt), SQLITE_ROW);
        QString value = QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(stmt, 0)));
        sqlite3_finalize(stmt);
        return value;
    };
    EXPECT_EQ(scalar("PRAGMA integrity_check"), QStringLiteral("ok"));
    // The copy is not in WAL mode, so it needs no -wal file to be read.
    EXPECT_EQ(scalar("PRAGMA journal_mode"), QStringLiteral("delete"));
    // With duringBackup = 37, for example, rows must lie between 20000 and 20037.
    const int rows = scalar("SELECT count(*) FROM Invoices").toInt();
    EXPECT_GE(rows, before);
    EXPECT_LE(rows, before + duringBackup);
    // No gap and no torn row: the rows are exactly the first `rows` sales, each with its whole document.
    EXPECT_EQ(scalar("SELECT count(*) FROM Invoices WHERE json_valid(invoiceData) AND "
                     "json_extract(invoiceData, '$.filename') = transactionNumber"),
              QString::number(rows));
    // With rows = 20005 the largest n must be 20004; together with the count above, no sale before
    // the last one can be missing.
    EXPECT_EQ(scalar("SELECT max(json_extract(invoiceData, '$.n')) + 1 FROM Invoices"), QString::number(rows));
    sqlite3_close(db);
}

// Two backups named in the same clock second must not overwrite each other.
TEST_F(Backup, TwoBackupsInOneSecondGetTwoFiles) {
    addInvoices(0, 10);
    const QString first = awaitTask(DatabaseBackup::createBackup(
        request(DatabaseBackup::fileNameNow(DatabaseBackup::baseName(DatabaseBackup::companyName(testDatabase()))))));
    const QString second = awaitTask(DatabaseBackup::createBackup(
        request(DatabaseBackup::fileNameNow(DatabaseBackup::baseName(DatabaseBackup::companyName(testDatabase()))))));
    EXPECT_NE(first, second);
    // Without a Company_name setting the expected name begins with backup.zip_Backup_.
    EXPECT_TRUE(QFileInfo(first).fileName().startsWith(QStringLiteral("backup.zip_Backup_")));
    // QDir::Hidden also counts dot files, so a leftover hidden temporary file would raise the
    // count above 2.
    EXPECT_EQ(QDir(downloads.path()).entryList(QDir::Files | QDir::Hidden).size(), 2);
}

TEST_F(Backup, CompanyNameFromSettingsIsCleaned) {
    SettingsRepository(testDatabase())
        .addSetting({{QStringLiteral("name"), QStringLiteral("Company_name")},
                     {QStringLiteral("type"), QStringLiteral("text")},
                     {QStringLiteral("value"), QStringLiteral("Fish/Chips: \"Best\"")}});
    const QString path = awaitTask(DatabaseBackup::createBackup(
        request(DatabaseBackup::fileNameNow(DatabaseBackup::baseName(DatabaseBackup::companyName(testDatabase()))))));
    // The value Fish/Chips: "Best" has /, : and each " replaced by an underscore while the space
    // stays, giving Fish_Chips_ _Best_ before _Backup_.
    EXPECT_TRUE(QFileInfo(path).fileName().startsWith(QStringLiteral("Fish_Chips_ _Best__Backup_")))
        << path.toStdString();
    // The archive lands directly in the requested folder, not in a subfolder.
    EXPECT_EQ(QFileInfo(path).absolutePath(), QFileInfo(downloads.path()).absoluteFilePath());
}

// Each request is broken in one way; each must throw BackupError with the shared prefix and its
// cause, and none may leave a file behind.
TEST_F(Backup, CashierIsToldWhyAndNothingIsLeftBehind) {
    addInvoices(0, 10);
    BackupRequest noPassword = request();
    noPassword.password.clear();
    BackupRequest noFolder = request();
    // This subfolder is never created, so the folder check fails.
    noFolder.folder = downloads.filePath(QStringLiteral("Downloads"));
    BackupRequest noDatabase = request();
    noDatabase.databasePath = downloads.filePath(QStringLiteral("gone.db"));
    const struct {
        BackupRequest request;
        const char* says;
    } cases[] = {{noPassword, "no backup password is configured"},
                 {noFolder, "does not exist"},
                 {noDatabase, "database file was not found"}};
    for (const auto& c : cases) {
        try {
            awaitTask(DatabaseBackup::createBackup(c.request));
            // Reached only if the backup succeeded; the failure is recorded and the loop goes on
            // to the next case.
            ADD_FAILURE() << "expected a failure: " << c.says;
        } catch (const BackupError& e) {
            EXPECT_TRUE(e.message().startsWith(QStringLiteral("Diagnostics could not be saved: ")));
            EXPECT_TRUE(e.message().contains(QString::fromLatin1(c.says))) << e.message().toStdString();
        }
    }
    // Checked after all three cases, so a file left by any of them fails the test.
    EXPECT_TRUE(QDir(downloads.path()).isEmpty());
}

#ifdef Q_OS_UNIX
// A full disk, made by a file-size limit smaller than the archive must be.
TEST_F(Backup, FullDiskLeavesNoPartialArchive) {
    {
        // 2 MiB of incompressible content, so that the archive cannot be smaller than that.
        QSqlQuery create(testDatabase().db());
        ASSERT_TRUE(create.exec(QStringLiteral("CREATE TABLE Filler (b BLOB)")));
        QSqlQuery insert(testDatabase().db());
        ASSERT_TRUE(insert.prepare(QStringLiteral("INSERT INTO Filler (b) VALUES (?)")));
        // 64 blocks of 32 KiB make 2 MiB of random bytes, which deflate cannot shrink below the
        // limit.
        for (int i = 0; i < 64; ++i) {
            QByteArray block(32 * 1024, Qt::Uninitialized);
            // fillRange counts 32-bit words, so size / 4 = 8192 words fill exactly 32768 bytes.
            QRandomGenerator::global()->fillRange(reinterpret_cast<quint32*>(block.data()), block.size() / 4);
            insert.addBindValue(block);
            ASSERT_TRUE(insert.exec());
        }
    }
    struct rlimit previous {};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &previous), 0);
    // Passing RLIMIT_FSIZE raises SIGXFSZ, whose default action ends the process; ignoring it
    // turns the oversized write into an error that the backup must report.
    auto* previousHandler = std::signal(SIGXFSZ, SIG_IGN);
    struct rlimit limited = previous;
    // Only the soft limit is lowered, so previous can be restored afterwards.
    limited.rlim_cur = 1024 * 1024; // half of the random content
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &limited), 0);
    // The error is kept and the limits are restored before any assertion, because a failed ASSERT
    // returns at once and would leave the limit set for the rest of the test process.
    std::optional<BackupError> failure;
    try {
        awaitTask(DatabaseBackup::createBackup(request()));
    } catch (const BackupError& e) {
        failure = e;
    }
    setrlimit(RLIMIT_FSIZE, &previous);
    std::signal(SIGXFSZ, previousHandler);

    ASSERT_TRUE(failure.has_value()) << "the archive should not have fitted";
    EXPECT_TRUE(failure->message().startsWith(QStringLiteral("Diagnostics could not be saved: ")))
        << failure->message().toStdString();
    // AllEntries with Hidden finds any file, folder or hidden partial archive left in the folder.
    EXPECT_EQ(QDir(downloads.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot), QStringList());
}
#endif

} // namespace
