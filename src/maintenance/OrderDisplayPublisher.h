#pragma once

#include "models/InvoiceModel.h"
#include "models/ProductModel.h"

#include <QList>
#include <QObject>
#include <QString>
#include <nlohmann/json.hpp>

class CartProvider;
class OrderServer;
class Preferences;
class QTimer;
class QWebSocket;

// Publishes the till's cart and its stored sales to the order displays, when the preference "EnableOrderDisplay"
// is on (read at every publication, so switching it takes effect at once). With it off the till sends nothing.
// The till is the only publisher; the messages are small JSON texts (docs/order-display.md):
//   {"type":"cart", ...}         the current cart, after every change (changes within one turn of the event loop
//                                are sent once)
//   {"type":"order", ...}        a stored sale, as an order for the kitchen
//   {"type":"order-done","id"}  sent by a kitchen display for an order the till published and has not seen done;
//                                the till forgets the order and passes the message to the other displays. Any other
//                                order-done is dropped.
// A display that connects gets the current cart and the orders not yet marked done.
class OrderDisplayPublisher : public QObject {
    Q_OBJECT
public:
    // How many undone orders a newly connected display is sent at most (the newest).
    static constexpr int keptOrders = 100;

    OrderDisplayPublisher(OrderServer& server, CartProvider& cart, Preferences& preferences, QObject* parent = nullptr);

    bool enabled() const;

    static nlohmann::ordered_json cartMessage(const CartProvider& cart);
    static nlohmann::ordered_json orderMessage(const InvoiceModel& invoice, const QList<ProductModel>& lines,
                                               const QString& customer, const QString& notes);

    // The orders a new display would be sent, oldest first.
    const QList<nlohmann::ordered_json>& openOrders() const { return openOrders_; }

private:
    void publishCart();
    void onSaleStored(const InvoiceModel& invoice, const QList<ProductModel>& lines);
    void onClientConnected(QWebSocket* client);
    void onOrderDone(QWebSocket* display, const QString& orderId);

    OrderServer& server_;
    CartProvider& cart_;
    Preferences& preferences_;
    QTimer* cartTimer_;
    QList<nlohmann::ordered_json> openOrders_;
};
