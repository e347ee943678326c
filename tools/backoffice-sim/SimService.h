#pragma once

#include "BackOffice.h"
#include "SimFaults.h"

#include <QByteArray>
#include <QObject>
#include <QPointer>
#include <QString>
#include <map>
#include <nlohmann/json.hpp>

class QTcpSocket;

// What the update feed announces.
struct ReleaseInfo {
    QString version = QStringLiteral("1.0.0");
    QString releaseDate = QStringLiteral("2025-01-15");
    QString releaseNotes = QStringLiteral("Faster product search.\nReceipt printing fixes.");
    QByteArray installer; // the bytes served as the installer download
};

// One decoded HTTP request, copied out of the server's request object so it can be answered later.
struct SimRequest {
    QByteArray method;
    QString path;
    QByteArray body;
    bool tls = false;
    quint16 localPort = 0;
    bool closeAfterReply = false;
};

// Routes requests to the back office, the update feed and the control endpoint (/sim/...), applies the
// injected faults, and writes the HTTP answers. Shared by the HTTPS and the plain HTTP listener.
class SimService : public QObject {
    Q_OBJECT
public:
    SimService(BackOffice& backOffice, SimStore& store, ReleaseInfo release, QObject* parent = nullptr);

    SimFaults& faults() { return faults_; }
    void handle(const SimRequest& request, QTcpSocket* socket);

    static constexpr const char* kInstallerPath = "/AppDownload/windows/release/QuillmartSetup.exe";

private:
    struct Answer {
        int status = 200;
        QByteArray contentType = "application/json; charset=utf-8";
        QByteArray body;
    };
    enum class Route { Authentication, Pos, Configuration, ReleaseFeed, Installer, Probe, NotFound };

    static Route routeOf(const SimRequest& request);
    static Answer json(int status, const nlohmann::ordered_json& body);
    Answer control(const SimRequest& request);
    Answer process(Route route, const SimRequest& request, const nlohmann::ordered_json& body, bool bodyIsJson);
    void send(const QPointer<QTcpSocket>& socket, const SimRequest& request, const Answer& answer);
    nlohmann::ordered_json stats() const;

    BackOffice& backOffice_;
    SimStore& store_;
    ReleaseInfo release_;
    SimFaults faults_;
    int requests_ = 0;
    std::map<std::string, int> perCommand_;
};
