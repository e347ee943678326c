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

    static OpenCloseLogModel fromMap(const QVariantMap& row);
    // log_date, username, logdata, isSent, sentAt, errorMessage, errorAt.
    Row toMap() const;
};
