#pragma once

#include "models/Row.h"

#include <QString>
#include <QVariantMap>
#include <optional>

// One till-session log waiting for or past upload (rows of OpenCloselog).
struct OpenCloseLogModel {
    QString log_date; // "yyyy-MM-dd HH:mm:ss"
    QString username;
    QString logdata; // the log document as JSON text
    int isSent = 0;  // 0 waiting, 1 accepted, -1 failed
    std::optional<QString> sentAt;
    std::optional<QString> errorMessage;
    std::optional<QString> errorAt;

    // The row's rowid when it was read with one (getUnsentLogs); the upload marks address the row by it, since two
    // logs may share a log_date. Never written by toMap.
    std::optional<qint64> rowid;

    // Reads one row (key "rowid" is picked up when present).
    static OpenCloseLogModel fromMap(const QVariantMap& row);
    // log_date, username, logdata, isSent, sentAt, errorMessage, errorAt.
    Row toMap() const;
};
