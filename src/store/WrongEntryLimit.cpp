/*
 * Counts one secret's wrong entries in a row and turns the count into a wait, both kept in
 * Preferences under wrongEntries/<name>/count and waitUntil. recordWrong raises the count, stores
 * the end of the new wait as an ISO UTC time and syncs; remainingWait compares that end with
 * now(); recordRight removes both keys. waitAfter is the pure schedule the others share.
 */
#include "store/WrongEntryLimit.h"

#include "common/Log.h"
#include "store/Preferences.h"

#include <algorithm>

WrongEntryLimit::WrongEntryLimit(Preferences& preferences, QString name, QString what, Clock clock)
    : preferences_(preferences), name_(std::move(name)), what_(std::move(what)), clock_(std::move(clock)) {}

QString WrongEntryLimit::key(const char* part) const {
    return QLatin1String(preferenceGroup) + QLatin1Char('/') + name_ + QLatin1Char('/') + QLatin1String(part);
}

QDateTime WrongEntryLimit::now() const {
    // An empty Clock falls back to the current UTC time.
    return clock_ ? clock_() : QDateTime::currentDateTimeUtc();
}

int WrongEntryLimit::wrongInARow() const {
    // A missing key reads as 0, and so does a negative stored count.
    return std::max(0, preferences_.getInt(key("count")).value_or(0));
}

std::chrono::seconds WrongEntryLimit::waitAfter(int wrongInARow) {
    if (wrongInARow < freeTries)
        return std::chrono::seconds::zero();
    std::chrono::seconds wait = firstWait;
    // With freeTries 5: counts 0 to 4 give 0; 5 gives 30 s, 6 gives 60, 9 gives 480; at 10 it
    // doubles to 960 and is cut to 900. The stop at longestWait also keeps huge counts from
    // doubling on.
    for (int n = freeTries; n < wrongInARow && wait < longestWait; ++n)
        wait *= 2;
    return std::min(wait, longestWait);
}

std::chrono::seconds WrongEntryLimit::remainingWait() const {
    const std::optional<QString> until = preferences_.getString(key("waitUntil"));
    if (!until)
        return std::chrono::seconds::zero();
    const QDateTime end = QDateTime::fromString(*until, Qt::ISODate);
    if (!end.isValid())
        return waitAfter(wrongInARow()); // unreadable: the wait starts again rather than vanish
    const qint64 left = now().secsTo(end);
    if (left <= 0)
        return std::chrono::seconds::zero();
    // A clock set back can leave an end far ahead; the cap keeps the wait at 15 minutes at most.
    return std::min(std::chrono::seconds(left), longestWait);
}

std::chrono::seconds WrongEntryLimit::recordWrong() {
    const int count = wrongInARow() + 1;
    preferences_.setInt(key("count"), count);
    const std::chrono::seconds wait = waitAfter(count);
    if (wait > std::chrono::seconds::zero()) {
        preferences_.setString(key("waitUntil"), now().addSecs(wait.count()).toString(Qt::ISODate));
        // Only the wrong entry that reaches freeTries logs, so a streak writes one line.
        if (count == freeTries)
            diagnostic(QStringLiteral("%1: %2 wrong entries in a row; each further try waits, %3 now and longer after "
                                      "every wrong one")
                           .arg(what_)
                           .arg(count)
                           .arg(waitText(wait)));
    }
    preferences_.sync();
    return wait;
}

void WrongEntryLimit::recordRight() {
    // Nothing stored means no streak: the removal and the sync are skipped.
    if (!preferences_.contains(key("count")) && !preferences_.contains(key("waitUntil")))
        return;
    preferences_.remove(key("count"));
    preferences_.remove(key("waitUntil"));
    preferences_.sync();
}

QString WrongEntryLimit::waitText(std::chrono::seconds wait) {
    const qint64 total = std::max<qint64>(0, wait.count());
    // A negative wait shows as "0:00"; 90 s gives "1:30", 5 s gives "0:05".
    return QStringLiteral("%1:%2").arg(total / 60).arg(total % 60, 2, 10, QLatin1Char('0'));
}
