#pragma once

#include <QDateTime>
#include <QString>
#include <functional>

// The till's notion of "now". Documents, till actions and logs take it from an injectable clock so that a
// sale's stamp, its ISO time and its row all come from one moment, and tests get fixed times.
using Clock = std::function<QDateTime()>;
Clock systemClock();

// The reference stamp of sales and refunds: local time as 14 digits, yyyyMMddHHmmss.
QString referenceStamp(const QDateTime& t);
// ISO-8601 local time without zone, with milliseconds: 2025-03-07T09:05:03.412.
QString isoLocalTime(const QDateTime& t);
// "yyyy-MM-dd HH:mm:ss", the form of till logs.
QString logTime(const QDateTime& t);
