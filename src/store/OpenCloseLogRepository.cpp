/*
 * Open/close log storage on BaseRepository: entries are inserted from OpenCloseLogModel, the
 * waiting ones (isSent 0) are counted and read with their rowids, and each upload outcome is
 * written back by log time or by rowid. sentMark and failedMark build the column sets, so both
 * ways of finding a row write the same values.
 */
#include "store/OpenCloseLogRepository.h"

#include "models/MapValue.h"

namespace {

// The log time is matched as this exact text, and milliseconds are dropped, so every log stored
// within the same second is marked together.
const QString kLogTimeFormat = QStringLiteral("yyyy-MM-dd HH:mm:ss");

// sentAt and errorAt record when the back office answered; the row itself is found by its log time or rowid.
Row sentMark() {
    return {{QStringLiteral("isSent"), 1},
            {QStringLiteral("sentAt"), QDateTime::currentDateTime().toString(kLogTimeFormat)},
            {QStringLiteral("errorMessage"), QVariant()},
            {QStringLiteral("errorAt"), QVariant()}};
}

Row failedMark(const QString& message) {
    return {{QStringLiteral("isSent"), -1},
            {QStringLiteral("errorMessage"), message},
            {QStringLiteral("errorAt"), mapvalue::isoText(QDateTime::currentDateTime())}};
}

} // namespace

OpenCloseLogRepository::OpenCloseLogRepository(AppDatabase& db) : BaseRepository(db, QStringLiteral("OpenCloseLog")) {}

qint64 OpenCloseLogRepository::addLog(const OpenCloseLogModel& log) {
    return insert(log.toMap());
}

int OpenCloseLogRepository::countUnsentLogs() {
    // The table is named OpenCloselog here and OpenCloseLog for the base class; SQLite table names
    // ignore letter case. COUNT(*) always yields one row.
    const auto rows = rawQuery(QStringLiteral("SELECT COUNT(*) AS n FROM OpenCloselog WHERE isSent = 0"));
    return rows.isEmpty() ? 0 : rows.first().value(QStringLiteral("n")).toInt();
}

QList<OpenCloseLogModel> OpenCloseLogRepository::getUnsentLogs() {
    QList<OpenCloseLogModel> out;
    for (const auto& row : rawQuery(QStringLiteral("SELECT rowid AS rowid, * FROM OpenCloselog WHERE isSent = 0")))
        out.append(OpenCloseLogModel::fromMap(row));
    return out;
}

int OpenCloseLogRepository::markLogAsSent(const QDateTime& logTime) {
    return update(sentMark(), QStringLiteral("log_date = ?"), {logTime.toString(kLogTimeFormat)});
}

int OpenCloseLogRepository::markLogAsFailed(const QDateTime& logTime, const QString& message) {
    return update(failedMark(message), QStringLiteral("log_date = ?"), {logTime.toString(kLogTimeFormat)});
}

int OpenCloseLogRepository::markLogAsSentById(qint64 rowid) {
    return update(sentMark(), QStringLiteral("rowid = ?"), {rowid});
}

int OpenCloseLogRepository::markLogAsFailedById(qint64 rowid, const QString& message) {
    return update(failedMark(message), QStringLiteral("rowid = ?"), {rowid});
}
