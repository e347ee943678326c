#include "store/OpenCloseLogRepository.h"

#include "models/MapValue.h"

namespace {
const QString kLogTimeFormat = QStringLiteral("yyyy-MM-dd HH:mm:ss");
}

OpenCloseLogRepository::OpenCloseLogRepository() : BaseRepository(QStringLiteral("OpenCloseLog")) {}

qint64 OpenCloseLogRepository::addLog(const OpenCloseLogModel& log) {
    return insert(log.toMap());
}

QList<OpenCloseLogModel> OpenCloseLogRepository::getUnsentLogs() {
    QList<OpenCloseLogModel> out;
    for (const auto& row : rawQuery(QStringLiteral("SELECT rowid AS rowid, * FROM OpenCloselog WHERE isSent = 0")))
        out.append(OpenCloseLogModel::fromMap(row));
    return out;
}

int OpenCloseLogRepository::markLogAsSent(const QDateTime& logTime) {
    // sentAt records when the back office accepted the log (the row is found by its own log time).
    return update({{QStringLiteral("isSent"), 1},
                   {QStringLiteral("sentAt"), QDateTime::currentDateTime().toString(kLogTimeFormat)},
                   {QStringLiteral("errorMessage"), QVariant()},
                   {QStringLiteral("errorAt"), QVariant()}},
                  QStringLiteral("log_date = ?"), {logTime.toString(kLogTimeFormat)});
}

int OpenCloseLogRepository::markLogAsFailed(const QDateTime& logTime, const QString& message) {
    return update({{QStringLiteral("isSent"), -1},
                   {QStringLiteral("errorMessage"), message},
                   {QStringLiteral("errorAt"), mapvalue::isoText(QDateTime::currentDateTime())}},
                  QStringLiteral("log_date = ?"), {logTime.toString(kLogTimeFormat)});
}

int OpenCloseLogRepository::markLogAsSentById(qint64 rowid) {
    return update({{QStringLiteral("isSent"), 1},
                   {QStringLiteral("sentAt"), QDateTime::currentDateTime().toString(kLogTimeFormat)},
                   {QStringLiteral("errorMessage"), QVariant()},
                   {QStringLiteral("errorAt"), QVariant()}},
                  QStringLiteral("rowid = ?"), {rowid});
}

int OpenCloseLogRepository::markLogAsFailedById(qint64 rowid, const QString& message) {
    return update({{QStringLiteral("isSent"), -1},
                   {QStringLiteral("errorMessage"), message},
                   {QStringLiteral("errorAt"), mapvalue::isoText(QDateTime::currentDateTime())}},
                  QStringLiteral("rowid = ?"), {rowid});
}
