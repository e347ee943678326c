#pragma once

#include "maintenance/OrderDisplayPublisher.h"
#include "maintenance/OrderServer.h"

#include <QObject>
#include <QUrl>
#include <memory>
#include <optional>

class CartProvider;
class Preferences;

// The till's order displays as one service: the server, the till's publisher, the pairing key and the switch
// "EnableOrderDisplay". With the switch off the server listens on the loopback address only (the port stays this
// till's, and nothing is published); with it on, on every IPv4 interface, so tablets on the shop's network can
// open the paired page addresses.
class OrderDisplays : public QObject {
    Q_OBJECT
public:
    explicit OrderDisplays(Preferences& preferences, QString staticFolder = OrderServer::defaultStaticFolder(),
                           quint16 port = OrderServer::defaultPort, QObject* parent = nullptr);
    ~OrderDisplays() override;

    // Starts the server on the address the switch asks for. Throws std::runtime_error when the pages folder is
    // missing; false when the port cannot be bound (logged).
    bool start();
    // From now on the cart and the stored sales of cart go to the displays (while the switch is on).
    void publish(CartProvider& cart);

    bool enabled() const;
    // Stores the switch and moves the server. Switching on fails (the switch stays off, nothing is stored) when the
    // port cannot be opened on the network; the reason is returned.
    std::optional<QString> setEnabled(bool on);

    // The two display pages as a tablet opens them: http://<this till's network address>:<port>/<key>/<page>.
    QUrl kitchenPage() const { return pageUrl(QStringLiteral("kitchen.html")); }
    QUrl customerPage() const { return pageUrl(QStringLiteral("customer.html")); }
    QUrl pageUrl(const QString& page) const;
    // The address the pages are offered on: the first IPv4 address of a running network interface other than
    // loopback (private ranges first), or 127.0.0.1 when the till has no network.
    static QString networkAddress();

    OrderServer& server() { return server_; }
    // The till's publisher; null before publish().
    OrderDisplayPublisher* publisher() { return publisher_.get(); }

signals:
    void enabledChanged(bool on);

private:
    Preferences& preferences_;
    OrderServer server_;
    std::unique_ptr<OrderDisplayPublisher> publisher_;
    quint16 port_;
};
