/*
 * Builds the upload documents of a sale or a refund from values the object holds itself: a
 * PricedSale, a SaleHeader, the user and the moment. invoice and refund both take their payment
 * array from payment(), which always charges the priced sale's grand total. Line prices are
 * written as the list price, so a tier shows only through discountAmount.
 */
#include "selling/SaleDocuments.h"

#include "common/Money.h"
#include "common/TimeStamps.h"
#include "selling/CartProvider.h"

#include <QCoreApplication>
#include <stdexcept>

using Json = nlohmann::ordered_json;

namespace {

std::string utf8(const QString& text) {
    return text.toStdString();
}

// A missing user becomes JSON null, not an empty string, so the document can tell "no user" from
// an empty name.
Json textOrNull(const std::optional<QString>& text) {
    return text ? Json(utf8(*text)) : Json(nullptr);
}

// price is listPrice, the unit price before the tier, and discountAmount is the per-unit discount
// stated beside it, so the line never carries its tiered price.
Json orderLineEntry(const PricedLine& line) {
    return Json{{"price", line.listPrice},
                {"Qty", line.quantity},
                {"description", utf8(line.name)},
                {"stockid", utf8(line.code)},
                {"discountAmount", line.discountAmount}};
}

// A refund line carries only the code, name, list unit price and quantity; no discount or tax
// travels with it.
Json refundLineEntry(const PricedLine& line) {
    return Json{{"ProductID", utf8(line.code)},
                {"ProductName", utf8(line.name)},
                {"UnitPrice", line.listPrice},
                {"Quantity", line.quantity}};
}

} // namespace

SaleDocuments::SaleDocuments(PricedSale sale, SaleHeader header, std::optional<QString> username, QDateTime at)
    : sale_(std::move(sale)), header_(std::move(header)), username_(std::move(username)), at_(std::move(at)) {}

SaleDocuments SaleDocuments::of(const CartProvider& cart) {
    return SaleDocuments(cart.pricedSale(), cart.header(), cart.username(), cart.now());
}

// Any payment type other than CASH, PayLater or CARD yields an empty array, so the document then
// has no payment entry.
Json SaleDocuments::payment(const QString& refno) const {
    const QString& type = header_.paymentType;
    // The grand total, converted from cents by money::fromCents, is the amount in every payment
    // entry.
    const double amount = money::fromCents(sale_.grandTotalCents);
    Json payment = Json::array();
    if (type == QLatin1String("CASH") || type == QLatin1String("PayLater")) {
        // A sale on account is paid later; the back office books it as a cash entry.
        payment.push_back(
            Json{{"type", "CASH"}, {"refno", utf8(refno)}, {"cashTendered", header_.cashTendered}, {"amount", amount}});
    } else if (type == QLatin1String("CARD")) {
        payment.push_back(Json{
            {"type", "CARD"}, {"refno", utf8(refno)}, {"cardNumber", utf8(header_.cardNumber)}, {"amount", amount}});
    }
    return payment;
}

Json SaleDocuments::invoice(const std::optional<QString>& reference) const {
    // Checked before anything else is built, so an invoice without a customer is never partly
    // made.
    if (!header_.customer)
        throw std::logic_error(QCoreApplication::translate("SaleDocuments", "Please select customer").toStdString());
    // One stamp serves both filename and the payment's refno, so the two always agree.
    const QString stamp = reference.value_or(referenceStamp(at_));

    Json orderlines = Json::array();
    for (const PricedLine& line : sale_.lines)
        orderlines.push_back(orderLineEntry(line));
    // Option products follow all lines, line by line; nothing ties an option entry to its line.
    for (const PricedLine& line : sale_.lines)
        for (const PricedLine& option : line.options)
            orderlines.push_back(orderLineEntry(option));

    const QString& custCode = header_.customer->Cust_code;
    Json order{{"orderlines", std::move(orderlines)},
               {"custName", custCode.isEmpty() ? std::string("CASH") : utf8(custCode)},
               {"notes", utf8(header_.notes)}};

    const bool payLater = header_.paymentType == QLatin1String("PayLater");
    Json doc;
    doc["param"] = Json::array({std::move(order)});
    // PayLater picks the other command; its payment is still written as a CASH entry by payment().
    doc["command"] = payLater ? "makeinvoicewithserial" : "makeinvoice";
    doc["api"] = nullptr;
    doc["username"] = textOrNull(username_);
    doc["payment"] = payment(stamp);
    doc["filename"] = utf8(stamp);
    doc["tranDateTime"] = utf8(isoLocalTime(at_));
    return doc;
}

Json SaleDocuments::refund(const DeliveryModel& source, const QString& reason) const {
    Json orderlines = Json::array();
    for (const PricedLine& line : sale_.lines)
        orderlines.push_back(refundLineEntry(line));

    // A card refund gets a reference of its own; cash refunds carry the refund's reference number.
    const QString refno = header_.paymentType == QLatin1String("CARD") ? referenceStamp(at_) : source.referenceNumber;

    // Customer fields and references come from the refunded sale; notes is always empty and
    // AmountPaid is the priced sale's grand total.
    Json param{{"customercode", utf8(source.custCode)},
               {"phoneNo", utf8(source.phoneNumber)},
               {"email", utf8(source.email)},
               {"customername", utf8(source.custName)},
               {"notes", ""},
               {"saleperson", textOrNull(username_)},
               {"reason", utf8(reason)},
               {"bankaccountno", "1000"},
               {"AmountPaid", money::fromCents(sale_.grandTotalCents)},
               {"payment", payment(refno)},
               {"orderlines", std::move(orderlines)},
               {"invoiceno", utf8(source.invoiceNumber)},
               {"filename", utf8(source.fileName)},
               {"productName", "pos"}};

    Json doc;
    doc["param"] = std::move(param);
    doc["command"] = "newposrefund";
    doc["api"] = nullptr;
    doc["username"] = textOrNull(username_);
    return doc;
}
