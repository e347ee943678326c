/*
 * Maps a customer between a Customers row, the row map written back, the server's customer
 * directory JSON, and a JSON form that uses the table's own column names. fromTableMap is the
 * single row reader, and fromMap applies it to every row of a query result. The directory JSON
 * uses other key names and encodes tax status and sync state differently, so fromJson translates
 * them. toJson keeps the column names, so its keys differ from those fromJson reads.
 */
#include "models/CustomerModel.h"

#include "models/MapValue.h"

using namespace mapvalue;

CustomerModel CustomerModel::fromTableMap(const QVariantMap& row) {
    CustomerModel c;
    c.Cust_name = rowText(row, QStringLiteral("Cust_name"));
    c.Cust_code = rowText(row, QStringLiteral("Cust_code"));
    c.Cust_phone = rowOptText(row, QStringLiteral("Cust_phone"));
    c.Cust_email = rowOptText(row, QStringLiteral("Cust_email"));
    c.Cust_address = rowOptText(row, QStringLiteral("Cust_address"));
    // isTaxExempt keeps the stored integer as it stands. Only fromJson reduces it to 0 or 1.
    c.isTaxExempt = static_cast<int>(rowInt(row, QStringLiteral("isTaxExempt")));
    c.rewardprogramsstatus = rowOptText(row, QStringLiteral("rewardprogramsstatus"));
    c.rewardpoints = rowOptText(row, QStringLiteral("rewardpoints"));
    c.isSynced = rowInt(row, QStringLiteral("isSynced")) == 1;
    // SyncedAt is parsed only when rowOptText yields a text. Otherwise it stays empty.
    if (const auto at = rowOptText(row, QStringLiteral("SyncedAt")))
        c.SyncedAt = parseIsoDateTime(*at);
    // Checked with contains because only a query that selects rowid returns that key. Other reads
    // leave rowid empty.
    if (row.contains(QStringLiteral("rowid")))
        c.rowid = rowInt(row, QStringLiteral("rowid"));
    return c;
}

QList<CustomerModel> CustomerModel::fromMap(const QList<QVariantMap>& rows) {
    QList<CustomerModel> out;
    out.reserve(rows.size());
    for (const auto& row : rows)
        out.append(fromTableMap(row));
    return out;
}

Row CustomerModel::toMap() const {
    return {
        {QStringLiteral("Cust_code"), textValue(Cust_code)},
        {QStringLiteral("Cust_name"), textValue(Cust_name)},
        {QStringLiteral("Cust_email"), toVariant(Cust_email)},
        {QStringLiteral("Cust_phone"), toVariant(Cust_phone)},
        {QStringLiteral("isTaxExempt"), isTaxExempt},
        {QStringLiteral("rewardpoints"), toVariant(rewardpoints)},
        {QStringLiteral("rewardprogramsstatus"), toVariant(rewardprogramsstatus)},
        {QStringLiteral("Cust_address"), toVariant(Cust_address)},
        {QStringLiteral("isSynced"), isSynced ? 1 : 0},
        {QStringLiteral("SyncedAt"), SyncedAt ? QVariant(isoText(*SyncedAt)) : QVariant()},
    };
}

CustomerModel CustomerModel::fromJson(const nlohmann::ordered_json& json) {
    CustomerModel c;
    c.Cust_name = jsonText(json, "customerName");
    c.Cust_code = jsonText(json, "customerCode");
    c.Cust_phone = jsonOptText(json, "customerPhone");
    c.Cust_email = jsonOptText(json, "customerEmail");
    c.Cust_address = jsonOptText(json, "customerAddress");
    // Tax status comes from the taxgroupname text, trimmed and upper-cased. For example, " exempt
    // " gives 1, while "Taxable" or a missing key gives 0.
    const auto* tax = find(json, "taxgroupname");
    c.isTaxExempt = (tax && jsonToText(*tax).trimmed().toUpper() == QLatin1String("EXEMPT")) ? 1 : 0;
    // Directory entries without these fields get "no" and "0" rather than an empty optional.
    c.rewardprogramsstatus = jsonOptText(json, "rewardprogramstatus").value_or(QStringLiteral("no"));
    c.rewardpoints = jsonOptText(json, "rewardpoints").value_or(QStringLiteral("0"));
    const auto* synced = find(json, "isSynced");
    // Only a JSON true counts as synced. A number 1 or the text "true" reads as not synced.
    c.isSynced = synced && synced->is_boolean() && synced->get<bool>();
    if (const auto at = jsonOptText(json, "SyncedAt"))
        c.SyncedAt = parseIsoDateTime(*at);
    return c;
}

nlohmann::ordered_json CustomerModel::toJson() const {
    nlohmann::ordered_json j;
    j["Cust_code"] = mapvalue::toJson(Cust_code);
    j["Cust_name"] = mapvalue::toJson(Cust_name);
    j["Cust_email"] = mapvalue::toJson(Cust_email);
    j["Cust_phone"] = mapvalue::toJson(Cust_phone);
    j["isTaxExempt"] = isTaxExempt;
    j["rewardpoints"] = mapvalue::toJson(rewardpoints);
    j["rewardprogramsstatus"] = mapvalue::toJson(rewardprogramsstatus);
    j["Cust_address"] = mapvalue::toJson(Cust_address);
    j["isSynced"] = isSynced;
    j["SyncedAt"] = SyncedAt ? nlohmann::ordered_json(isoText(*SyncedAt).toStdString()) : nlohmann::ordered_json();
    return j;
}
