/*
 * Converts one quantity-break discount tier between a DiscountMatrix row, the row map written
 * back, and an element of a product's discountMatrix JSON list. Both readers send the two numbers
 * through parseNumber. The row reader passes the raw QVariant, which is invalid when the column is
 * missing from the row.
 */
#include "models/DiscountMatrixModel.h"

#include "models/MapValue.h"
#include "models/MappingError.h"

using namespace mapvalue;

DiscountMatrixModel DiscountMatrixModel::fromMap(const QVariantMap& row) {
    DiscountMatrixModel m;
    m.p_code = rowText(row, QStringLiteral("p_code"));
    m.discountCategory = rowText(row, QStringLiteral("discountCategory"));
    m.quantityBreak = parseNumber(row.value(QStringLiteral("quantityBreak")));
    m.discountRate = parseNumber(row.value(QStringLiteral("discountRate")));
    return m;
}

Row DiscountMatrixModel::toMap() const {
    return {
        {QStringLiteral("p_code"), textValue(p_code)},
        {QStringLiteral("discountCategory"), textValue(discountCategory)},
        {QStringLiteral("quantityBreak"), quantityBreak},
        {QStringLiteral("discountRate"), discountRate},
    };
}

// p_code is taken from the caller, not from the element, and the JSON keys are all lowercase
// unlike the columns.
DiscountMatrixModel DiscountMatrixModel::fromJson(const nlohmann::ordered_json& json, const QString& productCode) {
    DiscountMatrixModel m;
    m.p_code = productCode;
    m.discountCategory = jsonText(json, "discountcategory");
    const auto* qb = find(json, "quantitybreak");
    if (!qb || !qb->is_string())
        throw MappingError(QStringLiteral("quantitybreak"), QStringLiteral("expected a text"));
    m.quantityBreak = parseNumber(qb);
    m.discountRate = parseNumber(find(json, "discountrate"));
    return m;
}
