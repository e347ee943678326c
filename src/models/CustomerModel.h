#pragma once

#include "models/Row.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <QVariantMap>
#include <nlohmann/json.hpp>
#include <optional>

// One customer (rows of Customers).
struct CustomerModel {
    QString Cust_name;
    QString Cust_code;
    std::optional<QString> Cust_phone;
    std::optional<QString> Cust_email;
    std::optional<QString> Cust_address;
    int isTaxExempt = 0;
    std::optional<QString> rewardprogramsstatus;
    std::optional<QString> rewardpoints;
    bool isSynced = false; // a stored 1 only; 0, -1 and NULL read as not synced
    std::optional<QDateTime> SyncedAt;

    // The row's rowid when it was read with one (getUnSyncedCustomers); upload marks address the row by it.
    // Never written by toMap.
    std::optional<qint64> rowid;

    // Reads one Customers row (key "rowid" is picked up when present).
    static CustomerModel fromTableMap(const QVariantMap& row);
    // Reads a list of rows.
    static QList<CustomerModel> fromMap(const QList<QVariantMap>& rows);
    // Cust_code, Cust_name, Cust_email, Cust_phone, isTaxExempt, rewardpoints, rewardprogramsstatus, Cust_address,
    // isSynced (1/0), SyncedAt (ISO-8601 or null).
    Row toMap() const;
    // One customer of the directory reply.
    static CustomerModel fromJson(const nlohmann::ordered_json& json);
    // The same keys as toMap, isSynced as a boolean.
    nlohmann::ordered_json toJson() const;
};
