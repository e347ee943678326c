#pragma once

#include <QDateTime>
#include <QString>
#include <QVariant>
#include <QVariantMap>
#include <nlohmann/json.hpp>
#include <optional>

// The shared reading rules of the records: how a row value or a server JSON value becomes a field.
namespace mapvalue {

using Json = nlohmann::ordered_json;

// The value turned into text and read as a decimal number; absent, unreadable or not finite ("nan", "inf") gives 0.
double parseNumber(const QVariant& value);
double parseNumber(const Json* value);
// The same with an integer result.
int parseInt(const QVariant& value);
int parseInt(const Json* value);

// The JSON value under key, or nullptr when the key is absent (or obj is not an object).
const Json* find(const Json& obj, const char* key);

// A value turned into text: strings as they are, numbers and booleans in their written form.
QString jsonToText(const Json& value);

// Row reads. Text columns: a string, a number (written as text) or null; anything else is a MappingError.
QString rowText(const QVariantMap& row, const QString& key);                   // null/absent -> ""
std::optional<QString> rowOptText(const QVariantMap& row, const QString& key); // null/absent -> nullopt
// The same rules for a value already taken from its row (key names the field in errors).
QString valueText(const QVariant& value, const QString& key);
std::optional<QString> valueOptText(const QVariant& value, const QString& key);
// A value that must be present as a number (MappingError otherwise).
double rowRequiredNumber(const QVariantMap& row, const QString& key);
// An integer column that should hold a number; null/absent gives 0, unreadable text gives 0.
qint64 rowInt(const QVariantMap& row, const QString& key);

// JSON reads. Required texts must be JSON strings (MappingError otherwise, absent included).
QString jsonRequiredText(const Json& obj, const char* key);
// Optional texts: absent/null -> nullopt, strings as they are, numbers/booleans written as text.
std::optional<QString> jsonOptText(const Json& obj, const char* key);
// Texts that read as "" when absent or null; other values written as text.
QString jsonText(const Json& obj, const char* key);

// An optional text as a row value (null when absent) and as JSON (null when absent).
QVariant toVariant(const std::optional<QString>& text);
Json toJson(const std::optional<QString>& text);
Json toJson(const QString& text);

// Lenient ISO-8601 reading: unreadable or empty text gives nullopt.
std::optional<QDateTime> parseIsoDateTime(const QString& text);
// ISO-8601 local time with milliseconds and no zone ("2024-01-05T09:00:00.000").
QString isoText(const QDateTime& dt);

} // namespace mapvalue
