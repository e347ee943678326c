/*
 * Converts a customer's contact person between a table row, the row map written back, and JSON.
 * Name and customer code are plain texts. Position, phone, fax and email are held as std::optional
 * in all four conversions rather than folded into text. The JSON form uses the same key names as
 * the row, unlike the category and customer models, whose JSON names differ from their columns.
 */
#include "models/CustomerContactModel.h"

#include "models/MapValue.h"

using namespace mapvalue;

CustomerContactModel CustomerContactModel::fromMap(const QVariantMap& row) {
    CustomerContactModel c;
    c.contactName = rowText(row, QStringLiteral("contactName"));
    c.customerCode = rowText(row, QStringLiteral("customerCode"));
    c.contactPosition = rowOptText(row, QStringLiteral("contactPosition"));
    c.contactPhone = rowOptText(row, QStringLiteral("contactPhone"));
    c.contactFax = rowOptText(row, QStringLiteral("contactFax"));
    c.contactEmail = rowOptText(row, QStringLiteral("contactEmail"));
    return c;
}

// The optional fields go through toVariant, while the two required texts go through textValue.
Row CustomerContactModel::toMap() const {
    return {
        {QStringLiteral("customerCode"), textValue(customerCode)},
        {QStringLiteral("contactName"), textValue(contactName)},
        {QStringLiteral("contactPosition"), toVariant(contactPosition)},
        {QStringLiteral("contactPhone"), toVariant(contactPhone)},
        {QStringLiteral("contactFax"), toVariant(contactFax)},
        {QStringLiteral("contactEmail"), toVariant(contactEmail)},
    };
}

// toJson writes exactly the six keys read here, so no renaming is needed between the two JSON
// directions.
CustomerContactModel CustomerContactModel::fromJson(const nlohmann::ordered_json& json) {
    CustomerContactModel c;
    c.contactName = jsonText(json, "contactName");
    c.customerCode = jsonText(json, "customerCode");
    c.contactPosition = jsonOptText(json, "contactPosition");
    c.contactPhone = jsonOptText(json, "contactPhone");
    c.contactFax = jsonOptText(json, "contactFax");
    c.contactEmail = jsonOptText(json, "contactEmail");
    return c;
}

nlohmann::ordered_json CustomerContactModel::toJson() const {
    nlohmann::ordered_json j;
    j["customerCode"] = mapvalue::toJson(customerCode);
    j["contactName"] = mapvalue::toJson(contactName);
    j["contactPosition"] = mapvalue::toJson(contactPosition);
    j["contactPhone"] = mapvalue::toJson(contactPhone);
    j["contactFax"] = mapvalue::toJson(contactFax);
    j["contactEmail"] = mapvalue::toJson(contactEmail);
    return j;
}
