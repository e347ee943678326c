/*
 * Turns the cart and each stored sale into JSON messages and sends them through the OrderServer. A
 * cart change restarts a zero-interval single-shot timer, so several changes in one turn of the
 * event loop yield one cart message. A stored sale is broadcast and kept in openOrders_ (the
 * newest keptOrders) until a display reports it done. A display that joins gets the cart and those
 * kept orders replayed. Publishing the cart, publishing a sale and replaying all check the
 * preference first.
 */
#include "maintenance/OrderDisplayPublisher.h"

#include "common/FormatAmount.h"
#include "common/Log.h"
#include "common/Money.h"
#include "maintenance/OrderServer.h"
#include "selling/CartProvider.h"
#include "store/PreferenceSettings.h"

#include <QTimer>

namespace {

using Json = nlohmann::ordered_json;

std::string utf8(const QString& text) {
    return text.toStdString();
}

std::string amountText(double amount) {
    return utf8(formatMoney(amount));
}

QString text(const Json& json) {
    return QString::fromStdString(json.dump());
}

// Priced amounts are held in cents; they are converted to money and sent as formatted text, not as
// numbers.
std::string cents(qint64 amount) {
    return amountText(money::fromCents(amount));
}

// The options of a line; with their amounts from the priced line when it is given.
Json optionsOf(const ProductModel& line, const PricedLine* priced) {
    Json options = Json::array();
    if (!line.additionalItems)
        return options;
    for (qsizetype i = 0; i < line.additionalItems->size(); ++i) {
        const ProductModel& option = line.additionalItems->at(i);
        Json entry{{"name", utf8(option.p_name)}, {"quantity", option.p_Quantity}};
        // Option amounts are paired with priced->options by index. When priced is null (orders) or
        // has fewer options, the entry has no "amount" key.
        if (priced && i < static_cast<qsizetype>(priced->options.size()))
            entry["amount"] = cents(priced->options[static_cast<size_t>(i)].amountCents());
        options.push_back(std::move(entry));
    }
    return options;
}

} // namespace

OrderDisplayPublisher::OrderDisplayPublisher(OrderServer& server, CartProvider& cart, Preferences& preferences,
                                             QObject* parent)
    : QObject(parent), server_(server), cart_(cart), preferences_(preferences), cartTimer_(new QTimer(this)) {
    cartTimer_->setSingleShot(true);
    cartTimer_->setInterval(0);
    connect(cartTimer_, &QTimer::timeout, this, &OrderDisplayPublisher::publishCart);
    // Starting a running timer restarts it, so a burst of changes within one turn publishes once,
    // with the final cart.
    connect(&cart_, &CartProvider::changed, cartTimer_, qOverload<>(&QTimer::start));
    connect(&cart_, &CartProvider::saleStored, this, &OrderDisplayPublisher::onSaleStored);
    connect(&server_, &OrderServer::clientConnected, this, &OrderDisplayPublisher::onClientConnected);
    connect(&server_, &OrderServer::orderDoneReceived, this, &OrderDisplayPublisher::onOrderDone);
}

bool OrderDisplayPublisher::enabled() const {
    return DisplayPrefs::enabled.read(preferences_);
}

Json OrderDisplayPublisher::cartMessage(const CartProvider& cart) {
    // Every amount is the cart's priced sale, as the sales screen shows it.
    const PricedSale priced = cart.pricedSale();
    Json lines = Json::array();
    double pieces = 0;
    for (qsizetype i = 0; i < cart.orderLines().size(); ++i) {
        const ProductModel& line = cart.orderLines().at(i);
        // priced.lines is read by the same index as orderLines, so the priced sale must have a
        // line for every order line.
        const PricedLine& p = priced.lines[static_cast<size_t>(i)];
        lines.push_back(Json{{"name", utf8(line.p_name)},
                             {"quantity", line.p_Quantity},
                             {"unitPrice", cents(p.unitWithTaxCents())},
                             {"amount", cents(p.amountCents())},
                             {"options", optionsOf(line, &p)}});
        // itemCount is the sum of quantities, not the number of lines: lines of 2 and 1.5 give
        // 3.5.
        pieces += line.p_Quantity;
    }
    return Json{
        {"type", "cart"}, {"lines", std::move(lines)}, {"itemCount", pieces}, {"total", cents(priced.grandTotalCents)}};
}

Json OrderDisplayPublisher::orderMessage(const InvoiceModel& invoice, const QList<ProductModel>& lines,
                                         const QString& customer, const QString& notes) {
    Json items = Json::array();
    for (const ProductModel& line : lines)
        items.push_back(
            Json{{"name", utf8(line.p_name)}, {"quantity", line.p_Quantity}, {"options", optionsOf(line, nullptr)}});
    return Json{{"type", "order"},
                {"order", Json{{"id", utf8(invoice.transactionNumber)},
                               {"time", utf8(invoice.transactionDateTime)},
                               {"customer", utf8(customer)},
                               {"paymentType", utf8(invoice.type)},
                               {"total", amountText(invoice.invoiceAmount)},
                               {"notes", utf8(notes)},
                               {"lines", std::move(items)}}}};
}

void OrderDisplayPublisher::publishCart() {
    if (!enabled())
        return;
    server_.broadcast(text(cartMessage(cart_)));
}

void OrderDisplayPublisher::onSaleStored(const InvoiceModel& invoice, const QList<ProductModel>& lines) {
    if (!enabled())
        return;
    try {
        // The customer and the notes are read from the cart when the sale is stored; with no
        // selected customer the name is empty.
        const QString customer = cart_.selectedCustomer ? cart_.selectedCustomer->Cust_name : QString();
        Json message = orderMessage(invoice, lines, customer, cart_.orderNotes());
        server_.broadcast(text(message));
        // The order is kept after the broadcast so that it can be replayed. Past keptOrders the
        // oldest are dropped: the 101st open order removes the first.
        openOrders_.append(std::move(message));
        while (openOrders_.size() > keptOrders)
            openOrders_.removeFirst();
    } catch (const std::exception& e) {
        // The sale is stored; a display that misses it must not disturb the payment.
        diagnostic(QStringLiteral("Order display: could not publish the order: ") + QString::fromUtf8(e.what()));
    }
}

void OrderDisplayPublisher::onClientConnected(QWebSocket* client) {
    if (!enabled())
        return;
    server_.sendTo(client, text(cartMessage(cart_)));
    // Orders sent again to a display that joins late are marked, so that a customer display does not thank
    // anyone for them.
    for (Json order : openOrders_) {
        order["replayed"] = true;
        server_.sendTo(client, text(order));
    }
}

void OrderDisplayPublisher::onOrderDone(QWebSocket* display, const QString& orderId) {
    const std::string id = utf8(orderId);
    const qsizetype removed =
        openOrders_.removeIf([&](const Json& order) { return order.at("order").at("id").get<std::string>() == id; });
    // Only an order the till published and nobody has marked done yet: anything else would let a display clear
    // real orders off the other screens.
    if (removed == 0)
        return;
    // The reporting display is left out, since it sent the message itself; every other display
    // gets the id it matched.
    server_.broadcast(text(Json{{"type", "order-done"}, {"id", id}}), display);
}
