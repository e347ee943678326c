/*
 * Maps a user between a database row and the server's JSON; the blocked flag is kept as text in
 * both directions.
 */
#include "models/UserModel.h"

#include "models/MapValue.h"

using namespace mapvalue;

UserModel UserModel::fromMap(const QVariantMap& row) {
    UserModel u;
    u.username = rowText(row, QStringLiteral("username"));
    u.blocked = rowText(row, QStringLiteral("blocked"));
    u.realname = rowOptText(row, QStringLiteral("realname"));
    u.pin = rowOptText(row, QStringLiteral("pin"));
    return u;
}

Row UserModel::toMap() const {
    return {
        {QStringLiteral("username"), textValue(username)},
        {QStringLiteral("blocked"), textValue(blocked)},
        {QStringLiteral("realname"), toVariant(realname)},
        {QStringLiteral("pin"), toVariant(pin)},
    };
}

UserModel UserModel::fromJson(const nlohmann::ordered_json& json) {
    UserModel u;
    u.username = jsonText(json, "username");
    // The JSON key is capitalised, unlike the row column. An absent key gives the text "null", a
    // JSON null also gives "null", and true becomes "true".
    const auto* blocked = find(json, "Blocked");
    u.blocked = blocked ? jsonToText(*blocked) : QStringLiteral("null");
    u.realname = jsonOptText(json, "realname");
    u.pin = jsonOptText(json, "pin");
    return u;
}
