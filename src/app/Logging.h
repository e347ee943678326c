#pragma once

#include <QDateTime>
#include <QString>

// The diagnostic log: once initLogging() succeeds, every Qt message (and so every diagnostic() line) is
// written to app_log.txt as "[<ISO local time>] <message>" and no longer to the console.

// "yyyy-MM-ddTHH:mm:ss.zzz" in local time, followed by three more digits when the microseconds within the
// millisecond (0..999) are not zero. No zone suffix.
QString formatLogTimestamp(const QDateTime& localTime, int microsecond = 0);

// One line of the diagnostic log, without the line break.
QString formatLogLine(const QDateTime& localTime, int microsecond, const QString& message);

// The text of an uncaught-error entry: "[yyyy-MM-dd HH:mm:ss] ERROR: " + message + line break + stack trace.
QString formatErrorEntry(const QDateTime& localTime, const QString& message, const QString& stackTrace);

// Opens app_log.txt in appDataDir() (the temporary folder when that cannot be determined) and sends every
// diagnostic line there. Any failure is swallowed and diagnostics stay on the console. Returns the log file
// path, or an empty text when logging stayed on the console.
QString initLogging();

// The same with an explicit folder; an empty folder means "could not be determined" (temporary folder used).
QString initLoggingIn(const QString& directory);

// Puts the console handler back and closes the log file (tests and orderly shutdown only).
void shutdownLogging();
