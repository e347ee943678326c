/*
 * Implements the reading rules that turn database row values (QVariant) and server JSON values
 * into record fields, and the writers that turn fields back into row values and JSON. parseNumber
 * and parseInt never fail: absent, null, unreadable or non-finite input becomes 0. Texts are
 * stricter: null or absent gives "" or nullopt, strings and numbers pass, and any other kind
 * raises MappingError with the key in its message. The required readers are narrower still:
 * rowRequiredNumber accepts only numeric types and jsonRequiredText only JSON strings.
 */
#include "models/MapValue.h"

#include "models/MappingError.h"
#include "models/Row.h"

#include <cmath>

namespace mapvalue {

namespace {

// Only these integer and floating types count as numbers; a bool, date or byte array is neither a
// number nor a text to the readers below.
bool isNumeric(const QVariant& v) {
    switch (v.typeId()) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Double:
    case QMetaType::Float:
    case QMetaType::Long:
    case QMetaType::ULong:
    case QMetaType::Short:
    case QMetaType::UShort:
        return true;
    default:
        return false;
    }
}

bool isEmptyValue(const QVariant& v) {
    return !v.isValid() || v.isNull();
}

// "nan", "inf" and overflowing texts read as numbers but are no amount, quantity or rate: they count as unreadable.
double finiteOrZero(double d) {
    return std::isfinite(d) ? d : 0.0;
}

// Surrounding spaces are ignored: " 12.5 " gives 12.5, while "12,5" or "abc" gives 0.
double textToNumber(const QString& text) {
    bool ok = false;
    const double d = text.trimmed().toDouble(&ok);
    return ok ? finiteOrZero(d) : 0.0;
}

// Whole numbers only: "42" gives 42, "4.0" gives 0.
qint64 textToInt(const QString& text) {
    bool ok = false;
    const qint64 i = text.trimmed().toLongLong(&ok);
    return ok ? i : 0;
}

} // namespace

double parseNumber(const QVariant& value) {
    if (isEmptyValue(value))
        return 0;
    if (isNumeric(value))
        return finiteOrZero(value.toDouble());
    if (value.typeId() == QMetaType::QString)
        return textToNumber(value.toString());
    return 0;
}

// JSON booleans, arrays, objects and null all give 0.
double parseNumber(const Json* value) {
    if (!value)
        return 0;
    if (value->is_number())
        return finiteOrZero(value->get<double>());
    if (value->is_string())
        return textToNumber(QString::fromStdString(value->get<std::string>()));
    return 0;
}

int parseInt(const QVariant& value) {
    if (isEmptyValue(value))
        return 0;
    if (value.typeId() == QMetaType::Double || value.typeId() == QMetaType::Float)
        return textToInt(QString::number(value.toDouble(), 'g', 17)); // "3" reads, "3.5" does not
    if (isNumeric(value))
        return static_cast<int>(value.toLongLong());
    if (value.typeId() == QMetaType::QString)
        return static_cast<int>(textToInt(value.toString()));
    return 0;
}

int parseInt(const Json* value) {
    if (!value)
        return 0;
    if (value->is_number_integer())
        return static_cast<int>(value->get<qint64>());
    if (value->is_number_float()) {
        const double d = value->get<double>();
        return textToInt(QString::number(d, 'g', 17));
    }
    if (value->is_string())
        return static_cast<int>(textToInt(QString::fromStdString(value->get<std::string>())));
    return 0;
}

// The pointer refers into obj and stays valid only while obj is alive and unchanged.
const Json* find(const Json& obj, const char* key) {
    if (!obj.is_object())
        return nullptr;
    auto it = obj.find(key);
    return it == obj.end() ? nullptr : &*it;
}

// Non-strings use their compact JSON form: true gives "true", 2.5 gives "2.5", and an object gives
// its JSON text.
QString jsonToText(const Json& value) {
    if (value.is_string())
        return QString::fromStdString(value.get<std::string>());
    return QString::fromStdString(value.dump());
}

// A number is written as text (42 gives "42"); the key is used only in the error message.
static QString rowValueText(const QVariant& v, const QString& key) {
    if (v.typeId() == QMetaType::QString)
        return v.toString();
    if (isNumeric(v))
        return v.toString();
    throw MappingError(key, QStringLiteral("expected a text"));
}

QString valueText(const QVariant& value, const QString& key) {
    if (isEmptyValue(value))
        return QStringLiteral("");
    return rowValueText(value, key);
}

std::optional<QString> valueOptText(const QVariant& value, const QString& key) {
    if (isEmptyValue(value))
        return std::nullopt;
    return rowValueText(value, key);
}

// An absent key and a null value both give "" without any type check.
QString rowText(const QVariantMap& row, const QString& key) {
    const auto it = row.constFind(key);
    if (it == row.constEnd() || isEmptyValue(*it))
        return QStringLiteral("");
    return rowValueText(*it, key);
}

std::optional<QString> rowOptText(const QVariantMap& row, const QString& key) {
    const auto it = row.constFind(key);
    if (it == row.constEnd() || isEmptyValue(*it))
        return std::nullopt;
    return rowValueText(*it, key);
}

// Unlike parseNumber, this rejects text even when it reads as a number: "12.5" throws.
double rowRequiredNumber(const QVariantMap& row, const QString& key) {
    const auto it = row.constFind(key);
    if (it == row.constEnd() || isEmptyValue(*it) || !isNumeric(*it))
        throw MappingError(key, QStringLiteral("expected a number"));
    return it->toDouble();
}

// A text value is parsed leniently ("7" gives 7, "x" gives 0); any other type, such as a bool,
// throws.
qint64 rowInt(const QVariantMap& row, const QString& key) {
    const auto it = row.constFind(key);
    if (it == row.constEnd() || isEmptyValue(*it))
        return 0;
    if (isNumeric(*it))
        return it->toLongLong();
    if (it->typeId() == QMetaType::QString)
        return textToInt(it->toString());
    throw MappingError(key, QStringLiteral("expected an integer"));
}

// Stricter than jsonText: a number such as 123 throws instead of becoming "123".
QString jsonRequiredText(const Json& obj, const char* key) {
    const Json* v = find(obj, key);
    if (!v || !v->is_string())
        throw MappingError(QString::fromLatin1(key), QStringLiteral("expected a text"));
    return QString::fromStdString(v->get<std::string>());
}

std::optional<QString> jsonOptText(const Json& obj, const char* key) {
    const Json* v = find(obj, key);
    if (!v || v->is_null())
        return std::nullopt;
    // Only containers are rejected; numbers and booleans go on to jsonToText.
    if (v->is_object() || v->is_array())
        throw MappingError(QString::fromLatin1(key), QStringLiteral("expected a text"));
    return jsonToText(*v);
}

QString jsonText(const Json& obj, const char* key) {
    return jsonOptText(obj, key).value_or(QStringLiteral(""));
}

// A present text goes through textValue, so a null QString inside the optional is still stored as
// "", not as NULL.
QVariant toVariant(const std::optional<QString>& text) {
    if (!text)
        return QVariant();
    return textValue(*text);
}

Json toJson(const std::optional<QString>& text) {
    if (!text)
        return nullptr;
    return text->toStdString();
}

Json toJson(const QString& text) {
    return text.toStdString();
}

std::optional<QDateTime> parseIsoDateTime(const QString& text) {
    const QString t = text.trimmed();
    if (t.isEmpty())
        return std::nullopt;
    // Text with fractional seconds is tried first, then the plain ISO form; if both fail the
    // result is nullopt, never an invalid QDateTime.
    QDateTime dt = QDateTime::fromString(t, Qt::ISODateWithMs);
    if (!dt.isValid())
        dt = QDateTime::fromString(t, Qt::ISODate);
    if (!dt.isValid())
        return std::nullopt;
    return dt;
}

QString isoText(const QDateTime& dt) {
    return dt.toString(Qt::ISODateWithMs);
}

} // namespace mapvalue

QVariant textValue(const QString& text) {
    // A null QString would be bound as SQL NULL; a required text is stored as "" instead.
    return text.isNull() ? QVariant(QStringLiteral("")) : QVariant(text);
}

// Column names match case-insensitively and the first match wins, so "P_CODE" finds a column
// written as "p_code".
QVariant rowValue(const Row& row, const QString& column) {
    for (const auto& [name, value] : row)
        if (name.compare(column, Qt::CaseInsensitive) == 0)
            return value;
    return QVariant();
}

// The message reads "field: problem", e.g. "p_code: expected a text".
MappingError::MappingError(const QString& field, const QString& problem)
    : std::runtime_error(QString(field + QStringLiteral(": ") + problem).toStdString()), field_(field) {}
