/*
 * Maps one till action row to and from OpenCloseModel: the id falls back to 0 when null, and the
 * amount when null or unreadable.
 */
#include "models/OpenCloseModel.h"

#include "models/MapValue.h"

using namespace mapvalue;

OpenCloseModel OpenCloseModel::fromMap(const QVariantMap& row) {
    OpenCloseModel m;
    m.id = rowInt(row, QStringLiteral("id"));
    m.dates_1 = rowText(row, QStringLiteral("dates_1"));
    m.username = rowText(row, QStringLiteral("username"));
    m.action_1 = rowText(row, QStringLiteral("action_1"));
    // parseNumber is lenient: the text "12.50" gives 12.5, and a null or unreadable amount gives
    // 0.
    m.amount = parseNumber(row.value(QStringLiteral("amount")));
    return m;
}

Row OpenCloseModel::toMap() const {
    return {
        {QStringLiteral("id"), id},
        {QStringLiteral("dates_1"), textValue(dates_1)},
        {QStringLiteral("username"), textValue(username)},
        {QStringLiteral("action_1"), textValue(action_1)},
        {QStringLiteral("amount"), amount},
    };
}
