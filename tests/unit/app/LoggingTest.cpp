/*
 * Checks the log formatting helpers on a fixed time, then what initLogging and initLoggingIn do to
 * files and to the message handler, and that logError and startGuarded write error entries. Each
 * test that installs the file handler holds a LoggingGuard, and reads the file back with
 * readLines. The guard is declared after any scoped data folder, so logging shuts down before that
 * folder goes away.
 */
#include "app/Logging.h"
#include "app/ErrorHandlers.h"
#include "app/GuardedTask.h"
#include "common/Log.h"

#include "support/TestSupport.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <qcoro/qcorotimer.h>
#include <stdexcept>

namespace {

// 12 milliseconds, so the formatted time shows .012.
const QDateTime fixedTime(QDate(2024, 3, 5), QTime(7, 8, 9, 12));

// Returns an empty list when the file cannot be opened; empty lines are dropped, so a trailing
// newline adds none.
QStringList readLines(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        return {};
    return QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

// Every test that installs the file handler puts the console handler back.
struct LoggingGuard {
    ~LoggingGuard() { shutdownLogging(); }
};

// A line opens with a bracketed ISO time of three fractional digits, or six when microseconds are
// present, then a space.
const QRegularExpression isoLine(QStringLiteral(R"(^\[\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d\.\d{3}(\d{3})?\] )"));

} // namespace

struct TimestampCase {
    QDateTime time;
    int microsecond;
    const char* expected;
};

TEST(LogFormat, TimestampHasMillisecondsAndMicrosecondsOnlyWhenNonZero) {
    // Microseconds follow the milliseconds, padded to three digits: 7 gives .012007, 0 adds
    // nothing, and zero milliseconds still print .000.
    const TimestampCase cases[] = {
        {fixedTime, 0, "2024-03-05T07:08:09.012"},
        {fixedTime, 345, "2024-03-05T07:08:09.012345"},
        {fixedTime, 7, "2024-03-05T07:08:09.012007"},
        {QDateTime(QDate(2024, 12, 31), QTime(23, 59, 59, 0)), 0, "2024-12-31T23:59:59.000"},
        {QDateTime(QDate(2024, 12, 31), QTime(0, 0, 0, 999)), 999, "2024-12-31T00:00:00.999999"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(formatLogTimestamp(c.time, c.microsecond), QString::fromLatin1(c.expected)) << c.expected;
}

TEST(LogFormat, LineIsBracketedTimeThenMessage) {
    EXPECT_EQ(formatLogLine(fixedTime, 0, QStringLiteral("before database init")),
              QStringLiteral("[2024-03-05T07:08:09.012] before database init"));
    // An empty message still keeps the space after the bracket.
    EXPECT_EQ(formatLogLine(fixedTime, 500, QStringLiteral("")), QStringLiteral("[2024-03-05T07:08:09.012500] "));
}

TEST(LogFormat, ErrorEntryHasSecondsTimeMessageAndTrace) {
    const struct {
        const char* message;
        const char* trace;
        const char* expected;
    } cases[] = {
        {"boom", "#0 main\n#1 start\n", "[2024-03-05 07:08:09] ERROR: boom\n#0 main\n#1 start\n"},
        {"boom", "", "[2024-03-05 07:08:09] ERROR: boom\n"},
        {"", "", "[2024-03-05 07:08:09] ERROR: \n"},
    };
    // A time to the second with a space, "ERROR: " and the message, a newline, then the trace as
    // given; an empty trace leaves just the newline.
    for (const auto& c : cases)
        EXPECT_EQ(formatErrorEntry(fixedTime, QString::fromLatin1(c.message), QString::fromLatin1(c.trace)),
                  QString::fromLatin1(c.expected));
}

TEST(InitLogging, WritesDiagnosticsToAppLogInTheDataFolderNotTheConsole) {
    testsupport::ScopedDataDir data;
    LoggingGuard guard;
    const QString path = initLogging();
    // The log is app_log.txt in the data folder.
    ASSERT_EQ(path, data.file(QStringLiteral("app_log.txt")));
    diagnostic(QStringLiteral("first line"));
    qWarning() << "a Qt warning";
    const QStringList lines = readLines(path);
    // Both diagnostic and a Qt warning reach the file, each with the time prefix.
    ASSERT_EQ(lines.size(), 2);
    for (const QString& line : lines)
        EXPECT_TRUE(isoLine.match(line).hasMatch()) << line.toStdString();
    EXPECT_TRUE(lines[0].endsWith(QStringLiteral("] first line")));
}

TEST(InitLogging, AppendsToAnExistingLogAndCreatesMissingFolders) {
    QTemporaryDir root;
    const QString dir = root.filePath(QStringLiteral("a/b"));
    ASSERT_TRUE(QDir().mkpath(dir));
    QFile old(dir + QStringLiteral("/app_log.txt"));
    ASSERT_TRUE(old.open(QIODevice::WriteOnly));
    old.write("earlier line\n");
    old.close();
    {
        // The inner scope shuts logging down before the file is read.
        LoggingGuard guard;
        ASSERT_FALSE(initLoggingIn(dir).isEmpty());
        diagnostic(QStringLiteral("later line"));
    }
    const QStringList lines = readLines(dir + QStringLiteral("/app_log.txt"));
    ASSERT_EQ(lines.size(), 2);
    // Earlier content is kept, and the new line follows it.
    EXPECT_EQ(lines[0], QStringLiteral("earlier line"));

    LoggingGuard guard;
    const QString fresh = root.filePath(QStringLiteral("x/y/z"));
    // Missing folders down to z are created.
    EXPECT_EQ(initLoggingIn(fresh), fresh + QStringLiteral("/app_log.txt"));
    EXPECT_TRUE(QFile::exists(fresh + QStringLiteral("/app_log.txt")));
}

TEST(InitLogging, FallsBackToTheTemporaryFolderWhenNoDataFolderIsKnown) {
    QTemporaryDir temp;
    const QByteArray previous = qgetenv("TMPDIR");
    // TMPDIR points the temporary folder at a known place and is restored right after the write.
    qputenv("TMPDIR", temp.path().toUtf8());
    LoggingGuard guard;
    // An empty folder name falls back to the temporary folder.
    const QString path = initLoggingIn(QString());
    diagnostic(QStringLiteral("in temp"));
    qputenv("TMPDIR", previous);
    EXPECT_EQ(path, QDir(temp.path()).filePath(QStringLiteral("app_log.txt")));
    EXPECT_EQ(readLines(path).size(), 1);
}

namespace {
// Filled by captureHandler, which takes the console handler's place while the test runs.
QStringList captured;
void captureHandler(QtMsgType, const QMessageLogContext&, const QString& message) {
    captured << message;
}
} // namespace

TEST(InitLogging, StaysOnTheConsoleWhenTheFileCannotBeOpened) {
    QTemporaryDir root;
    // A folder where the log file should be, and a plain file where a folder should be.
    ASSERT_TRUE(QDir(root.path()).mkpath(QStringLiteral("blocked/app_log.txt")));
    QFile plain(root.filePath(QStringLiteral("plain")));
    ASSERT_TRUE(plain.open(QIODevice::WriteOnly));
    plain.close();

    // Neither path can hold the log file: one already names a folder, the other lies under a plain
    // file.
    for (const QString& dir : {root.filePath(QStringLiteral("blocked")), root.filePath(QStringLiteral("plain/sub"))}) {
        captured.clear();
        const QtMessageHandler before = qInstallMessageHandler(captureHandler);
        // A failed open returns empty and leaves the installed handler in place, so the diagnostic
        // still reaches captureHandler.
        EXPECT_TRUE(initLoggingIn(dir).isEmpty()) << dir.toStdString();
        diagnostic(QStringLiteral("still on the console"));
        // The previous handler goes back before the check.
        qInstallMessageHandler(before);
        EXPECT_EQ(captured, QStringList{QStringLiteral("still on the console")}) << dir.toStdString();
    }
}

TEST(ErrorLog, LogErrorWritesTheEntryWithTraceOnFollowingLines) {
    testsupport::ScopedDataDir data;
    LoggingGuard guard;
    const QString path = initLogging();
    logError(QStringLiteral("database is locked"), QStringLiteral("#0 first\n#1 second"));
    const QStringList lines = readLines(path);
    // Three lines: the entry, then the two trace frames.
    ASSERT_EQ(lines.size(), 3);
    // The file's own time prefix comes first, then the entry's time to the second.
    EXPECT_TRUE(QRegularExpression(QStringLiteral(R"(^\[[-0-9T:.]+\] \[\d{4}-\d\d-\d\d \d\d:\d\d:\d\d\] ERROR: )"
                                                  R"(database is locked$)"))
                    .match(lines[0])
                    .hasMatch())
        << lines[0].toStdString();
    EXPECT_EQ(lines[1], QStringLiteral("#0 first"));
    EXPECT_EQ(lines[2], QStringLiteral("#1 second"));
}

TEST(ErrorLog, StackTraceListsFrames) {
    const QStringList frames = currentStackTrace().split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    ASSERT_GE(frames.size(), 2);
    // Frames are numbered from #0.
    EXPECT_TRUE(frames[0].startsWith(QStringLiteral("#0 ")));
}

namespace {
QCoro::Task<void> failingTask() {
    // The sleep makes the throw happen after startGuarded has returned, in a later turn of the
    // event loop.
    co_await QCoro::sleepFor(std::chrono::milliseconds(1));
    throw std::runtime_error("upload exploded");
}
} // namespace

TEST(ErrorLog, AnExceptionOfAnUnawaitedTaskIsLogged) {
    testsupport::ScopedDataDir data;
    LoggingGuard guard;
    const QString path = initLogging();
    startGuarded(failingTask(), QStringLiteral("Upload tick"));
    ASSERT_TRUE(testsupport::waitUntil([&] { return !readLines(path).isEmpty(); }));
    // The entry is the label, a colon and the exception's text.
    EXPECT_TRUE(readLines(path).first().endsWith(QStringLiteral("] ERROR: Upload tick: upload exploded")));
}
