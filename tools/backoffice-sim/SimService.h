#pragma once

#include "BackOffice.h"
#include "SimFaults.h"

#include <QByteArray>
#include <QObject>
#include <QPointer>
#include <QString>
#include <map>
#include <nlohmann/json.hpp>
#include <set>
#include <utility>

class QTcpSocket;

// What the update feed announces.
struct ReleaseInfo {
    QString version = QStringLiteral("1.0.0");
    QString releaseDate = QStringLiteral("2025-01-15");
    QString releaseNotes = QStringLiteral("Faster product search.\nReceipt printing fixes.");
    QByteArray installer; // the bytes served as the installer download
    // The Ed25519 seed (32 bytes) the feed is signed with; empty: the feed carries no signature.
    QByteArray signingSeed;
};

// The feed's members for the installer a till checks against the update key: installerSize, installerSha256 (hex)
// and signature, the base64 Ed25519 signature of the text
//   "quillmart-update-v1\nversion=<version>\nsize=<size>\nsha256=<sha256 hex>\n".
nlohmann::ordered_json signedInstallerMembers(const ReleaseInfo& release);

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
    // process() of a document post, with the count of the post in the same transaction as what it stores.
    Answer processCounted(Route route, const SimRequest& request, const nlohmann::ordered_json& body,
                          const std::pair<int, QString>& document);
    void countPost(const std::pair<int, QString>& document);
    void send(const QPointer<QTcpSocket>& socket, const SimRequest& request, const Answer& answer);
    // A 200 answer whose JSON body (a catalogue page that never closes its item list) goes on until the client
    // closes the connection; at most about a megabyte waits in the socket at any time.
    static void sendEndless(const QPointer<QTcpSocket>& socket);
    nlohmann::ordered_json stats() const;

    BackOffice& backOffice_;
    SimStore& store_;
    ReleaseInfo release_;
    SimFaults faults_;
    int requests_ = 0;
    std::map<std::string, int> perCommand_;
    // Documents the simulator has written an answer for, and the posts that came again after such an answer: a
    // client that records each answer before its next post only repeats one when it stopped in between.
    std::set<std::pair<int, QString>> answered_;
    int repostsAfterAnswer_ = 0;
};
