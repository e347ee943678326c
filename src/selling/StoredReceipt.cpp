#include "selling/StoredReceipt.h"

#include "common/Log.h"
#include "store/CustomerRepository.h"
#include "store/ProductsRepository.h"

#include <nlohmann/json.hpp>

using Json = nlohmann::ordered_json;

namespace {

struct LineKeys {
    const char* stockid;
    const char* price;
    const char* qty;
    const char* discount; // nullptr: the document has none (refunds)
    const char* description;
};
constexpr LineKeys saleKeys{"stockid", "price", "Qty", "discountAmount", "description"};
constexpr LineKeys refundKeys{"ProductID", "UnitPrice", "Quantity", nullptr, "ProductName"};

QString text(const Json& value) {
    return value.is_string() ? QString::fromStdString(value.get<std::string>()) : QString::fromStdString(value.dump());
}

// A number of the line, 0.0 when the line lacks it; anything but a number ends the rebuild.
double number(const Json& line, const char* key) {
    const auto it = line.find(key);
    if (it == line.end() || it->is_null())
        return 0.0;
    if (!it->is_number())
        throw ReprintError(QStringLiteral("order line \"%1\" is not a number: %2")
                               .arg(QLatin1String(key), QString::fromStdString(it->dump()))
                               .toStdString());
    return it->get<double>();
}

QList<ProductModel> linesOf(AppDatabase& db, const Json& orderlines, const LineKeys& keys) {
    QList<ProductModel> lines;
    if (!orderlines.is_array())
        return lines;
    for (const Json& line : orderlines) {
        if (!line.is_object())
            continue;
        const QString stockid = line.contains(keys.stockid) ? text(line[keys.stockid]) : QString();
        const QList<QVariantMap> rows = ProductsRepository(db).findbyProductCode(stockid);
        if (rows.isEmpty()) {
            diagnostic(QStringLiteral("\u26A0\uFE0F Product not found for stockid: ") + stockid);
            continue;
        }
        ProductModel product = ProductModel::fromMap(rows.first());
        product.p_price = number(line, keys.price);
        product.p_Quantity = number(line, keys.qty);
        product.p_Discount = keys.discount ? number(line, keys.discount) : 0.0;
        if (line.contains(keys.description) && line[keys.description].is_string())
            product.p_name = text(line[keys.description]);
        lines << product;
    }
    return lines;
}

CustomerModel customerOf(AppDatabase& db, const QString& code) {
    const QList<QVariantMap> rows = CustomerRepository(db).getCustomerByCustCode(code);
    if (rows.isEmpty())
        throw ReprintError(QStringLiteral("no customer with the code ").append(code).toStdString());
    CustomerModel customer = CustomerModel::fromTableMap(rows.first());
    customer.rowid.reset();
    return customer;
}

} // namespace

StoredSale rebuildStoredSale(AppDatabase& db, const InvoiceModel& invoice) {
    Json doc;
    try {
        const QByteArray utf8 = invoice.invoiceData.toUtf8();
        doc = Json::parse(utf8.begin(), utf8.end());
    } catch (const Json::exception& e) {
        throw ReprintError(std::string("the stored document does not decode: ") + e.what());
    }
    if (!doc.is_object())
        throw ReprintError("the stored document is not a JSON object");

    StoredSale sale{invoice, {}, std::nullopt};
    const auto param = doc.find("param");
    if (param == doc.end())
        return sale;
    if (param->is_array() && !param->empty() && param->front().is_object()) {
        const Json& order = param->front();
        if (order.contains("orderlines"))
            sale.lines = linesOf(db, order["orderlines"], saleKeys);
        if (order.contains("custName"))
            sale.customer = customerOf(db, text(order["custName"]));
    } else if (invoice.isRefund == 1 && param->is_object()) {
        if (param->contains("orderlines"))
            sale.lines = linesOf(db, (*param)["orderlines"], refundKeys);
        if (param->contains("customercode"))
            sale.customer = customerOf(db, text((*param)["customercode"]));
    }
    return sale;
}
