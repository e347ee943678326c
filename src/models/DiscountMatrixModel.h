#pragma once

#include "models/Row.h"

#include <QString>
#include <QVariantMap>
#include <nlohmann/json.hpp>

// One quantity-break discount tier of a product (rows of DiscountMatrix).
struct DiscountMatrixModel {
    QString p_code;
    QString discountCategory;
    double quantityBreak = 0;
    double discountRate = 0;

    static DiscountMatrixModel fromMap(const QVariantMap& row);
    // p_code, discountCategory, quantityBreak, discountRate.
    Row toMap() const;
    // One element of a product's discountMatrix list; productCode is the enclosing product's code.
    // quantitybreak must be a JSON text (MappingError otherwise).
    static DiscountMatrixModel fromJson(const nlohmann::ordered_json& json, const QString& productCode);
};
