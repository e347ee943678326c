/*
 * Converts a stored invoice between a table row and the row map written back. The id is optional:
 * fromMap leaves it empty for a null or absent column, and toMap then writes a null id. The three
 * amounts are read as required numbers, while the sent and error details stay optional texts.
 */
#include "models/InvoiceModel.h"

#include "models/MapValue.h"

using namespace mapvalue;

InvoiceModel InvoiceModel::fromMap(const QVariantMap& row) {
    InvoiceModel inv;
    // row.value gives an invalid QVariant when the key is missing and a null one for a NULL
    // column. Both checks are therefore needed before the id is read with rowInt.
    const auto id = row.value(QStringLiteral("id"));
    if (id.isValid() && !id.isNull())
        inv.id = rowInt(row, QStringLiteral("id"));
    inv.transactionNumber = rowText(row, QStringLiteral("transactionNumber"));
    inv.transactionDateTime = rowText(row, QStringLiteral("transactionDateTime"));
    inv.invoiceData = rowText(row, QStringLiteral("invoiceData"));
    inv.type = rowText(row, QStringLiteral("type"));
    // The tendered and invoice amounts use the required-number reader, unlike the optional texts
    // further down.
    inv.cashTendered = rowRequiredNumber(row, QStringLiteral("cashTendered"));
    inv.cardTendered = rowRequiredNumber(row, QStringLiteral("cardTendered"));
    inv.invoiceAmount = rowRequiredNumber(row, QStringLiteral("invoiceAmount"));
    inv.isSent = static_cast<int>(rowInt(row, QStringLiteral("isSent")));
    inv.sentAt = rowOptText(row, QStringLiteral("sentAt"));
    inv.errorMessage = rowOptText(row, QStringLiteral("errorMessage"));
    inv.errorAt = rowOptText(row, QStringLiteral("errorAt"));
    inv.username = rowText(row, QStringLiteral("username"));
    // isRefund and isSent are kept as the stored integers, not reduced to booleans.
    inv.isRefund = static_cast<int>(rowInt(row, QStringLiteral("isRefund")));
    return inv;
}

Row InvoiceModel::toMap() const {
    return {
        {QStringLiteral("id"), id ? QVariant(*id) : QVariant()},
        {QStringLiteral("invoiceData"), textValue(invoiceData)},
        {QStringLiteral("transactionNumber"), textValue(transactionNumber)},
        {QStringLiteral("transactionDateTime"), textValue(transactionDateTime)},
        {QStringLiteral("type"), textValue(type)},
        {QStringLiteral("cashTendered"), cashTendered},
        {QStringLiteral("cardTendered"), cardTendered},
        {QStringLiteral("invoiceAmount"), invoiceAmount},
        {QStringLiteral("isSent"), isSent},
        {QStringLiteral("sentAt"), toVariant(sentAt)},
        {QStringLiteral("errorMessage"), toVariant(errorMessage)},
        {QStringLiteral("errorAt"), toVariant(errorAt)},
        {QStringLiteral("username"), textValue(username)},
        {QStringLiteral("isRefund"), isRefund},
    };
}
