#include "maintenance/DatabaseBackup.h"

#include "store/SettingsRepository.h"

#include <QCoreApplication>
#include <QCoroFuture>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <QThreadPool>
#include <QtConcurrent/QtConcurrentRun>

#include <chrono>
#include <sqlite3.h>
#include <zip.h>

namespace DatabaseBackup {

namespace {

struct Texts {
    Q_DECLARE_TR_FUNCTIONS(DatabaseBackup)
};

[[noreturn]] void fail(const QString& cashierText, const QString& cause) {
    throw BackupError(Texts::tr("Diagnostics could not be saved: ") + cashierText, cause.toStdString());
}

// One SQLite connection of the worker, closed on every path.
struct Connection {
    sqlite3* db = nullptr;
    ~Connection() {
        if (db)
            sqlite3_close_v2(db);
    }
    QString error() const { return QString::fromUtf8(db ? sqlite3_errmsg(db) : "out of memory"); }
};

// Copies the live database with SQLite's online backup into memory and returns the bytes of a standalone
// database file. The copy runs inside one read transaction of its own connection, so it sees one committed state
// even while the till keeps writing; the write-ahead log's committed pages are part of that state, so no "-wal"
// or "-shm" file is needed beside it. Nothing is written to disk but the archive itself.
QByteArray snapshot(const QString& source) {
    Connection from;
    if (sqlite3_open_v2(QFile::encodeName(source).constData(), &from.db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK)
        fail(Texts::tr("the database could not be read."),
             QStringLiteral("cannot open ") + source + QStringLiteral(": ") + from.error());
    sqlite3_busy_timeout(from.db, 10000);

    Connection to;
    if (sqlite3_open_v2(":memory:", &to.db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_MEMORY, nullptr) != SQLITE_OK)
        fail(Texts::tr("not enough memory for the copy."), QStringLiteral("in-memory copy: ") + to.error());

    sqlite3_backup* backup = sqlite3_backup_init(to.db, "main", from.db, "main");
    if (!backup)
        fail(Texts::tr("the database could not be copied."), QStringLiteral("backup init: ") + to.error());
    int rc = SQLITE_OK;
    // All pages in one step: one read transaction, one consistent state. Busy/locked only happens while another
    // connection holds an exclusive lock (recovery), so it is retried for a while.
    for (int attempt = 0; attempt < 100; ++attempt) {
        rc = sqlite3_backup_step(backup, -1);
        if (rc != SQLITE_BUSY && rc != SQLITE_LOCKED)
            break;
        sqlite3_sleep(100);
    }
    sqlite3_backup_finish(backup);
    if (rc != SQLITE_DONE)
        fail(Texts::tr("the database could not be copied."),
             QStringLiteral("backup step: ") + QString::fromUtf8(sqlite3_errstr(rc)));

    sqlite3_int64 size = 0;
    unsigned char* bytes = sqlite3_serialize(to.db, "main", &size, 0);
    if (!bytes)
        fail(Texts::tr("not enough memory for the copy."), QStringLiteral("serialize: ") + to.error());
    QByteArray file(reinterpret_cast<const char*>(bytes), static_cast<qsizetype>(size));
    sqlite3_free(bytes);
    // The copy stands alone: mark it as a rollback-journal file (header bytes 18 and 19: 1 = legacy, 2 = WAL), so
    // any SQLite tool opens it read-only without looking for a log beside it.
    if (file.size() >= 100) {
        file[18] = 1;
        file[19] = 1;
    }
    return file;
}

QString zipError(zip_t* archive) {
    return QString::fromUtf8(zip_strerror(archive));
}

// Packs the database bytes as the one entry of a new archive at path. libzip writes to a temporary file beside path and
// renames it only when the archive is complete, so a failure leaves neither a partial archive nor a changed one.
void writeArchive(const QString& path, const QByteArray& database, const QString& password) {
    int errorCode = 0;
    zip_t* archive = zip_open(QFile::encodeName(path).constData(), ZIP_CREATE | ZIP_TRUNCATE, &errorCode);
    if (!archive) {
        zip_error_t error;
        zip_error_init_with_code(&error, errorCode);
        const QString text = QString::fromUtf8(zip_error_strerror(&error));
        zip_error_fini(&error);
        fail(Texts::tr("the file could not be written (%1).").arg(text),
             QStringLiteral("cannot create ") + path + QStringLiteral(": ") + text);
    }
    auto discard = [&](const QString& cashierText, const QString& cause) {
        zip_discard(archive);
        fail(cashierText, cause);
    };
    zip_source_t* source =
        zip_source_buffer(archive, database.constData(), static_cast<zip_uint64_t>(database.size()), 0);
    if (!source)
        discard(Texts::tr("the database copy could not be read."), zipError(archive));
    const zip_int64_t index = zip_file_add(archive, entryName, source, ZIP_FL_ENC_UTF_8 | ZIP_FL_OVERWRITE);
    if (index < 0) {
        zip_source_free(source);
        discard(Texts::tr("the archive could not be built."), zipError(archive));
    }
    const QByteArray secret = password.toUtf8();
    if (zip_set_file_compression(archive, static_cast<zip_uint64_t>(index), ZIP_CM_DEFLATE, 9) != 0 ||
        zip_file_set_encryption(archive, static_cast<zip_uint64_t>(index), ZIP_EM_AES_256, secret.constData()) != 0)
        discard(Texts::tr("the archive could not be encrypted."), zipError(archive));
    if (zip_close(archive) != 0) {
        const QString text = zipError(archive);
        zip_discard(archive);
        fail(Texts::tr("the file could not be written (%1).").arg(text),
             QStringLiteral("cannot write ") + path + QStringLiteral(": ") + text);
    }
}

} // namespace

QString downloadsFolder() {
#ifdef Q_OS_WIN
    const QString profile = qEnvironmentVariable("USERPROFILE");
    return profile.isEmpty() ? QString() : QDir(profile).filePath(QStringLiteral("Downloads"));
#else
    return QStandardPaths::writableLocation(QStandardPaths::DownloadLocation);
#endif
}

QString baseName(const std::optional<QString>& companyName) {
    if (!companyName || companyName->trimmed().isEmpty())
        return QStringLiteral("backup.zip");
    QString name = *companyName;
    static const QString forbidden = QStringLiteral("<>:\"/\\|?*");
    for (QChar& c : name) {
        if (c.unicode() < 0x20 || c.unicode() == 0x7f || forbidden.contains(c))
            c = QLatin1Char('_');
    }
    // Keeps the whole path well inside the limits of older Windows file APIs.
    if (name.size() > 100)
        name.truncate(100);
    return name;
}

QString fileName(const QString& base, const QDateTime& localTime, int microsecond) {
    QString stamp = localTime.toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzz"));
    if (microsecond != 0)
        stamp += QStringLiteral("%1").arg(microsecond, 3, 10, QLatin1Char('0'));
    stamp.replace(QLatin1Char(':'), QLatin1Char('_'));
    return base + QStringLiteral("_Backup_") + stamp + QStringLiteral(".zip");
}

QString fileNameNow(const QString& base) {
    const auto now = std::chrono::system_clock::now();
    const auto micros = std::chrono::duration_cast<std::chrono::microseconds>(now.time_since_epoch()).count();
    const QDateTime local = QDateTime::fromMSecsSinceEpoch(micros / 1000, Qt::LocalTime);
    return fileName(base, local, static_cast<int>(micros % 1000));
}

std::optional<QString> companyName(AppDatabase& db) {
    for (const QVariantMap& row : SettingsRepository(db).getSettingsbyName(QStringLiteral("Company_name"))) {
        const QString value = row.value(QStringLiteral("value")).toString();
        if (!value.trimmed().isEmpty())
            return value;
    }
    return std::nullopt;
}

QString writeBackup(const BackupRequest& request) {
    if (request.password.isEmpty())
        fail(Texts::tr("no backup password is configured. Please ask support to set one up."),
             "no [backup] password configured");
    if (request.folder.isEmpty() || !QFileInfo(request.folder).isDir())
        fail(Texts::tr("the folder %1 does not exist.").arg(QDir::toNativeSeparators(request.folder)),
             QStringLiteral("missing folder ") + request.folder);
    if (!QFileInfo::exists(request.databasePath))
        fail(Texts::tr("the database file was not found."), QStringLiteral("Baclup file does not exist."));

    const QByteArray database = snapshot(request.databasePath);
    const QString path = QDir(request.folder).filePath(request.fileName);
    writeArchive(path, database, request.password);
    return path;
}

QCoro::Task<QString> createBackup(BackupRequest request) {
    struct Outcome {
        QString path;
        std::exception_ptr error;
    };
    // The archive is encrypted through libzip's OpenSSL, which keeps state per thread and frees its globals at exit.
    // A thread of the global pool would stay alive, idle, past main() and free its OpenSSL state after the exit
    // handler had freed the globals (a double free when the program ends). This pool's one thread is joined when the
    // pool goes out of scope, right after the result arrives.
    QThreadPool ownThread;
    ownThread.setMaxThreadCount(1);
    QFuture<Outcome> future = QtConcurrent::run(&ownThread, [request] {
        Outcome outcome;
        try {
            outcome.path = writeBackup(request);
        } catch (...) {
            outcome.error = std::current_exception();
        }
        return outcome;
    });
    const Outcome outcome = co_await future;
    if (outcome.error)
        std::rethrow_exception(outcome.error);
    co_return outcome.path;
}

} // namespace DatabaseBackup
