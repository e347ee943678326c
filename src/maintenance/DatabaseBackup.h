#pragma once

#include <QDateTime>
#include <QString>
#include <optional>
#include <qcoro/qcorotask.h>
#include <stdexcept>

// A backup that could not be made. message() is meant for the cashier; what() carries the technical cause for
// the diagnostic log.
class AppDatabase;

class BackupError : public std::runtime_error {
public:
    BackupError(const QString& cashierMessage, const std::string& cause)
        : std::runtime_error(cause), message_(cashierMessage) {}
    const QString& message() const { return message_; }

private:
    QString message_;
};

struct BackupRequest {
    QString databasePath; // the live database file (it stays open and in use)
    QString folder;       // where the archive goes; must exist
    QString fileName;     // the archive's file name (backupFileName)
    QString password;     // the archive password; must not be empty
};

// The diagnostics backup: a consistent snapshot of the live database (SQLite's online backup into memory, so a copy
// taken while sales are being written is never torn), packed as the one entry "app_database.db" of a ZIP archive,
// deflated and encrypted with WinZip AES-256 under one password.
namespace DatabaseBackup {

inline constexpr const char* entryName = "app_database.db";

// The user's Downloads folder: USERPROFILE\Downloads on Windows, the desktop's Downloads folder elsewhere.
// Empty when it cannot be determined.
QString downloadsFolder();

// The base name of the archive: the company name with every character that cannot stand in a Windows file
// name (< > : " / \ | ? * and control characters) replaced by "_"; "backup.zip" when there is no company name.
QString baseName(const std::optional<QString>& companyName);

// base + "_Backup_" + the local time as yyyy-MM-ddTHH:mm:ss.zzz (plus three more digits when the microseconds
// within the millisecond are not zero) with every ":" replaced by "_", + ".zip".
QString fileName(const QString& base, const QDateTime& localTime, int microsecond);

// fileName for the current local time, to the microsecond.
QString fileNameNow(const QString& base);

// The "Company_name" row of Settings, when there is one with a non-blank value.
std::optional<QString> companyName(AppDatabase& db);

// Writes the archive folder/fileName and returns its path. The snapshot and the archive are made on a worker
// thread with their own connection; the caller's event loop keeps running. Throws BackupError when the
// password is empty, the folder or the database is missing, or anything cannot be read or written; nothing
// half-written is left behind.
QCoro::Task<QString> createBackup(BackupRequest request);

// The same, synchronously (the worker's own routine).
QString writeBackup(const BackupRequest& request);

} // namespace DatabaseBackup
