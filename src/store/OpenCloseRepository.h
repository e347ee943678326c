#pragma once

#include "models/OpenCloseModel.h"
#include "store/BaseRepository.h"

#include <QDate>

// Till actions (OpenClose).
class OpenCloseRepository : public BaseRepository {
public:
    explicit OpenCloseRepository(AppDatabase& db);

    qint64 addOpenClose(const OpenCloseModel& action);
    // As addOpenClose; a failure is also logged ("Error inserting Closing cash: ...") before DatabaseError is thrown.
    qint64 addClosingBalance(const OpenCloseModel& action);
    QList<OpenCloseModel> getAllOpenClose();
    // The user's latest action of that day (at most one).
    QList<OpenCloseModel> getOpenCloseByDate(const QDate& day, const QString& username);
    int deleteAllOpenClose();
};
