/*
 * Maps one upload log row to and from OpenCloseLogModel through the shared row readers: texts read
 * null as "" or nullopt, and the status is read as an integer.
 */
#include "models/OpenCloseLogModel.h"

#include "models/MapValue.h"

using namespace mapvalue;

OpenCloseLogModel OpenCloseLogModel::fromMap(const QVariantMap& row) {
    OpenCloseLogModel m;
    m.log_date = rowText(row, QStringLiteral("log_date"));
    m.username = rowText(row, QStringLiteral("username"));
    m.logdata = rowText(row, QStringLiteral("logdata"));
    // rowInt accepts text too: "1" gives 1, while null or unreadable text gives 0.
    m.isSent = static_cast<int>(rowInt(row, QStringLiteral("isSent")));
    m.sentAt = rowOptText(row, QStringLiteral("sentAt"));
    m.errorMessage = rowOptText(row, QStringLiteral("errorMessage"));
    m.errorAt = rowOptText(row, QStringLiteral("errorAt"));
    // A rowid key that is present but null still sets rowid, to 0.
    if (row.contains(QStringLiteral("rowid")))
        m.rowid = rowInt(row, QStringLiteral("rowid"));
    return m;
}

Row OpenCloseLogModel::toMap() const {
    return {
        {QStringLiteral("log_date"), textValue(log_date)}, {QStringLiteral("username"), textValue(username)},
        {QStringLiteral("logdata"), textValue(logdata)},   {QStringLiteral("isSent"), isSent},
        {QStringLiteral("sentAt"), toVariant(sentAt)},     {QStringLiteral("errorMessage"), toVariant(errorMessage)},
        {QStringLiteral("errorAt"), toVariant(errorAt)},
    };
}
