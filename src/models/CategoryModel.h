#pragma once

#include "models/Row.h"

#include <QString>
#include <QVariantMap>
#include <nlohmann/json.hpp>

// One product category (rows of Categories).
struct CategoryModel {
    QString Category_name;
    QString Category_code;
    QString Category_color;
    QString Category_TEXT_color;

    static CategoryModel fromMap(const QVariantMap& row);
    // Category_code, Category_name, Category_color, Category_text_color (same column as Category_TEXT_color).
    Row toMap() const;
    // categoryCode, categoryName, categorybgColorCode, categorytextColorCode: all must be texts.
    static CategoryModel fromJson(const nlohmann::ordered_json& json);
};
