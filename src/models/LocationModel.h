/*
 * Declares the store-location record with its row and JSON conversions: locatCode and locatName
 * are read as plain text, and the other four as optional text that may be absent.
 */
#pragma once

#include "models/Row.h"

#include <QString>
#include <QVariantMap>
#include <nlohmann/json.hpp>
#include <optional>

// One store location (rows of Locations).
struct LocationModel {
    QString locatCode;
    QString locatName;
    std::optional<QString> locatDesc;
    std::optional<QString> companyaddress1;
    std::optional<QString> companyaddress2;
    std::optional<QString> companyphone;

    static LocationModel fromMap(const QVariantMap& row);
    // locatCode, locatName, locatDesc, companyaddress1, companyaddress2, companyphone.
    Row toMap() const;
    static LocationModel fromJson(const nlohmann::ordered_json& json);
    nlohmann::ordered_json toJson() const;
};
