/*
 * Maps a sales category to and from a row, and turns the catalogue's key/value category object
 * into a list of categories.
 */
#include "models/SalesCategoryModel.h"

#include "models/MapValue.h"

using namespace mapvalue;

SalesCategoryModel SalesCategoryModel::fromMap(const QVariantMap& row) {
    return {rowText(row, QStringLiteral("sid")), rowText(row, QStringLiteral("salescatName"))};
}

Row SalesCategoryModel::toMap() const {
    return {
        {QStringLiteral("sid"), textValue(sid)},
        {QStringLiteral("salescatName"), textValue(salescatName)},
    };
}

QList<SalesCategoryModel> SalesCategoryModel::fromJsonList(const nlohmann::ordered_json& salescategory) {
    QList<SalesCategoryModel> out;
    // Anything but a non-empty array whose first element is an object gives an empty list;
    // elements after the first are ignored.
    if (!salescategory.is_array() || salescategory.empty() || !salescategory.front().is_object())
        return out;
    // Entries keep their JSON order: [{"3":"Drinks","4":null}] gives ("3","Drinks") and ("4",""),
    // and a number value is kept as its text.
    for (const auto& [key, value] : salescategory.front().items())
        out.append({QString::fromStdString(key), value.is_null() ? QStringLiteral("") : jsonToText(value)});
    return out;
}
