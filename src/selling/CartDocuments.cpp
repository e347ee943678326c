// The sale and refund documents of the cart. Every key, its order and the number forms are part of the stored
// data and the wire format: amounts are always JSON doubles (a whole value is written 1.0).
#include "selling/CartProvider.h"

#include <stdexcept>

using Json = nlohmann::ordered_json;

namespace {

std::string utf8(const QString& text) {
    return text.toStdString();
}

Json textOrNull(const std::optional<QString>& text) {
    return text ? Json(utf8(*text)) : Json(nullptr);
}

Json orderLineEntry(const ProductModel& p) {
    return Json{{"price", p.p_price},
                {"Qty", p.p_Quantity},
                {"description", utf8(p.p_name)},
                {"stockid", utf8(p.p_code)},
                {"discountAmount", p.p_Discount}};
}

Json refundLineEntry(const ProductModel& p) {
    return Json{{"ProductID", utf8(p.p_code)},
                {"ProductName", utf8(p.p_name)},
                {"UnitPrice", p.p_price},
                {"Quantity", p.p_Quantity}};
}

} // namespace

Json CartProvider::paymentEntry(const QString& refno, double amount) const {
    const QString& type = header_.paymentType;
    Json payment = Json::array();
    if (type == QLatin1String("CASH") || type == QLatin1String("PayLater")) {
        // A sale on account is paid later; the back office books it as a cash entry.
        payment.push_back(
            Json{{"type", "CASH"}, {"refno", utf8(refno)}, {"cashTendered", cashTendered}, {"amount", amount}});
    } else if (type == QLatin1String("CARD")) {
        payment.push_back(Json{
            {"type", "CARD"}, {"refno", utf8(refno)}, {"cardNumber", utf8(header_.cardNumber)}, {"amount", amount}});
    }
    return payment;
}

Json CartProvider::generateInvoiceJson(const std::optional<QString>& reference) {
    if (!selectedCustomer)
        throw std::logic_error("Please select customer");
    const std::optional<QString> user = username();
    const QDateTime t = now();
    const QString stamp = reference.value_or(formatDateTime(t));

    Json orderlines = Json::array();
    for (const ProductModel& line : orderLines_)
        orderlines.push_back(orderLineEntry(line));
    // Option products follow all lines, line by line; nothing ties an option entry to its line.
    for (ProductModel& line : orderLines_) {
        if (!line.additionalItems)
            line.additionalItems = QList<ProductModel>{};
        for (const ProductModel& option : *line.additionalItems)
            orderlines.push_back(orderLineEntry(option));
    }

    const QString custCode = selectedCustomer->Cust_code;
    Json order{{"orderlines", std::move(orderlines)},
               {"custName", custCode.isEmpty() ? std::string("CASH") : utf8(custCode)},
               {"notes", utf8(header_.notes)}};

    const bool payLater = header_.paymentType == QLatin1String("PayLater");
    Json doc;
    doc["param"] = Json::array({std::move(order)});
    doc["command"] = payLater ? "makeinvoicewithserial" : "makeinvoice";
    doc["api"] = nullptr; // filled in by the upload just before each post, never stored
    doc["username"] = textOrNull(user);
    doc["payment"] = paymentEntry(stamp, cartTotalAmount());
    doc["filename"] = utf8(stamp);
    doc["tranDateTime"] = utf8(isoLocalTime(t));
    return doc;
}

Json CartProvider::generateRefundJson(const DeliveryModel& source) const {
    const std::optional<QString> user = username();
    const double amount = cartTotalAmount();

    Json orderlines = Json::array();
    for (const ProductModel& line : orderLines_)
        orderlines.push_back(refundLineEntry(line));

    // A card refund gets a reference of its own; cash refunds carry the refund's reference number.
    const QString refno = header_.paymentType == QLatin1String("CARD") ? formatDateTime(now()) : source.referenceNumber;

    Json param{{"customercode", utf8(source.custCode)},
               {"phoneNo", utf8(source.phoneNumber)},
               {"email", utf8(source.email)},
               {"customername", utf8(source.custName)},
               {"notes", ""},
               {"saleperson", textOrNull(user)},
               {"reason", utf8(selectedRefundReason_)},
               {"bankaccountno", "1000"},
               {"AmountPaid", amount},
               {"payment", paymentEntry(refno, amount)},
               {"orderlines", std::move(orderlines)},
               {"invoiceno", utf8(source.invoiceNumber)},
               {"filename", utf8(source.fileName)},
               {"productName", "pos"}};

    Json doc;
    doc["param"] = std::move(param);
    doc["command"] = "newposrefund";
    doc["api"] = nullptr;
    doc["username"] = textOrNull(user);
    return doc;
}
