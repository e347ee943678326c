/*
 * Reads catalogue products from three sources and writes them back as a database row. Row maps and
 * positional result rows share one reader, readProduct, which asks a getter for each column by its
 * Column index. ProductRowReader locates the columns once by name, so each result row is then read
 * by position. Server JSON uses different keys: its texts must be JSON strings, while its numbers
 * never fail. namesSalesOptions decides whether a stored option list names any products.
 */
#include "models/ProductModel.h"

#include "models/MapValue.h"

using namespace mapvalue;

namespace {

// The row columns a product is read from, in field order; "lastupdated" is optional.
enum Column {
    // The enum order must match the names in columnName and is the position used in
    // ProductRowReader's index_; a new column goes at the same position in both.
    c_code,
    c_barcode,
    c_name,
    c_desc,
    c_price,
    c_Category,
    c_Quantity,
    c_Taxamount,
    c_Locationcode,
    c_Discount,
    c_quantity_breakup,
    c_category_color,
    c_category_TEXT_color,
    c_serialnumberscount,
    c_controlled,
    c_serialised,
    c_salescategoryName,
    c_salesoptionName,
    c_lastupdated,
    c_count
};

// c must lie in 0 .. c_count - 1; the array is built once, on the first call.
const QString& columnName(int c) {
    static const QString names[c_count] = {QStringLiteral("p_code"),
                                           QStringLiteral("p_barcode"),
                                           QStringLiteral("p_name"),
                                           QStringLiteral("p_desc"),
                                           QStringLiteral("p_price"),
                                           QStringLiteral("p_Category"),
                                           QStringLiteral("p_Quantity"),
                                           QStringLiteral("p_Taxamount"),
                                           QStringLiteral("p_Locationcode"),
                                           QStringLiteral("p_Discount"),
                                           QStringLiteral("p_quantity_breakup"),
                                           QStringLiteral("p_category_color"),
                                           QStringLiteral("p_category_TEXT_color"),
                                           QStringLiteral("p_serialnumberscount"),
                                           QStringLiteral("p_controlled"),
                                           QStringLiteral("p_serialised"),
                                           QStringLiteral("p_salescategoryName"),
                                           QStringLiteral("p_salesoptionName"),
                                           QStringLiteral("lastupdated")};
    return names[c];
}

// One reading of a product for both a row map and a positional result row; get(column) gives the value.
template <class Get> ProductModel readProduct(Get&& get) {
    // Texts report their column name in any MappingError, so a bad value in p_name throws "p_name:
    // expected a text".
    const auto text = [&](int c) { return valueText(get(c), columnName(c)); };
    ProductModel p;
    p.p_code = text(c_code);
    p.p_barcode = text(c_barcode);
    p.p_name = text(c_name);
    p.p_desc = valueOptText(get(c_desc), columnName(c_desc));
    // Numeric columns use the lenient parsers and never throw: a null price gives 0, and a text
    // price "9.99" gives 9.99.
    p.p_price = parseNumber(get(c_price));
    p.p_Category = text(c_Category);
    p.p_Quantity = parseNumber(get(c_Quantity));
    p.p_Taxamount = parseNumber(get(c_Taxamount));
    p.p_Locationcode = text(c_Locationcode);
    p.p_Discount = parseNumber(get(c_Discount));
    p.p_quantity_breakup = parseNumber(get(c_quantity_breakup));
    p.p_category_color = text(c_category_color);
    p.p_category_TEXT_color = text(c_category_TEXT_color);
    p.p_serialnumberscount = parseInt(get(c_serialnumberscount));
    p.p_controlled = parseInt(get(c_controlled));
    p.p_serialised = parseInt(get(c_serialised));
    p.p_salescategoryName = text(c_salescategoryName);
    p.p_salesoptionName = text(c_salesoptionName);
    // Built once, in local time, as the fallback for a missing or unreadable lastupdated.
    static const QDateTime epoch(QDate(1970, 1, 1), QTime(0, 0));
    const QVariant updated = get(c_lastupdated);
    std::optional<QDateTime> when;
    // Only a text value is parsed; an absent column or a non-text value leaves when empty, which
    // gives the epoch.
    if (updated.typeId() == QMetaType::QString)
        when = parseIsoDateTime(updated.toString());
    p.lastUpdated = when.value_or(epoch);
    return p;
}

} // namespace

// QVariantMap::value gives an invalid QVariant for a missing key, which the readers treat as null;
// the key lookup here is case-sensitive.
ProductModel ProductModel::fromMap(const QVariantMap& row) {
    return readProduct([&](int c) { return row.value(columnName(c)); });
}

// For each of the c_count columns this records the first name that matches case-insensitively, or
// -1. E.g. columns {"P_CODE", "p_name"} give 0 for c_code, 1 for c_name and -1 for the rest.
ProductRowReader::ProductRowReader(const QStringList& columns) {
    for (int c = 0; c < c_count; ++c) {
        int found = -1;
        for (int i = 0; i < columns.size() && found < 0; ++i)
            if (columns[i].compare(columnName(c), Qt::CaseInsensitive) == 0)
                found = i;
        index_.append(found);
    }
}

ProductModel ProductRowReader::read(const QVariantList& values) const {
    return readProduct([&](int c) {
        // A column that was not found, or a row shorter than expected, yields an empty QVariant,
        // which is read like a missing map key.
        const int i = index_[c];
        return i >= 0 && i < values.size() ? values[i] : QVariant();
    });
}

// Only catalogue fields are written: lastUpdated, additionalItems, discountedPrice and
// priceChanged stay out of the row.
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
    // A present number or boolean becomes its written text, e.g. 5 gives "5".
    const auto* v = find(json, key);
    if (!v || v->is_null())
        return QStringLiteral("null");
    return jsonToText(*v);
}

// Each call stamps its own current time; the overload below lets a whole page share one time.
ProductModel ProductModel::fromJson(const nlohmann::ordered_json& json) {
    return fromJson(json, QDateTime::currentDateTime());
}

ProductModel ProductModel::fromJson(const nlohmann::ordered_json& json, const QDateTime& readAt) {
    ProductModel p;
    // Required texts throw MappingError when absent, null or not a JSON string; the JSON keys
    // differ from the row columns.
    p.p_code = jsonRequiredText(json, "productCode");
    p.p_barcode = jsonRequiredText(json, "productBarcode");
    p.p_name = jsonRequiredText(json, "prodcutName");
    p.p_desc = jsonOptText(json, "productDescription");
    // find returns nullptr for an absent key, which parseNumber reads as 0.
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
    p.lastUpdated = readAt;
    return p;
}

bool ProductModel::hasSalesOptions() const {
    return namesSalesOptions(p_salesoptionName);
}

// After trimming, the comparison is case-sensitive: " null " names none, while "NULL" counts as a
// list.
bool namesSalesOptions(QStringView salesoptionName) {
    const QStringView list = salesoptionName.trimmed();
    return !list.isEmpty() && list != u"null";
}

// The same rule on raw bytes, so a stored list can be checked without decoding it to a QString.
bool namesSalesOptions(QByteArrayView salesoptionName) {
    const QByteArrayView list = salesoptionName.trimmed();
    return !list.isEmpty() && list != QByteArrayView("null");
}
