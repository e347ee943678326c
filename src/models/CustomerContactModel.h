#pragma once

#include "models/Row.h"

#include <QString>
#include <QVariantMap>
#include <nlohmann/json.hpp>
#include <optional>

// One contact person of a customer (rows of CustomersContacts).
struct CustomerContactModel {
    QString contactName;
    QString customerCode;
    std::optional<QString> contactPosition;
    std::optional<QString> contactPhone;
    std::optional<QString> contactFax;
    std::optional<QString> contactEmail;

    static CustomerContactModel fromMap(const QVariantMap& row);
    // customerCode, contactName, contactPosition, contactPhone, contactFax, contactEmail.
    Row toMap() const;
    static CustomerContactModel fromJson(const nlohmann::ordered_json& json);
    nlohmann::ordered_json toJson() const;
};
