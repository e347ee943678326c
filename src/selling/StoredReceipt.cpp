#include "selling/StoredReceipt.h"

#include "common/Log.h"
#include "common/Money.h"
#include "store/CustomerRepository.h"
#include "store/ProductsRepository.h"
#include "store/SaleReceiptRepository.h"

#include <QCoreApplication>
#include <nlohmann/json.hpp>

using Json = nlohmann::ordered_json;

namespace {

struct Texts {
    Q_DECLARE_TR_FUNCTIONS(StoredReceipt)
};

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
        throw ReprintError(Texts::tr("order line \"%1\" is not a number: %2")
                               .arg(QLatin1String(key), QString::fromStdString(it->dump()))
                               .toStdString());
    return it->get<double>();
}

// The lines as the document lists them: what was sold, at the price, quantity and discount the sale had. The tax
// rate is the catalogue's when the product is still there (it only matters for a sale stored without its priced
// sale); a product no longer in the catalogue keeps its line all the same.
QList<ProductModel> linesOf(AppDatabase& db, const Json& orderlines, const LineKeys& keys) {
    QList<ProductModel> lines;
    if (!orderlines.is_array())
        return lines;
    for (const Json& line : orderlines) {
        if (!line.is_object())
            continue;
        const QString stockid = line.contains(keys.stockid) ? text(line[keys.stockid]) : QString();
        const QList<QVariantMap> rows = ProductsRepository(db).findbyProductCode(stockid);
        ProductModel product;
        if (rows.isEmpty()) {
            diagnostic(QStringLiteral("\u26A0\uFE0F Product not found for stockid: ") + stockid);
            product.p_code = stockid;
        } else {
            product = ProductModel::fromMap(rows.first());
        }
        product.p_price = number(line, keys.price);
        product.p_Quantity = number(line, keys.qty);
        product.p_Discount = keys.discount ? number(line, keys.discount) : 0.0;
        if (product.p_Discount > 0 && product.p_Discount < product.p_price)
            product.discountedPrice = product.p_price - product.p_Discount;
        if (line.contains(keys.description) && line[keys.description].is_string())
            product.p_name = text(line[keys.description]);
        lines << product;
    }
    return lines;
}

// What the sale was charged: its priced sale as stored beside it; for a sale stored before those were kept, its
// document's lines priced again, with the stored amount as the grand total (and no charge made up from a difference).
PricedSale pricedOf(AppDatabase& db, const InvoiceModel& invoice, const QList<ProductModel>& lines) {
    if (invoice.id) {
        if (const std::optional<QString> stored = SaleReceiptRepository(db).getSaleReceipt(*invoice.id)) {
            try {
                const QByteArray utf8 = stored->toUtf8();
                return PricedSale::fromJson(Json::parse(utf8.begin(), utf8.end()));
            } catch (const std::exception& e) {
                diagnostic(QStringLiteral("Reprint: the priced sale of %1 cannot be read: %2")
                               .arg(invoice.transactionNumber, QString::fromUtf8(e.what())));
            }
        }
    }
    PricedSale priced = priceSale(lines, 0);
    priced.grandTotalCents = money::toCents(invoice.invoiceAmount);
    priced.subtotalCents = priced.grandTotalCents - priced.taxCents;
    return priced;
}

CustomerModel customerOf(AppDatabase& db, const QString& code) {
    const QList<QVariantMap> rows = CustomerRepository(db).getCustomerByCustCode(code);
    if (rows.isEmpty())
        throw ReprintError(Texts::tr("no customer with the code ").append(code).toStdString());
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
        throw ReprintError(Texts::tr("the stored document does not decode: ").toStdString() + e.what());
    }
    if (!doc.is_object())
        throw ReprintError(Texts::tr("the stored document is not a JSON object").toStdString());

    StoredSale sale{invoice, {}, std::nullopt, {}, {}};
    const auto param = doc.find("param");
    if (param == doc.end()) {
        sale.priced = pricedOf(db, invoice, sale.lines);
        return sale;
    }
    if (param->is_array() && !param->empty() && param->front().is_object()) {
        const Json& order = param->front();
        if (order.contains("orderlines"))
            sale.lines = linesOf(db, order["orderlines"], saleKeys);
        if (order.contains("custName"))
            sale.customer = customerOf(db, text(order["custName"]));
        if (const auto notes = order.find("notes"); notes != order.end() && notes->is_string())
            sale.notes = text(*notes);
    } else if (invoice.isRefund == 1 && param->is_object()) {
        if (param->contains("orderlines"))
            sale.lines = linesOf(db, (*param)["orderlines"], refundKeys);
        if (param->contains("customercode"))
            sale.customer = customerOf(db, text((*param)["customercode"]));
    }
    sale.priced = pricedOf(db, invoice, sale.lines);
    return sale;
}
