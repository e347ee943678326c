/*
 * Converts a store location between a database row and the server's JSON, each direction going
 * through the shared mapvalue rules. Reading turns a null or absent value into "" for the code and
 * name, and into nullopt for the other four texts. So a location read from JSON and then written
 * by toMap stores those four as SQL NULL. A value of the wrong kind, such as a JSON object or a
 * bool in a row, raises MappingError naming its key.
 */
#include "models/LocationModel.h"

#include "models/MapValue.h"

using namespace mapvalue;

LocationModel LocationModel::fromMap(const QVariantMap& row) {
    LocationModel m;
    m.locatCode = rowText(row, QStringLiteral("locatCode"));
    m.locatName = rowText(row, QStringLiteral("locatName"));
    m.locatDesc = rowOptText(row, QStringLiteral("locatDesc"));
    m.companyaddress1 = rowOptText(row, QStringLiteral("companyaddress1"));
    m.companyaddress2 = rowOptText(row, QStringLiteral("companyaddress2"));
    m.companyphone = rowOptText(row, QStringLiteral("companyphone"));
    return m;
}

Row LocationModel::toMap() const {
    return {
        {QStringLiteral("locatCode"), textValue(locatCode)},
        {QStringLiteral("locatName"), textValue(locatName)},
        {QStringLiteral("locatDesc"), toVariant(locatDesc)},
        {QStringLiteral("companyaddress1"), toVariant(companyaddress1)},
        {QStringLiteral("companyaddress2"), toVariant(companyaddress2)},
        {QStringLiteral("companyphone"), toVariant(companyphone)},
    };
}

// Numbers and booleans in the JSON are kept as their written text, e.g. a locatCode of 12 becomes
// "12".
LocationModel LocationModel::fromJson(const nlohmann::ordered_json& json) {
    LocationModel m;
    m.locatCode = jsonText(json, "locatCode");
    m.locatName = jsonText(json, "locatName");
    m.locatDesc = jsonOptText(json, "locatDesc");
    m.companyaddress1 = jsonOptText(json, "companyaddress1");
    m.companyaddress2 = jsonOptText(json, "companyaddress2");
    m.companyphone = jsonOptText(json, "companyphone");
    return m;
}

nlohmann::ordered_json LocationModel::toJson() const {
    nlohmann::ordered_json j;
    j["locatCode"] = mapvalue::toJson(locatCode);
    j["locatName"] = mapvalue::toJson(locatName);
    j["locatDesc"] = mapvalue::toJson(locatDesc);
    j["companyaddress1"] = mapvalue::toJson(companyaddress1);
    j["companyaddress2"] = mapvalue::toJson(companyaddress2);
    j["companyphone"] = mapvalue::toJson(companyphone);
    return j;
}
