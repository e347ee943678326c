#include "models/ProductModel.h"

#include "models/MapValue.h"

using namespace mapvalue;

ProductModel ProductModel::fromMap(const QVariantMap& row) {
    ProductModel p;
    p.p_code = rowText(row, QStringLiteral("p_code"));
    p.p_barcode = rowText(row, QStringLiteral("p_barcode"));
    p.p_name = rowText(row, QStringLiteral("p_name"));
    p.p_desc = rowOptText(row, QStringLiteral("p_desc"));
    p.p_price = parseNumber(row.value(QStringLiteral("p_price")));
    p.p_Category = rowText(row, QStringLiteral("p_Category"));
    p.p_Quantity = parseNumber(row.value(QStringLiteral("p_Quantity")));
    p.p_Taxamount = parseNumber(row.value(QStringLiteral("p_Taxamount")));
    p.p_Locationcode = rowText(row, QStringLiteral("p_Locationcode"));
    p.p_Discount = parseNumber(row.value(QStringLiteral("p_Discount")));
    p.p_quantity_breakup = parseNumber(row.value(QStringLiteral("p_quantity_breakup")));
    p.p_category_color = rowText(row, QStringLiteral("p_category_color"));
    p.p_category_TEXT_color = rowText(row, QStringLiteral("p_category_TEXT_color"));
    p.p_serialnumberscount = parseInt(row.value(QStringLiteral("p_serialnumberscount")));
    p.p_controlled = parseInt(row.value(QStringLiteral("p_controlled")));
    p.p_serialised = parseInt(row.value(QStringLiteral("p_serialised")));
    p.p_salescategoryName = rowText(row, QStringLiteral("p_salescategoryName"));
    p.p_salesoptionName = rowText(row, QStringLiteral("p_salesoptionName"));
    const auto updated = row.constFind(QStringLiteral("lastupdated"));
    std::optional<QDateTime> when;
    if (updated != row.constEnd() && updated->typeId() == QMetaType::QString)
        when = parseIsoDateTime(updated->toString());
    p.lastUpdated = when.value_or(QDateTime(QDate(1970, 1, 1), QTime(0, 0)));
    return p;
}

Row ProductModel::toMap() const {
    return {
        {QStringLiteral("p_code"), textValue(p_code)},
        {QStringLiteral("p_barcode"), textValue(p_barcode)},
        {QStringLiteral("p_name"), textValue(p_name)},
        {QStringLiteral("p_desc"), toVariant(p_desc)},
        {QStringLiteral("p_price"), p_price},
        {QStringLiteral("p_Category"), textValue(p_Category)},
        {QStringLiteral("p_Quantity"), p_Quantity},
        {QStringLiteral("p_Taxamount"), p_Taxamount},
        {QStringLiteral("p_Locationcode"), textValue(p_Locationcode)},
        {QStringLiteral("p_Discount"), p_Discount},
        {QStringLiteral("p_quantity_breakup"), p_quantity_breakup},
        {QStringLiteral("p_category_color"), textValue(p_category_color)},
        {QStringLiteral("p_category_text_color"), textValue(p_category_TEXT_color)},
        {QStringLiteral("p_serialnumberscount"), p_serialnumberscount},
        {QStringLiteral("p_controlled"), p_controlled},
        {QStringLiteral("p_serialised"), p_serialised},
        {QStringLiteral("p_salescategoryName"), textValue(p_salescategoryName)},
        {QStringLiteral("p_salesoptionName"), textValue(p_salesoptionName)},
    };
}

// The server sends an absent sales category/option as nothing; the till keeps the text "null" for it.
static QString textOrNullWord(const nlohmann::ordered_json& json, const char* key) {
    const auto* v = find(json, key);
    if (!v || v->is_null())
        return QStringLiteral("null");
    return jsonToText(*v);
}

ProductModel ProductModel::fromJson(const nlohmann::ordered_json& json) {
    ProductModel p;
    p.p_code = jsonRequiredText(json, "productCode");
    p.p_barcode = jsonRequiredText(json, "productBarcode");
    p.p_name = jsonRequiredText(json, "prodcutName");
    p.p_desc = jsonOptText(json, "productDescription");
    p.p_price = parseNumber(find(json, "productPrice"));
    p.p_Category = jsonRequiredText(json, "productCategory");
    p.p_Quantity = parseNumber(find(json, "productQuantity"));
    p.p_Taxamount = parseNumber(find(json, "productTaxRate"));
    p.p_Locationcode = jsonRequiredText(json, "productLocationCode");
    p.p_Discount = parseNumber(find(json, "productDiscountPercent"));
    p.p_quantity_breakup = parseNumber(find(json, "productQuantityBreakup"));
    p.p_category_color = jsonRequiredText(json, "productCategorybgColorCode");
    p.p_category_TEXT_color = jsonRequiredText(json, "productCategorytextColorCode");
    p.p_serialnumberscount = parseInt(find(json, "serialnumberscount"));
    p.p_controlled = parseInt(find(json, "controlled"));
    p.p_serialised = parseInt(find(json, "serialised"));
    p.p_salescategoryName = textOrNullWord(json, "salescategoryName");
    p.p_salesoptionName = textOrNullWord(json, "salesoptionName");
    p.lastUpdated = QDateTime::currentDateTime();
    return p;
}

static double additionalTotal(const std::optional<QList<ProductModel>>& items) {
    double sum = 0;
    if (items)
        for (const auto& item : *items)
            sum += item.calculatedPrice();
    return sum;
}

double ProductModel::calculatedPrice() const {
    return (p_price + p_Taxamount * p_price / 100) * p_Quantity + additionalTotal(additionalItems);
}

double ProductModel::calculatedDiscountedPrice() const {
    return (discountedPrice + p_Taxamount * discountedPrice / 100) * p_Quantity + additionalTotal(additionalItems);
}
