/*
 * Routes each HTTP request to the control endpoints under /sim/, the back-office endpoints, the
 * release feed, the installer or a probe, applies the active fault configuration, and writes the
 * raw HTTP answer to the socket itself. handle parses the body, counts the request, asks SimFaults
 * for faults and records document posts, then runs the answering work at once or after a timer.
 * process maps routes to BackOffice and the release data, and processCounted wraps it in a store
 * transaction together with the post count. Request counters, answered documents and fault state
 * are shared across requests and cleared by /sim/reset.
 */
#include "SimService.h"

#include <QCryptographicHash>
#include <QSslSocket>
#include <sodium.h>
#include <stdexcept>
#ifdef Q_OS_UNIX
#include <sys/socket.h>
#endif
#include <QTcpSocket>
#include <QTimer>
#include <cstdio>
#include <exception>
#include <optional>

using nlohmann::ordered_json;

namespace {

// These are reason phrases for the statuses the simulator sends itself. Any other status, such as
// one from a fault configuration, still goes out, with the generic phrase "Status".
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

// Returns an empty object when no signing seed is set, so the feed stays unsigned. Otherwise it
// derives an Ed25519 key pair from the seed and signs a text message that binds the version,
// installer size and hex SHA-256.
nlohmann::ordered_json signedInstallerMembers(const ReleaseInfo& release) {
    if (release.signingSeed.isEmpty())
        return ordered_json::object();
    // A seed of any other length is refused rather than padded or cut.
    if (sodium_init() < 0 || release.signingSeed.size() != crypto_sign_SEEDBYTES)
        throw std::runtime_error("the update signing key is not an Ed25519 seed");
    unsigned char publicKey[crypto_sign_PUBLICKEYBYTES];
    unsigned char secretKey[crypto_sign_SECRETKEYBYTES];
    crypto_sign_seed_keypair(publicKey, secretKey,
                             reinterpret_cast<const unsigned char*>(release.signingSeed.constData()));
    const QByteArray sha256 = QCryptographicHash::hash(release.installer, QCryptographicHash::Sha256).toHex();
    // The message is a fixed first line followed by newline-terminated key=value lines. A verifier
    // must rebuild it byte for byte, so its order and format cannot change without breaking
    // verification.
    const QByteArray message = "quillmart-update-v1\nversion=" + release.version.toUtf8() +
                               "\nsize=" + QByteArray::number(release.installer.size()) + "\nsha256=" + sha256 + '\n';
    QByteArray signature(crypto_sign_BYTES, '\0');
    crypto_sign_detached(reinterpret_cast<unsigned char*>(signature.data()), nullptr,
                         reinterpret_cast<const unsigned char*>(message.constData()),
                         static_cast<unsigned long long>(message.size()), secretKey);
    // The secret key is wiped from the stack as soon as the signature exists.
    sodium_memzero(secretKey, sizeof secretKey);
    // The signature is detached and base64-encoded, and the size and hash sent are the same values
    // that were signed.
    return {{"installerSize", release.installer.size()},
            {"installerSha256", sha256.toStdString()},
            {"signature", signature.toBase64().toStdString()}};
}

SimService::SimService(BackOffice& backOffice, SimStore& store, ReleaseInfo release, QObject* parent)
    : QObject(parent), backOffice_(backOffice), store_(store), release_(std::move(release)) {}

// Only exact paths match. The authentication and POS paths work with or without a trailing slash,
// but the configuration path only with it. Anything else, including other methods, is NotFound.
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
    // A guarded pointer lets delayed work find out that the socket was deleted in the meantime
    // instead of touching it.
    QPointer<QTcpSocket> sock(socket);
    // Control requests skip counting and faults, so stats can always be read and faults changed.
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
        // A body that is not JSON is not rejected here. It still counts under an empty command
        // name and may be faulted; process answers it with 400 later.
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

    // Every non-control request counts, including NotFound ones, which are counted under the empty
    // command name.
    ++requests_;
    ++perCommand_[command];
    // This is called once per request, before any delay, so after, everyNth and limit follow
    // arrival order rather than answer order.
    const auto fault = faults_.next(QString::fromStdString(command));
    // Every post of a document counts, whatever happens to it next, so repeated uploads show up. One handled at
    // once is counted in the transaction that stores it; any other (delayed, or answered by a fault) right here.
    std::optional<std::pair<int, QString>> document;
    bool countWhenProcessed = false;
    if (bodyIsJson) {
        if (const auto id = BackOffice::documentIdentity(body)) {
            document = std::make_pair(int(id->first), id->second);
            // A document posted again after an earlier post of it was answered with 200 counts as
            // a repost after answer.
            if (answered_.count(*document))
                ++repostsAfterAnswer_;
            // Example: a document post with no fault is counted inside processCounted's
            // transaction. With delayMs 500 or status 503, it is counted here immediately instead.
            countWhenProcessed = fault.delayMs <= 0 && !fault.skipsProcessing();
            if (!countWhenProcessed)
                countPost(*document);
        }
    }

    // Everything the work needs is captured by value, so it is still valid when a timer runs it
    // later; only this and the guarded socket are shared.
    auto work = [this, sock, request, route, body, bodyIsJson, command, fault, document, countWhenProcessed]() {
        std::fprintf(stderr, "%s %s %s%s\n", request.method.constData(), qPrintable(request.path), command.c_str(),
                     fault.any() ? " [fault]" : "");
        // Faults are checked in a fixed order, so when several are set only the first applies:
        // close, reset, endless, body, status, nonJson, refuse. delayMs and instatus combine with
        // normal processing.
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
                // abort drops pending data and closes at once. On Unix, the linger 0 set above
                // makes the peer see a reset; elsewhere only abort is done.
                sock->abort();
            }
            return;
        }
        if (fault.endless) {
            sendEndless(sock);
            return;
        }
        if (!fault.body.empty()) {
            // A custom body uses the fault status when one is set, so status plus body sends that
            // body under that status.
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
        // countWhenProcessed is only true when document is set, so dereferencing it here is
        // guarded.
        auto answer = countWhenProcessed ? processCounted(route, request, body, *document)
                                         : process(route, request, body, bodyIsJson);
        // A document joins answered_ only when its 200 can still be written; with the socket gone,
        // a later post of it is not counted as a repost after answer.
        if (document && answer.status == 200 && sock && sock->state() == QAbstractSocket::ConnectedState)
            answered_.insert(*document);
        // instatus changes only a reply that parses as a JSON object; other answers pass
        // unchanged. The added member name starts with a literal double-quote character.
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
    // The timer is parented to this service. The request is processed after the delay, not before
    // it.
    if (fault.delayMs > 0)
        QTimer::singleShot(fault.delayMs, this, work);
    else
        work();
}

SimService::Answer SimService::process(Route route, const SimRequest& request, const ordered_json& body,
                                       bool bodyIsJson) {
    // An exception from the back office or the store becomes a 500 answer carrying its message.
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
            // The download URL points back at this same listener, using the scheme and local port
            // the request arrived on, always on 127.0.0.1.
            const auto base = QStringLiteral("%1://127.0.0.1:%2")
                                  .arg(request.tls ? QStringLiteral("https") : QStringLiteral("http"))
                                  .arg(request.localPort);
            ordered_json feed = {{"version", release_.version.toStdString()},
                                 {"downloadUrl", QString(base + QLatin1String(kInstallerPath)).toStdString()},
                                 {"releaseDate", release_.releaseDate.toStdString()},
                                 {"releaseNotes", release_.releaseNotes.toStdString()}};
            // update merges the signing members into the feed and adds nothing when it is
            // unsigned.
            feed.update(signedInstallerMembers(release_));
            return json(200, feed);
        }
        case Route::Installer:
            // The installer bytes are served exactly as set in the release info.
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

// Counting errors are only logged, so a post whose count fails still gets its answer.
void SimService::countPost(const std::pair<int, QString>& document) {
    try {
        store_.countPost(SimStore::Kind(document.first), document.second);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "error: %s\n", e.what());
    }
}

SimService::Answer SimService::processCounted(Route route, const SimRequest& request, const ordered_json& body,
                                              const std::pair<int, QString>& document) {
    try {
        // The post count and whatever the back office stores share one transaction. process turns
        // its own exceptions into a 500 answer without throwing, so such a post is still committed
        // here. Only errors that escape to the catch below leave the transaction uncommitted.
        SimStore::Transaction transaction(store_);
        countPost(document);
        Answer answer = process(route, request, body, true);
        transaction.commit();
        return answer;
    } catch (const std::exception& e) {
        // Nothing the post wrote is kept: it reads as a server error, never as acceptance, and still counts.
        std::fprintf(stderr, "error: %s\n", e.what());
        countPost(document);
        return json(500, {{"message", std::string("Internal error: ") + e.what()}});
    }
}

// The counters cover the time since start or the last reset, and faulted is the running total
// across configurations.
ordered_json SimService::stats() const {
    ordered_json commands = ordered_json::object();
    for (const auto& [name, count] : perCommand_)
        commands[name] = count;
    return {{"requests", requests_},
            {"faulted", faults_.faulted()},
            {"commands", commands},
            {"repostsAfterAnswer", repostsAfterAnswer_}};
}

// Only these exact method and path pairs are served. A wrongly typed fault configuration or a
// store error becomes 400 with the exception text.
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
            // fromJson throws before set is reached, so a rejected configuration leaves the
            // previous one active.
            faults_.set(FaultConfig::fromJson(body));
            return json(200, faults_.config().toJson());
        }
        if (request.method == "POST" && p == QLatin1String("/sim/reset")) {
            store_.reset();
            // Replacing the whole SimFaults also clears the running faulted total and turns all
            // faults off.
            faults_ = SimFaults();
            requests_ = 0;
            perCommand_.clear();
            answered_.clear();
            repostsAfterAnswer_ = 0;
            return json(200, {{"status", "reset"}});
        }
    } catch (const std::exception& e) {
        return json(400, {{"message", e.what()}});
    }
    return json(404, {{"message", "Unknown control request"}});
}

// Writes headers without Content-Length and with Connection: close, then opens a JSON array that
// is never closed. It keeps appending items as the socket drains and does nothing if the socket is
// already gone.
void SimService::sendEndless(const QPointer<QTcpSocket>& socket) {
    if (!socket || socket->state() != QAbstractSocket::ConnectedState)
        return;
    socket->write("HTTP/1.1 200 OK\r\nContent-Type: application/json; charset=utf-8\r\nConnection: close\r\n\r\n"
                  "{\"data\":{\"numberofproducts\":1,\"items\":[");
    // Built once and shared by every endless answer: a block of 1000 items.
    static const QByteArray items = QByteArray(R"({"p_code":"ENDLESS","p_name":"Endless"},)").repeated(1000);
    const auto topUp = [socket] {
        // The queue is refilled until at least 1 MiB (1 << 20 bytes) is waiting to be written. It
        // stops once the socket is deleted or no longer connected.
        while (socket && socket->state() == QAbstractSocket::ConnectedState && socket->bytesToWrite() < (1 << 20))
            socket->write(items);
    };
    // Queued: a TLS socket reports written bytes from inside write(), and a direct call would recurse.
    connect(socket, &QTcpSocket::bytesWritten, socket, topUp, Qt::QueuedConnection);
    // On a TLS socket, progress on encrypted bytes also triggers a refill.
    if (auto* tls = qobject_cast<QSslSocket*>(socket.data()))
        connect(tls, &QSslSocket::encryptedBytesWritten, tls, topUp, Qt::QueuedConnection);
    topUp();
}

// Writes the status line, headers and body in one write. Content-Length is the body's byte size,
// so keep-alive clients can find the end. Nothing is sent to a socket that is gone or no longer
// connected, for example after a delay.
void SimService::send(const QPointer<QTcpSocket>& socket, const SimRequest& request, const Answer& answer) {
    if (!socket || socket->state() != QAbstractSocket::ConnectedState)
        return;
    const auto contentType =
        answer.contentType.isEmpty() ? QByteArray("application/json; charset=utf-8") : answer.contentType;
    QByteArray head = "HTTP/1.1 " + QByteArray::number(answer.status) + ' ' + reason(answer.status) + "\r\n";
    head += "Content-Type: " + contentType + "\r\n";
    head += "Content-Length: " + QByteArray::number(answer.body.size()) + "\r\n";
    // The connection mode mirrors the request: the connection is closed only when the client asked
    // for it.
    head += request.closeAfterReply ? "Connection: close\r\n\r\n" : "Connection: keep-alive\r\n\r\n";
    socket->write(head + answer.body);
    if (request.closeAfterReply)
        socket->disconnectFromHost();
}
