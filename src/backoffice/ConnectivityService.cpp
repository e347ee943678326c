/*
 * Tracks whether the POS API host answers. initNetworkChecker subscribes to the platform's
 * reachability and transport-medium signals and probes once. Each platform change then either
 * reports offline at once or starts a new probe. Every finished probe stores its result in
 * isConnected_, and probeAndReport emits connectivityChanged and passes the result to the stored
 * callback. The connection handles are kept so cancelSubs, which the destructor also runs, can
 * drop them, and both coroutines guard against the service being destroyed while they wait on the
 * network.
 */
#include "backoffice/ConnectivityService.h"

#include "backoffice/ApiError.h"
#include "backoffice/ApiService.h"
#include "backoffice/CustomHttpClient.h"
#include "common/Log.h"

#include <QPointer>

ConnectivityService::ConnectivityService(QString posHost, QString caFile, QObject* parent)
    : QObject(parent), posHost_(std::move(posHost)), caFile_(std::move(caFile)) {}

ConnectivityService::~ConnectivityService() {
    cancelSubs();
}

bool ConnectivityService::mediumAllowsProbe(QNetworkInformation::TransportMedium medium) {
    switch (medium) {
    case QNetworkInformation::TransportMedium::Ethernet:
    case QNetworkInformation::TransportMedium::WiFi:
    case QNetworkInformation::TransportMedium::Cellular:
    case QNetworkInformation::TransportMedium::Unknown:
        return true;
    case QNetworkInformation::TransportMedium::Bluetooth:
        // Bluetooth, and any medium this switch does not name, reaches the return below and counts
        // as not connected.
        break;
    }
    return false;
}

void ConnectivityService::initNetworkChecker(std::function<void(bool)> callback) {
    // A second call replaces the first. Without this cancel the old connections would stay, and
    // each platform change would start two probes.
    if (subscribed_)
        cancelSubs();
    callback_ = std::move(callback);
    subscribed_ = true;
    // An already loaded backend is reused, and loading the default one is tried only when none is
    // loaded. When both fail no signal is connected, so the probe below is the only one.
    if (QNetworkInformation::instance() || QNetworkInformation::loadDefaultBackend()) {
        QNetworkInformation* info = QNetworkInformation::instance();
        connections_.append(connect(info, &QNetworkInformation::reachabilityChanged, this,
                                    [this](QNetworkInformation::Reachability) { onPlatformChange(); }));
        connections_.append(connect(info, &QNetworkInformation::transportMediumChanged, this,
                                    [this](QNetworkInformation::TransportMedium) { onPlatformChange(); }));
    } else {
        cl(QStringLiteral("[NetworkCheckerService] no connectivity backend; probing once"));
    }
    // The task is not awaited, so initNetworkChecker returns before the result exists. The result
    // arrives later through the signal and the callback.
    probeAndReport();
}

void ConnectivityService::cancelSubs() {
    for (const auto& connection : std::as_const(connections_))
        disconnect(connection);
    connections_.clear();
    subscribed_ = false;
}

void ConnectivityService::onPlatformChange() {
    QNetworkInformation* info = QNetworkInformation::instance();
    // A missing instance does not count as offline, so this case falls through to a real probe.
    const bool offline = info && info->reachability() == QNetworkInformation::Reachability::Disconnected;
    // Disconnected, or a medium that mediumAllowsProbe rejects, is reported as false at once
    // without any request. For example, a switch to Bluetooth tethering sets isConnected_ false
    // and tells the callback false.
    if (offline || (info && !mediumAllowsProbe(info->transportMedium()))) {
        isConnected_ = false;
        emit connectivityChanged(false);
        if (callback_)
            callback_(false);
        return;
    }
    probeAndReport();
}

QCoro::Task<void> ConnectivityService::probeAndReport() {
    // The guard becomes null if the service is destroyed during the await, so nothing is emitted
    // or called on a dead object afterwards.
    QPointer<ConnectivityService> self(this);
    const bool connected = co_await probe();
    if (!self)
        co_return;
    emit connectivityChanged(connected);
    if (callback_)
        callback_(connected);
}

QCoro::Task<bool> ConnectivityService::probe() {
    QPointer<ConnectivityService> self(this);
    bool connected = false;
    try {
        QString root = posHost_.trimmed();
        while (root.endsWith(QLatin1Char('/')))
            root.chop(1);
        const QUrl url = endpoints::checkedUrl(root.isEmpty() ? QString() : root + QLatin1Char('/'));
        auto client = CustomHttpClient::createCustomHttpClient(caFile_);
        const HttpResponse response = co_await client->get(url, probeLimit_);
        // Only 200 counts as connected; a 204 or a redirect reads as not connected.
        connected = response.status == 200;
    } catch (const ApiError& e) {
        // Socket errors and time-outs are the ordinary sign of being offline and are not logged.
        // Other failures are logged, and every failure leaves connected false.
        if (e.kind() != ApiError::Kind::Socket && e.kind() != ApiError::Kind::Timeout)
            cl(QStringLiteral("[NetworkCheckerService] Error checking Internet: ") + e.text());
    } catch (const std::exception& e) {
        cl(QStringLiteral("[NetworkCheckerService] Error checking Internet: ") + QString::fromUtf8(e.what()));
    }
    // The result is written only while the service still exists, but it is returned to the
    // awaiting caller either way.
    if (self)
        self->isConnected_ = connected;
    co_return connected;
}
