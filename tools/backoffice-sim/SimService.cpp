#include "SimService.h"

#include <QSslSocket>
#ifdef Q_OS_UNIX
#include <sys/socket.h>
#endif
#include <QTcpSocket>
#include <QTimer>
#include <cstdio>
#include <exception>

using nlohmann::ordered_json;

namespace {

const char* reason(int status) {
    switch (status) {
    case 200:
        return "OK";
    case 201:
        return "Created";
    case 400:
        return "Bad Request";
    case 401:
        return "Unauthorized";
    case 403:
        return "Forbidden";
    case 404:
        return "Not Found";
    case 405:
        return "Method Not Allowed";
    case 500:
        return "Internal Server Error";
    case 502:
        return "Bad Gateway";
    case 503:
        return "Service Unavailable";
    case 504:
        return "Gateway Timeout";
    default:
        return "Status";
    }
}

QByteArray text(const ordered_json& j) {
    return QByteArray::fromStdString(j.dump());
}

} // namespace

SimService::SimService(BackOffice& backOffice, SimStore& store, ReleaseInfo release, QObject* parent)
    : QObject(parent), backOffice_(backOffice), store_(store), release_(std::move(release)) {}

SimService::Route SimService::routeOf(const SimRequest& r) {
    const auto& p = r.path;
    if (r.method == "POST") {
        if (p == QLatin1String("/VuzaRovuzaRizaridAdu/Services/restfulservices/") ||
            p == QLatin1String("/VuzaRovuzaRizaridAdu/Services/restfulservices"))
            return Route::Authentication;
        if (p == QLatin1String("/api/v2/posapi/") || p == QLatin1String("/api/v2/posapi"))
            return Route::Pos;
        if (p == QLatin1String("/api/v2/basicconfigapi/"))
            return Route::Configuration;
    } else if (r.method == "GET") {
        if (p == QLatin1String("/AppDownload/windows/release/release.json"))
            return Route::ReleaseFeed;
        if (p == QLatin1String(kInstallerPath))
            return Route::Installer;
        if (p == QLatin1String("/"))
            return Route::Probe;
    }
    return Route::NotFound;
}

SimService::Answer SimService::json(int status, const ordered_json& body) {
    return {status, {}, text(body)};
}

void SimService::handle(const SimRequest& request, QTcpSocket* socket) {
    QPointer<QTcpSocket> sock(socket);
    if (request.path.startsWith(QLatin1String("/sim/"))) {
        send(sock, request, control(request));
        return;
    }

    const auto route = routeOf(request);
    ordered_json body;
    bool bodyIsJson = false;
    std::string command;
    switch (route) {
    case Route::Authentication:
    case Route::Pos:
    case Route::Configuration:
        body = ordered_json::parse(request.body.toStdString(), nullptr, false);
        bodyIsJson = !body.is_discarded();
        command = bodyIsJson ? BackOffice::commandOf(body) : std::string();
        break;
    case Route::ReleaseFeed:
        command = "release.json";
        break;
    case Route::Installer:
        command = "installer";
        break;
    case Route::Probe:
        command = "probe";
        break;
    case Route::NotFound:
        break;
    }

    ++requests_;
    ++perCommand_[command];
    // Every post of a document counts, whatever happens to it next, so repeated uploads show up.
    if (bodyIsJson) {
        if (const auto id = BackOffice::documentIdentity(body)) {
            try {
                store_.countPost(id->first, id->second);
            } catch (const std::exception& e) {
                std::fprintf(stderr, "error: %s\n", e.what());
            }
        }
    }

    const auto fault = faults_.next(QString::fromStdString(command));
    auto work = [this, sock, request, route, body, bodyIsJson, command, fault]() {
        std::fprintf(stderr, "%s %s %s%s\n", request.method.constData(), qPrintable(request.path), command.c_str(),
                     fault.any() ? " [fault]" : "");
        if (fault.close) {
            if (sock)
                sock->disconnectFromHost();
            return;
        }
        if (fault.reset) {
            if (sock) {
#ifdef Q_OS_UNIX
                // Linger 0: the close sends a reset instead of an orderly shutdown.
                const linger hard{1, 0};
                ::setsockopt(static_cast<int>(sock->socketDescriptor()), SOL_SOCKET, SO_LINGER, &hard, sizeof hard);
#endif
                sock->abort();
            }
            return;
        }
        if (!fault.body.empty()) {
            send(sock, request,
                 {fault.status > 0 ? fault.status : 200,
                  fault.contentType.empty() ? QByteArray("application/json; charset=utf-8")
                                            : QByteArray::fromStdString(fault.contentType),
                  QByteArray::fromStdString(fault.body)});
            return;
        }
        if (fault.status > 0) {
            send(sock, request, json(fault.status, {{"message", "Simulated server error"}}));
            return;
        }
        if (fault.nonJson) {
            send(sock, request,
                 {200, "text/html; charset=utf-8",
                  "<html><body><h1>Service temporarily unavailable</h1></body></html>"});
            return;
        }
        if (fault.refuse) {
            send(sock, request, json(200, BackOffice::refusal(command, "Refused by the back office")));
            return;
        }
        auto answer = process(route, request, body, bodyIsJson);
        if (fault.instatus) {
            auto reply = ordered_json::parse(answer.body.toStdString(), nullptr, false);
            if (!reply.is_discarded() && reply.is_object()) {
                if (!reply.contains("data") || !reply["data"].is_object())
                    reply["data"] = ordered_json::object();
                reply["data"]["\"instatus"] = "duplicate";
                answer.body = text(reply);
            }
        }
        send(sock, request, answer);
    };
    if (fault.delayMs > 0)
        QTimer::singleShot(fault.delayMs, this, work);
    else
        work();
}

SimService::Answer SimService::process(Route route, const SimRequest& request, const ordered_json& body,
                                       bool bodyIsJson) {
    try {
        switch (route) {
        case Route::Authentication:
        case Route::Pos:
        case Route::Configuration: {
            if (!bodyIsJson)
                return json(400, {{"status", "error"}, {"message", "The request body is not JSON"}});
            const auto endpoint = route == Route::Authentication ? BackOffice::Endpoint::Authentication
                                  : route == Route::Pos          ? BackOffice::Endpoint::Pos
                                                                 : BackOffice::Endpoint::Configuration;
            const auto result = backOffice_.handle(endpoint, body);
            return json(result.status, result.reply);
        }
        case Route::ReleaseFeed: {
            const auto base = QStringLiteral("%1://127.0.0.1:%2")
                                  .arg(request.tls ? QStringLiteral("https") : QStringLiteral("http"))
                                  .arg(request.localPort);
            return json(200, {{"version", release_.version.toStdString()},
                              {"downloadUrl", QString(base + QLatin1String(kInstallerPath)).toStdString()},
                              {"releaseDate", release_.releaseDate.toStdString()},
                              {"releaseNotes", release_.releaseNotes.toStdString()}});
        }
        case Route::Installer:
            return {200, "application/octet-stream", release_.installer};
        case Route::Probe:
            return {200, "text/plain; charset=utf-8", "Quillmart back-office simulator\n"};
        case Route::NotFound:
            break;
        }
        return json(404, {{"message", "Not found"}});
    } catch (const std::exception& e) {
        // The store failing (disk full, locked file) must read as a server error, never as acceptance.
        std::fprintf(stderr, "error: %s\n", e.what());
        return json(500, {{"message", std::string("Internal error: ") + e.what()}});
    }
}

ordered_json SimService::stats() const {
    ordered_json commands = ordered_json::object();
    for (const auto& [name, count] : perCommand_)
        commands[name] = count;
    return {{"requests", requests_}, {"faulted", faults_.faulted()}, {"commands", commands}};
}

SimService::Answer SimService::control(const SimRequest& request) {
    const auto& p = request.path;
    try {
        if (request.method == "GET" && p == QLatin1String("/sim/stats"))
            return json(200, stats());
        if (request.method == "GET" && p == QLatin1String("/sim/received"))
            return json(200, store_.received());
        if (request.method == "GET" && p == QLatin1String("/sim/faults"))
            return json(200, faults_.config().toJson());
        if (request.method == "POST" && p == QLatin1String("/sim/faults")) {
            const auto body = ordered_json::parse(request.body.toStdString(), nullptr, false);
            if (body.is_discarded())
                return json(400, {{"message", "The fault configuration is not JSON"}});
            faults_.set(FaultConfig::fromJson(body));
            return json(200, faults_.config().toJson());
        }
        if (request.method == "POST" && p == QLatin1String("/sim/reset")) {
            store_.reset();
            faults_ = SimFaults();
            requests_ = 0;
            perCommand_.clear();
            return json(200, {{"status", "reset"}});
        }
    } catch (const std::exception& e) {
        return json(400, {{"message", e.what()}});
    }
    return json(404, {{"message", "Unknown control request"}});
}

void SimService::send(const QPointer<QTcpSocket>& socket, const SimRequest& request, const Answer& answer) {
    if (!socket || socket->state() != QAbstractSocket::ConnectedState)
        return;
    const auto contentType =
        answer.contentType.isEmpty() ? QByteArray("application/json; charset=utf-8") : answer.contentType;
    QByteArray head = "HTTP/1.1 " + QByteArray::number(answer.status) + ' ' + reason(answer.status) + "\r\n";
    head += "Content-Type: " + contentType + "\r\n";
    head += "Content-Length: " + QByteArray::number(answer.body.size()) + "\r\n";
    head += request.closeAfterReply ? "Connection: close\r\n\r\n" : "Connection: keep-alive\r\n\r\n";
    socket->write(head + answer.body);
    if (request.closeAfterReply)
        socket->disconnectFromHost();
}
