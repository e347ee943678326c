#pragma once

#include "models/OpenCloseLogModel.h"
#include "store/BaseRepository.h"

#include <QDateTime>

// Till-session logs (OpenCloselog).
class OpenCloseLogRepository : public BaseRepository {
public:
    OpenCloseLogRepository();

    qint64 addLog(const OpenCloseLogModel& log);
    QList<OpenCloseLogModel> getUnsentLogs();
    // The row whose log_date is logTime as "yyyy-MM-dd HH:mm:ss": isSent 1, sentAt that text, error cleared.
    int markLogAsSent(const QDateTime& logTime);
    // The same row: isSent -1, the message, errorAt logTime in ISO-8601.
    int markLogAsFailed(const QDateTime& logTime, const QString& message);
};
