#pragma once

#include "models/Row.h"

#include <QByteArrayView>
#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>
#include <QStringView>
#include <QVariantMap>
#include <nlohmann/json.hpp>
#include <optional>

// One catalogue product; also one cart line (the cart owns its own copies).
struct ProductModel {
    QString p_code;
    QString p_barcode;
    QString p_name;
    std::optional<QString> p_desc;
    double p_price = 0;
    QString p_Category;
    double p_Quantity = 0;
    double p_Taxamount = 0; // a tax rate in percent
    QString p_Locationcode;
    double p_Discount = 0;
    double p_quantity_breakup = 0;
    QString p_category_color;
    QString p_category_TEXT_color;
    int p_serialnumberscount = 0;
    int p_controlled = 0;
    int p_serialised = 0;
    QString p_salescategoryName;
    QString p_salesoptionName;

    // Option products chosen for this cart line; never stored.
    std::optional<QList<ProductModel>> additionalItems;
    // From the row key "lastupdated" when present and readable, else 1 January 1970 00:00 local; from the
    // server: the time of reading.
    QDateTime lastUpdated;
    // The tier price of the line (cart pricing); never stored.
    double discountedPrice = 0;
    // The line's unit price (p_price) was changed in the manual price change, after a PIN; kept with a saved order,
    // never stored in the catalogue.
    bool priceChanged = false;

    // Reads a Products row (also the getAllProducts row with total_quantity_sold, which is ignored).
    static ProductModel fromMap(const QVariantMap& row);
    // The eighteen columns p_code .. p_salesoptionName; p_discountMatrix is never written.
    Row toMap() const;
    // Reads one product of the catalogue reply; throws MappingError on a wrong-typed text field.
    static ProductModel fromJson(const nlohmann::ordered_json& json);
    // The same with the time of reading given (the same for a whole page of products).
    static ProductModel fromJson(const nlohmann::ordered_json& json, const QDateTime& readAt);

    // Whether p_salesoptionName names option products (see namesSalesOptions).
    bool hasSalesOptions() const;
};

// Whether an option list (p_salesoptionName) names option products. Options that arrived as null are stored as the
// text "null"; that text, like an empty or blank one, names none. The stored text itself is kept as it came.
bool namesSalesOptions(QStringView salesoptionName);
// The same for the list as the database holds it (UTF-8).
bool namesSalesOptions(QByteArrayView salesoptionName);

// Reads products from positional result rows whose columns are located once by name: the product grid loads the
// whole catalogue (100,000 products) and a map per row costs more than the query.
class ProductRowReader {
public:
    explicit ProductRowReader(const QStringList& columns);
    // Same rules as ProductModel::fromMap.
    ProductModel read(const QVariantList& values) const;

private:
    QList<int> index_;
};
