#pragma once

#include "models/Row.h"

#include <QList>
#include <QString>
#include <QVariantMap>
#include <nlohmann/json.hpp>

// One sales category (rows of SalesCategories).
struct SalesCategoryModel {
    QString sid;
    QString salescatName;

    static SalesCategoryModel fromMap(const QVariantMap& row);
    // sid, salescatName.
    Row toMap() const;
    // The catalogue's salescategory list: every entry of its first object, key = sid, value = salescatName.
    // An empty or missing list gives no categories.
    static QList<SalesCategoryModel> fromJsonList(const nlohmann::ordered_json& salescategory);
};
