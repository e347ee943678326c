#pragma once

#include <QCoroTask>
#include <QMetaObject>
#include <QNetworkInformation>
#include <QObject>
#include <QString>
#include <chrono>
#include <functional>

// Watches the machine's network state and probes whether the POS API host answers. The result is informative
// only: the uploads do not depend on it, they simply leave rows waiting when no reply comes.
class ConnectivityService : public QObject {
    Q_OBJECT
public:
    // posHost: the configured POS API host (AppConfig posUrl); caFile: the trusted authorities of the probe.
    ConnectivityService(QString posHost, QString caFile, QObject* parent = nullptr);
    ~ConnectivityService() override;

    // Subscribes to the platform's connectivity changes (replacing an earlier subscription) and probes once now.
    // After each probe the callback receives isConnected. When the platform offers no connectivity backend, only
    // the first probe runs.
    void initNetworkChecker(std::function<void(bool)> callback);
    void cancelSubs();
    bool isSubscribed() const { return subscribed_; }

    bool isConnected() const { return isConnected_; }

    // One probe: GET of the POS API host's root, at most 5 s; yes exactly when the status is 200.
    QCoro::Task<bool> probe();

    // Connection kinds that are worth a probe: ethernet, Wi-Fi, mobile and unknown (VPN and wired docks report
    // as unknown); any other kind (Bluetooth tethering) counts as not connected without a probe.
    static bool mediumAllowsProbe(QNetworkInformation::TransportMedium medium);

signals:
    void connectivityChanged(bool connected);

private:
    void onPlatformChange();
    QCoro::Task<void> probeAndReport();

    QString posHost_;
    QString caFile_;
    std::function<void(bool)> callback_;
    QList<QMetaObject::Connection> connections_;
    bool subscribed_ = false;
    bool isConnected_ = false;
    std::chrono::milliseconds probeLimit_ = std::chrono::seconds(5);
};
