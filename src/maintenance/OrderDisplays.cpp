/*
 * Joins the pairing key, the OrderServer and the publisher, and keeps the listening address in
 * step with the enable preference. start and setEnabled choose AnyIPv4 when the switch is on and
 * LocalHost when it is off. pageUrl builds a tablet's address from the chosen local IPv4 address,
 * the port and the key. The server is constructed with displayKey's result, so a key exists and is
 * stored before the first request.
 */
#include "maintenance/OrderDisplays.h"

#include "maintenance/DisplayPairing.h"
#include "store/PreferenceSettings.h"

#include <QNetworkInterface>

OrderDisplays::OrderDisplays(Preferences& preferences, QString staticFolder, quint16 port, QObject* parent)
    : QObject(parent), preferences_(preferences),
      server_(std::move(staticFolder), displaypairing::displayKey(preferences)), port_(port) {}

OrderDisplays::~OrderDisplays() = default;

void OrderDisplays::publish(CartProvider& cart) {
    // A second call replaces the earlier publisher; destroying it also removes its connections to
    // the old cart.
    publisher_ = std::make_unique<OrderDisplayPublisher>(server_, cart, preferences_);
}

bool OrderDisplays::start() {
    return server_.startWebServer(
        enabled() ? QHostAddress(QHostAddress::AnyIPv4) : QHostAddress(QHostAddress::LocalHost), port_);
}

bool OrderDisplays::enabled() const {
    return DisplayPrefs::enabled.read(preferences_);
}

std::optional<QString> OrderDisplays::setEnabled(bool on) {
    // A move is tried only while the server listens. When switching off, a failed move is ignored
    // and the off state is still stored. When switching on, a failed move returns the error and
    // stores nothing.
    if (server_.isListening() &&
        !server_.listenOn(on ? QHostAddress(QHostAddress::AnyIPv4) : QHostAddress(QHostAddress::LocalHost)) && on)
        return tr("The order displays could not be opened on the network: ") + server_.lastError();
    // If the server never started, switching on fails, but switching off is still stored.
    if (on && !server_.isListening())
        return tr("The order display server is not running (see the diagnostic log).");
    DisplayPrefs::enabled.write(preferences_, on);
    preferences_.sync();
    emit enabledChanged(on);
    return std::nullopt;
}

QUrl OrderDisplays::pageUrl(const QString& page) const {
    QUrl url;
    url.setScheme(QStringLiteral("http"));
    url.setHost(networkAddress());
    // While listening, the bound port is used, which can differ from the requested one (for
    // example, a requested 0).
    url.setPort(server_.isListening() ? server_.port() : port_);
    url.setPath(QLatin1Char('/') + displaypairing::displayKey(preferences_) + QLatin1Char('/') + page);
    return url;
}

namespace {
// 10/8, 172.16/12 and 192.168/16: the addresses of a shop's own network.
bool isPrivateUse(const QHostAddress& address) {
    for (const char* subnet : {"10.0.0.0/8", "172.16.0.0/12", "192.168.0.0/16"})
        if (address.isInSubnet(QHostAddress::parseSubnet(QString::fromLatin1(subnet))))
            return true;
    return false;
}
} // namespace

QString OrderDisplays::networkAddress() {
    QHostAddress best;
    for (const QNetworkInterface& iface : QNetworkInterface::allInterfaces()) {
        const auto flags = iface.flags();
        if (!(flags & QNetworkInterface::IsUp) || !(flags & QNetworkInterface::IsRunning) ||
            (flags & QNetworkInterface::IsLoopBack))
            continue;
        for (const QNetworkAddressEntry& entry : iface.addressEntries()) {
            const QHostAddress address = entry.ip();
            if (address.protocol() != QAbstractSocket::IPv4Protocol || address.isLoopback() || address.isLinkLocal())
                continue;
            // The first qualifying address is taken. A later one replaces it only when it is
            // private-use and the current one is not, so the first private address wins over any
            // public one.
            if (best.isNull() || (isPrivateUse(address) && !isPrivateUse(best)))
                best = address;
        }
    }
    return best.isNull() ? QStringLiteral("127.0.0.1") : best.toString();
}
