#include "store/OpenCloseRepository.h"

#include "common/Log.h"

#include <QDateTime>

namespace {
QList<OpenCloseModel> toActions(const QList<QVariantMap>& rows) {
    QList<OpenCloseModel> out;
    out.reserve(rows.size());
    for (const auto& row : rows)
        out.append(OpenCloseModel::fromMap(row));
    return out;
}
} // namespace

OpenCloseRepository::OpenCloseRepository(AppDatabase& db) : BaseRepository(db, QStringLiteral("OpenClose")) {}

qint64 OpenCloseRepository::addOpenClose(const OpenCloseModel& action) {
    return insert(action.toMap());
}

qint64 OpenCloseRepository::addClosingBalance(const OpenCloseModel& action) {
    try {
        return insert(action.toMap());
    } catch (const std::exception& e) {
        // Logged and passed on: a closing that was not stored must not open the team summary, whose window would
        // then end at an earlier session's closing.
        diagnostic(QStringLiteral("Error inserting Closing cash: ") + QString::fromUtf8(e.what()));
        throw;
    }
}

QList<OpenCloseModel> OpenCloseRepository::getAllOpenClose() {
    return toActions(query());
}

QList<OpenCloseModel> OpenCloseRepository::getOpenCloseByDate(const QDate& day, const QString& username) {
    // The end bound carries milliseconds so that an action in the day's last second still counts. Actions within
    // the same second are told apart by their full text, then by insertion order.
    const QString start = QDateTime(day, QTime(0, 0, 0)).toString(Qt::ISODate);
    const QString end = QDateTime(day, QTime(23, 59, 59, 999)).toString(Qt::ISODateWithMs);
    return toActions(query(QStringLiteral(" username=? and dates_1 BETWEEN ? AND ? "), {username, start, end},
                           QStringLiteral("datetime(dates_1) desc, dates_1 desc, rowid desc LIMIT 1")));
}

int OpenCloseRepository::deleteAllOpenClose() {
    return deleteAll();
}
