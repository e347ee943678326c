/*
 * Sends every Qt message to app_log.txt, opened for append, as one timestamped line that is
 * flushed at once. initLoggingIn opens the file, swaps it into the shared logFile under the mutex
 * and installs the handler only once, keeping the previous one. shutdownLogging puts that handler
 * back and closes the file. The format functions take the time as a parameter, so a line or an
 * error entry can be built for any given time.
 */
#include "app/Logging.h"

#include "common/AppPaths.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMutex>
#include <chrono>
#include <memory>

namespace {

// The log file stays open for the life of the process; Qt's message handler is a plain function, so the
// open file has to live at namespace scope. Messages may come from Qt's own threads, hence the mutex.
QMutex logMutex;
QFile* logFile = nullptr;
QtMessageHandler previousHandler = nullptr;
bool handlerInstalled = false;

void fileMessageHandler(QtMsgType, const QMessageLogContext&, const QString& message) {
    const auto now = std::chrono::system_clock::now();
    const auto micros = std::chrono::duration_cast<std::chrono::microseconds>(now.time_since_epoch()).count();
    // The total microseconds are split in two: for example 5123456 gives 5123 ms for the QDateTime
    // and 456 left over, which is printed as ".123456".
    const QDateTime local = QDateTime::fromMSecsSinceEpoch(micros / 1000);
    // The line is built outside the lock, so the mutex is held only for the write.
    const QByteArray line = (formatLogLine(local, int(micros % 1000), message) + QLatin1Char('\n')).toUtf8();
    QMutexLocker lock(&logMutex);
    if (logFile) {
        logFile->write(line);
        // Flushed per line so the last entries survive a crash.
        logFile->flush();
    }
}

} // namespace

QString formatLogTimestamp(const QDateTime& localTime, int microsecond) {
    QString text = localTime.toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzz"));
    // A leftover of 7 becomes "007", so the extra digits keep a fixed width. A leftover of 0
    // leaves millisecond precision only.
    if (microsecond != 0)
        text += QStringLiteral("%1").arg(microsecond, 3, 10, QLatin1Char('0'));
    return text;
}

QString formatLogLine(const QDateTime& localTime, int microsecond, const QString& message) {
    return QLatin1Char('[') + formatLogTimestamp(localTime, microsecond) + QStringLiteral("] ") + message;
}

QString formatErrorEntry(const QDateTime& localTime, const QString& message, const QString& stackTrace) {
    return QLatin1Char('[') + localTime.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")) + QStringLiteral("] ERROR: ") +
           message + QLatin1Char('\n') + stackTrace;
}

QString initLoggingIn(const QString& directory) {
    const QString dir = directory.isEmpty() ? QDir::tempPath() : directory;
    const QString path = dir + QStringLiteral("/app_log.txt");
    // Every failure returns before the shared file or the handler is touched, so a log file opened
    // by an earlier call stays in use.
    if (!QFileInfo::exists(path) && !makeDataFolder(dir))
        return {};
    auto file = std::make_unique<QFile>(path);
    if (!file->open(QIODevice::WriteOnly | QIODevice::Append | QIODevice::Text))
        return {};
    restrictToOwner(path);
    {
        QMutexLocker lock(&logMutex);
        // A repeated initialisation closes the earlier file under the lock, so no write on another
        // thread uses it after deletion.
        delete logFile;
        logFile = file.release();
    }
    // Without this guard a second call would store fileMessageHandler itself as the previous
    // handler, and shutdownLogging could never restore the console.
    if (!handlerInstalled) {
        previousHandler = qInstallMessageHandler(fileMessageHandler);
        handlerInstalled = true;
    }
    return path;
}

QString initLogging() {
    return initLoggingIn(appDataDir());
}

void shutdownLogging() {
    // The handler is removed before the file is closed, so new messages go back to the previous
    // handler. The lock still waits for a write in progress.
    if (handlerInstalled) {
        qInstallMessageHandler(previousHandler);
        handlerInstalled = false;
    }
    QMutexLocker lock(&logMutex);
    delete logFile;
    logFile = nullptr;
}
