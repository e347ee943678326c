#pragma once

#include "models/Row.h"

#include <QString>
#include <QVariantMap>

// One till action (rows of OpenClose): an opening, a withdrawal or a closing.
struct OpenCloseModel {
    qint64 id = 0;   // not a key: one more than the last row's id
    QString dates_1; // local time, ISO-8601
    QString username;
    QString action_1; // the kind of action
    double amount = 0;

    static OpenCloseModel fromMap(const QVariantMap& row);
    // id, dates_1, username, action_1, amount.
    Row toMap() const;
};
