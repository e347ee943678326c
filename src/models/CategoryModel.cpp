/*
 * Converts a product category between a database row, the map written back to that row, and a JSON
 * object from the server. Each direction copies the four texts field by field with the mapvalue
 * helpers and checks nothing beyond what those helpers enforce.
 */
#include "models/CategoryModel.h"

#include "models/MapValue.h"

using namespace mapvalue;

CategoryModel CategoryModel::fromMap(const QVariantMap& row) {
    CategoryModel m;
    m.Category_name = rowText(row, QStringLiteral("Category_name"));
    m.Category_code = rowText(row, QStringLiteral("Category_code"));
    m.Category_color = rowText(row, QStringLiteral("Category_color"));
    m.Category_TEXT_color = rowText(row, QStringLiteral("Category_TEXT_color"));
    return m;
}

Row CategoryModel::toMap() const {
    return {
        {QStringLiteral("Category_code"), textValue(Category_code)},
        {QStringLiteral("Category_name"), textValue(Category_name)},
        {QStringLiteral("Category_color"), textValue(Category_color)},
        {QStringLiteral("Category_text_color"), textValue(Category_TEXT_color)},
    };
}

// The JSON names differ from the columns: categorybgColorCode fills Category_color and
// categorytextColorCode fills Category_TEXT_color.
CategoryModel CategoryModel::fromJson(const nlohmann::ordered_json& json) {
    CategoryModel m;
    m.Category_code = jsonRequiredText(json, "categoryCode");
    m.Category_name = jsonRequiredText(json, "categoryName");
    m.Category_color = jsonRequiredText(json, "categorybgColorCode");
    m.Category_TEXT_color = jsonRequiredText(json, "categorytextColorCode");
    return m;
}
