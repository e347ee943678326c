#pragma once

#include "models/OpenCloseLogModel.h"
#include "store/BaseRepository.h"

#include <QDateTime>

// Till-session logs (OpenCloselog).
class OpenCloseLogRepository : public BaseRepository {
public:
    explicit OpenCloseLogRepository(AppDatabase& db);

    qint64 addLog(const OpenCloseLogModel& log);
    // Logs with isSent 0, each carrying its rowid.
    QList<OpenCloseLogModel> getUnsentLogs();
    // How many logs wait for upload (isSent 0).
    int countUnsentLogs();
    // The row whose log_date is logTime as "yyyy-MM-dd HH:mm:ss": isSent 1, sentAt now (same form), error cleared.
    int markLogAsSent(const QDateTime& logTime);
    // The same row: isSent -1, the message, errorAt now in ISO-8601.
    int markLogAsFailed(const QDateTime& logTime, const QString& message);
    // The same marks for the row with this rowid (getUnsentLogs gives it): logs closed in the same second, or a
    // document whose date does not match its row, are still marked exactly once.
    int markLogAsSentById(qint64 rowid);
    int markLogAsFailedById(qint64 rowid, const QString& message);
};
