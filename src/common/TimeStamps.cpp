#include "common/TimeStamps.h"

Clock systemClock() {
    return [] { return QDateTime::currentDateTime(); };
}

QString referenceStamp(const QDateTime& t) {
    return t.toString(QStringLiteral("yyyyMMddHHmmss"));
}

QString isoLocalTime(const QDateTime& t) {
    // QDateTime keeps milliseconds only, so the optional microsecond digits never apply.
    return t.toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzz"));
}

QString logTime(const QDateTime& t) {
    return t.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
}
