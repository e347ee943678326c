// Starts the real quillmart program in a fresh data folder and checks what its start-up leaves on disk.
#include "support/TestSupport.h"

#include <QCryptographicHash>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QSettings>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <gtest/gtest.h>

namespace {

// Returns an empty string when the file cannot be opened, so polling the log before the program
// has created it reads as "not yet" instead of failing.
QString readText(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

// Pairs a fresh data folder with the program's process. The destructor body runs before any member
// is destroyed, so a program that is still running is killed and reaped while its data folder
// still exists.
struct Program {
    testsupport::ScopedDataDir data;
    QProcess process;

    // Points the program at the fresh folder and at a config file inside it that the test never
    // writes, so no settings from the machine's own environment reach the run.
    void start() {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        // Lets the GUI program run without a display.
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        env.insert(QStringLiteral("QUILLMART_DATA_DIR"), data.path());
        env.insert(QStringLiteral("QUILLMART_CONFIG"), data.file(QStringLiteral("none.ini")));
        process.setProcessEnvironment(env);
        // The program's standard output stays in the QProcess buffer, while its error output
        // appears in the test's own output where start-up problems can be read.
        process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        process.start(QStringLiteral(QUILLMART_BINARY), {});
        // A failed assert here returns only from start(), not from the test that called it.
        ASSERT_TRUE(process.waitForStarted());
    }
    QString log() const { return readText(data.file(QStringLiteral("app_log.txt"))); }
    ~Program() {
        if (process.state() != QProcess::NotRunning) {
            process.kill();
            process.waitForFinished();
        }
    }
};

// Each entry must equal the logged message text exactly, spaces included, because messages are
// matched by whole-string comparison below. The list order is also the order the log must show
// them in.
const QStringList startupLines = {QStringLiteral("before database init"), QStringLiteral("after database init"),
                                  QStringLiteral("after setuplocator "), QStringLiteral("before  runapp"),
                                  QStringLiteral("after runapp ")};

} // namespace

TEST(Startup, FreshStartLogsInOrderAndCreatesDatabaseAndDefaults) {
    Program program;
    program.start();
    // The final start-up message is only matched once its newline is there, so the line has been
    // fully written. If thirty seconds pass without it, the log is printed.
    ASSERT_TRUE(testsupport::waitUntil([&] { return program.log().contains(QStringLiteral("] after runapp \n")); },
                                       std::chrono::seconds(30)))
        << program.log().toStdString();
    // The program must still be running after start-up, not have exited once its set-up finished.
    EXPECT_EQ(program.process.state(), QProcess::Running);

    const QStringList lines = program.log().split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    // Each line must start with a bracketed timestamp that has a T between date and time and three
    // or six fractional digits. Group 2 is the message after the bracket and the space.
    const QRegularExpression iso(QStringLiteral(R"(^\[\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d\.\d{3}(\d{3})?\] (.*)$)"));
    QStringList messages;
    for (const QString& line : lines) {
        const auto match = iso.match(line);
        // Any line without that prefix, such as a message split over two lines, fails the test and
        // is printed.
        ASSERT_TRUE(match.hasMatch()) << line.toStdString();
        // Other log lines may sit between the start-up messages, and only those listed in
        // startupLines are kept. The equality below therefore checks both the order and that no
        // message is repeated or missing.
        if (startupLines.contains(match.captured(2)))
            messages << match.captured(2);
    }
    EXPECT_EQ(messages, startupLines);

    {
        // A named connection keeps this check apart from any default connection. The block scope
        // ends the QSqlDatabase and QSqlQuery objects before removeDatabase is called, which Qt
        // requires before it releases the connection.
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("startup-check"));
        db.setDatabaseName(program.data.file(QStringLiteral("app_database.db")));
        ASSERT_TRUE(db.open());
        QSqlQuery tables(db);
        // The second LIKE drops the search index and its companion tables, so 19 counts only the
        // program's ordinary tables.
        ASSERT_TRUE(tables.exec(
            QStringLiteral("SELECT count(*) FROM sqlite_master WHERE type = 'table' AND name NOT LIKE 'sqlite_%' "
                           "AND name NOT LIKE 'ProductSearch%'")));
        ASSERT_TRUE(tables.next());
        EXPECT_EQ(tables.value(0).toInt(), 19); // with SaleReceipts beside Invoices
        // The search index is one virtual table; SQLite keeps its pieces in tables of its own beside it.
        QSqlQuery search(db);
        ASSERT_TRUE(search.exec(QStringLiteral("SELECT sql FROM sqlite_master WHERE name = 'ProductSearch'")));
        ASSERT_TRUE(search.next());
        EXPECT_TRUE(search.value(0).toString().contains(QStringLiteral("fts5")));
        QSqlQuery mode(db);
        // WAL mode is stored in the database file itself, so this new connection sees the mode the
        // program set.
        ASSERT_TRUE(mode.exec(QStringLiteral("PRAGMA journal_mode")));
        ASSERT_TRUE(mode.next());
        EXPECT_EQ(mode.value(0).toString(), QStringLiteral("wal"));
        db.close();
    }
    QSqlDatabase::removeDatabase(QStringLiteral("startup-check"));

    // The count of 20 covers every key a first start writes; on failure the actual keys are
    // listed.
    QSettings prefs(program.data.file(QStringLiteral("preferences.ini")), QSettings::IniFormat);
    EXPECT_EQ(prefs.allKeys().size(), 20) << prefs.allKeys().join(QLatin1Char(',')).toStdString();
    EXPECT_EQ(prefs.value(QStringLiteral("printerToUse")).toString(), QStringLiteral("PennywellPrinter"));
    EXPECT_EQ(prefs.value(QStringLiteral("selectedWidth")).toString(), QStringLiteral("58 mm"));
    // Only the presence of this key is checked, not its value.
    EXPECT_TRUE(prefs.contains(QStringLiteral("Print Receipt")));
}

TEST(Startup, AUsersChangedPreferenceSurvivesTheNextStart) {
    Program program;
    {
        QSettings prefs(program.data.file(QStringLiteral("preferences.ini")), QSettings::IniFormat);
        prefs.setValue(QStringLiteral("selectedWidth"), QStringLiteral("80 mm"));
        prefs.setValue(QStringLiteral("printBarcode"), false);
    }
    program.start();
    ASSERT_TRUE(testsupport::waitUntil([&] { return program.log().contains(QStringLiteral("] after runapp \n")); },
                                       std::chrono::seconds(30)));
    // Reading the file after start-up shows the program added its defaults around the user's two
    // values rather than overwriting them.
    QSettings prefs(program.data.file(QStringLiteral("preferences.ini")), QSettings::IniFormat);
    EXPECT_EQ(prefs.allKeys().size(), 20); // the defaults and the display key made at the first start
    EXPECT_EQ(prefs.value(QStringLiteral("selectedWidth")).toString(), QStringLiteral("80 mm"));
    EXPECT_FALSE(prefs.value(QStringLiteral("printBarcode")).toBool());
}

TEST(Startup, ACorruptDatabaseStopsStartUpWithAnErrorAndIsLeftUntouched) {
    Program program;
    const QString dbPath = program.data.file(QStringLiteral("app_database.db"));
    // 200 copies of a 37-byte sentence give 7400 bytes. A non-empty file cannot be taken by SQLite
    // as a new empty database, so opening it must fail.
    QByteArray garbage;
    for (int i = 0; i < 200; ++i)
        garbage += "this is not an SQLite database file. ";
    {
        QFile db(dbPath);
        ASSERT_TRUE(db.open(QIODevice::WriteOnly));
        db.write(garbage);
    }
    program.start();
    // The program is expected to exit on its own, so the test waits for the process rather than
    // for a log line.
    ASSERT_TRUE(program.process.waitForFinished(30000));
    EXPECT_NE(program.process.exitCode(), 0);

    const QString log = program.log();
    EXPECT_TRUE(log.contains(QStringLiteral("] before database init"))) << log.toStdString();
    EXPECT_TRUE(log.contains(QStringLiteral("] ERROR: "))) << log.toStdString();
    // Once the error stops start-up, neither the end of database set-up nor any run step may be
    // logged.
    EXPECT_FALSE(log.contains(QStringLiteral("after database init")));
    EXPECT_FALSE(log.contains(QStringLiteral("runapp")));

    QFile db(dbPath);
    ASSERT_TRUE(db.open(QIODevice::ReadOnly));
    // Byte-for-byte equality shows the program neither repaired, truncated nor replaced the file.
    EXPECT_EQ(db.readAll(), garbage);
}
