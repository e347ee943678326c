/*
 * Serves the display pages and the display web sockets behind the pairing key. The Listener
 * accepts TCP connections, caps their number and aborts those silent past the request time-out.
 * handleRequest checks the key segment of every path, serves files through resolveStaticPath, and
 * lets a paired "/<key>/ws" upgrade through, recording its socket in upgrading_. acceptWebSockets
 * checks the connection again, links it to its TCP socket and keeps per-display state. The
 * heartbeat pings displays and drops silent ones, and drop() is the one path that removes a
 * client; order-done is the only message passed on.
 */
#include "maintenance/OrderServer.h"

#include "common/AppPaths.h"
#include "common/Log.h"
#include "maintenance/DisplayPairing.h"

#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QHttpServerRequest>
#include <QHttpServerResponder>
#include <QNetworkInterface>
#include <QTcpServer>
#include <QTimer>
#include <QWebSocket>

#include <algorithm>
#include <nlohmann/json.hpp>
#include <stdexcept>

namespace {

QByteArray mimeTypeOf(const QString& path) {
    static const QHash<QString, QByteArray> types{
        {QStringLiteral("html"), "text/html; charset=utf-8"},
        {QStringLiteral("htm"), "text/html; charset=utf-8"},
        {QStringLiteral("css"), "text/css; charset=utf-8"},
        {QStringLiteral("js"), "text/javascript; charset=utf-8"},
        {QStringLiteral("json"), "application/json"},
        {QStringLiteral("txt"), "text/plain; charset=utf-8"},
        {QStringLiteral("svg"), "image/svg+xml"},
        {QStringLiteral("png"), "image/png"},
        {QStringLiteral("jpg"), "image/jpeg"},
        {QStringLiteral("jpeg"), "image/jpeg"},
        {QStringLiteral("ico"), "image/x-icon"},
        {QStringLiteral("woff2"), "font/woff2"},
    };
    // A missing or unknown suffix is served as application/octet-stream; the suffix is lowercased
    // first, so "LOGO.PNG" gets image/png.
    return types.value(QFileInfo(path).suffix().toLower(), "application/octet-stream");
}

QString methodName(QHttpServerRequest::Method method) {
    switch (method) {
    case QHttpServerRequest::Method::Get:
        return QStringLiteral("GET");
    case QHttpServerRequest::Method::Head:
        return QStringLiteral("HEAD");
    case QHttpServerRequest::Method::Post:
        return QStringLiteral("POST");
    case QHttpServerRequest::Method::Put:
        return QStringLiteral("PUT");
    case QHttpServerRequest::Method::Delete:
        return QStringLiteral("DELETE");
    case QHttpServerRequest::Method::Options:
        return QStringLiteral("OPTIONS");
    case QHttpServerRequest::Method::Patch:
        return QStringLiteral("PATCH");
    default:
        return QStringLiteral("OTHER");
    }
}

// One line per request: time, method, path, status and elapsed time.
QString requestLine(QHttpServerRequest::Method method, const QString& path, int status, qint64 elapsedUs) {
    return QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")) + QLatin1Char(' ') +
           methodName(method) + QLatin1Char(' ') + path + QLatin1Char(' ') + QString::number(status) +
           QLatin1Char(' ') + QString::number(static_cast<double>(elapsedUs) / 1000.0, 'f', 3) + QStringLiteral("ms");
}

void logRequest(QHttpServerRequest::Method method, const QString& path, int status, qint64 elapsedUs) {
    diagnostic(requestLine(method, path, status, elapsedUs));
}

} // namespace

// Accepts the server's connections: at most maxConnections at once (the ones over it are closed at once), and each
// one closed when it stays silent for the request time-out before it becomes a display (handleRequest then stops
// the timer; the display's own idle rule takes over).
class OrderServer::Listener : public QTcpServer {
public:
    explicit Listener(QObject* parent) : QTcpServer(parent) {}
    std::chrono::milliseconds requestTimeout = defaultRequestTimeout;

    // Deleting the timer, found by its object name, ends the request time-out for good; a later
    // readyRead has no timer to restart.
    static void stopRequestTimer(QTcpSocket* socket) { delete socket->findChild<QTimer*>(timerName()); }

protected:
    void incomingConnection(qintptr descriptor) override {
        auto* socket = new QTcpSocket(this);
        if (!socket->setSocketDescriptor(descriptor)) {
            delete socket;
            return;
        }
        // Over the cap, the socket is aborted at once. Only the first refusal of a run is logged,
        // and refusing_ resets with the next accepted connection.
        if (open_ >= maxConnections) {
            if (!refusing_)
                diagnostic(QStringLiteral("Order display server: connections over %1 are closed").arg(maxConnections));
            refusing_ = true;
            socket->abort();
            socket->deleteLater();
            return;
        }
        refusing_ = false;
        ++open_;
        // Counted out once, whatever closes it. (The HTTP server deletes a page connection when it closes; a
        // display's goes with its web socket, see drop().)
        connect(socket, &QTcpSocket::disconnected, this, [this, socket] {
            if (socket->property(countedOut).toBool())
                return;
            socket->setProperty(countedOut, true);
            --open_;
        });
        auto* timer = new QTimer(socket);
        timer->setObjectName(timerName());
        timer->setSingleShot(true);
        timer->setInterval(requestTimeout);
        connect(timer, &QTimer::timeout, socket, &QTcpSocket::abort);
        // Each readyRead restarts the time-out, so it measures silence, not the age of the
        // connection.
        connect(socket, &QTcpSocket::readyRead, timer, qOverload<>(&QTimer::start));
        // It starts at once, so a connection that never sends anything is aborted after
        // requestTimeout.
        timer->start();
        addPendingConnection(socket);
    }

private:
    static QString timerName() { return QStringLiteral("requestTimer"); }
    static constexpr const char* countedOut = "quillmartCountedOut";
    // The number of accepted connections not yet disconnected, compared with maxConnections.
    int open_ = 0;
    bool refusing_ = false;
};

OrderServer::OrderServer(QString staticFolder, QString displayKey, QObject* parent)
    : QAbstractHttpServer(parent), root_(std::move(staticFolder)), key_(std::move(displayKey)),
      heartbeat_(new QTimer(this)) {
    connect(this, &QAbstractHttpServer::newWebSocketConnection, this, &OrderServer::acceptWebSockets);
    connect(heartbeat_, &QTimer::timeout, this, &OrderServer::checkIdle);
    // This also starts the heartbeat, at a third of the idle time-out.
    setIdleTimeout(defaultIdleTimeout);
}

OrderServer::~OrderServer() {
    // The lists are copied and cleared first, and each client is disconnected from this, so that
    // no handler or drop() runs while the sockets are aborted.
    const QList<QWebSocket*> open = clients_;
    clients_.clear();
    state_.clear();
    // Before the listener and the connections it holds.
    for (QWebSocket* client : open) {
        client->disconnect(this);
        client->abort();
        delete client;
    }
}

QString OrderServer::defaultStaticFolder() {
    return QDir(assetsDir()).filePath(QStringLiteral("Webserver"));
}

void OrderServer::setRequestTimeout(std::chrono::milliseconds timeout) {
    requestTimeout_ = timeout;
    // A running listener applies the new time-out to the connections it accepts from now on.
    // Before startWebServer the value waits in requestTimeout_ and is copied then.
    if (listener_)
        listener_->requestTimeout = timeout;
}

void OrderServer::logRefusal(const QString& line) {
    // Each window of refusalLogWindow_ logs at most maxLoggedRefusals lines. The first refusal
    // after a window ends reports the previous window's unlogged count and opens a new window.
    if (!refusalWindow_.isValid() || refusalWindow_.elapsed() >= refusalLogWindow_.count()) {
        writeUnloggedRefusals();
        refusalWindow_.start();
        refusalsLogged_ = 0;
    }
    if (refusalsLogged_ < maxLoggedRefusals) {
        ++refusalsLogged_;
        diagnostic(line);
        return;
    }
    // Only the first unlogged refusal of a window writes the notice and schedules the report;
    // later ones only add to the count.
    if (refusalsUnlogged_++ == 0) {
        diagnostic(QStringLiteral("Order display server: more than %1 refused requests within %2 s; the rest are "
                                  "counted, not logged")
                       .arg(maxLoggedRefusals)
                       .arg(double(refusalLogWindow_.count()) / 1000.0));
        // The count is said when the window ends, whether or not anything else is refused after it.
        const auto left = std::max<qint64>(0, refusalLogWindow_.count() - refusalWindow_.elapsed());
        // If a new window has already reported the count, the count is zero when this fires, and
        // writeUnloggedRefusals writes nothing.
        QTimer::singleShot(std::chrono::milliseconds(left), this, &OrderServer::writeUnloggedRefusals);
    }
}

void OrderServer::writeUnloggedRefusals() {
    if (refusalsUnlogged_ == 0)
        return;
    diagnostic(QStringLiteral("Order display server: %1 refused requests were not logged").arg(refusalsUnlogged_));
    refusalsUnlogged_ = 0;
}

void OrderServer::setIdleTimeout(std::chrono::milliseconds timeout) {
    idleTimeout_ = timeout;
    // Pinging every third of the time-out gives a live display about three chances to answer; for
    // example, a 30 s idle time-out pings every 10 s. The 10 ms floor keeps a tiny time-out from
    // making the interval zero.
    heartbeat_->start(std::max<std::chrono::milliseconds>(timeout / 3, std::chrono::milliseconds(10)));
}

namespace {
QString hostText(const QHostAddress& address) {
    return address == QHostAddress::AnyIPv4 ? QStringLiteral("0.0.0.0") : address.toString();
}
} // namespace

bool OrderServer::startWebServer(const QHostAddress& address, quint16 port) {
    if (!QFileInfo(root_).isDir())
        throw std::runtime_error("Order display folder not found: " + root_.toStdString());
    // The root is made canonical once here; resolveStaticPath compares resolved files against a
    // canonical root.
    root_ = QFileInfo(root_).canonicalFilePath();

    auto* listener = new Listener(this);
    // On failure, nothing is bound and the listener is deleted; lastError_ keeps the reason for
    // setEnabled's message.
    if (!listener->listen(address, port)) {
        lastError_ = listener->errorString();
        diagnostic(QStringLiteral("Error starting server: ") + lastError_);
        delete listener;
        return false;
    }
    listener->requestTimeout = requestTimeout_;
    bind(listener);
    listener_ = listener;
    address_ = address;
    // serverPort() is stored rather than port, so a requested 0 becomes the port actually chosen.
    port_ = listener->serverPort();
    diagnostic(QStringLiteral("Server running on http://") + hostText(address_) + QLatin1Char(':') +
               QString::number(port_));
    diagnostic(QStringLiteral("Server running on http://localhost:") + QString::number(port_));
    return true;
}

bool OrderServer::listenOn(const QHostAddress& address) {
    if (!listener_)
        return false;
    if (address == address_)
        return true;
    // The same listener is closed and opened again: the connections it accepted (their sockets are its children)
    // stay open.
    listener_->close();
    if (!listener_->listen(address, port_)) {
        lastError_ = listener_->errorString();
        diagnostic(QStringLiteral("Error starting server: ") + lastError_);
        // After a failed move, the old address is tried again so the server keeps listening where
        // it was; if that also fails, it is left not listening.
        if (!listener_->listen(address_, port_))
            diagnostic(QStringLiteral("Order displays: could not listen on ") + hostText(address_) +
                       QStringLiteral(" again: ") + listener_->errorString());
        return false;
    }
    address_ = address;
    diagnostic(QStringLiteral("Server running on http://") + hostText(address_) + QLatin1Char(':') +
               QString::number(port_));
    // Accepted connections survive the restart, so moving to loopback drops every display
    // connected from elsewhere.
    if (address.isLoopback()) {
        const QList<QWebSocket*> open = clients_;
        for (QWebSocket* client : open)
            if (!client->peerAddress().isLoopback())
                drop(client, QStringLiteral("displays switched off"));
    }
    return true;
}

bool OrderServer::isOwnOrigin(const QString& origin, quint16 port) {
    const QUrl url(origin, QUrl::StrictMode);
    if (!url.isValid() || url.scheme() != QLatin1String("http") || url.port() != int(port) || !url.path().isEmpty() ||
        url.hasQuery() || !url.userInfo().isEmpty())
        return false;
    const QString host = url.host();
    if (host == QLatin1String("localhost"))
        return true;
    // Any host name other than localhost fails, because QHostAddress accepts only address
    // literals.
    const QHostAddress address(host);
    if (address.isNull())
        return false;
    const QList<QHostAddress> own = QNetworkInterface::allAddresses();
    // The host must be one of this machine's own addresses, so only pages served from the till's
    // interfaces may connect.
    return std::any_of(own.begin(), own.end(), [&](const QHostAddress& a) { return a.isEqual(address); });
}

std::optional<QString> OrderServer::resolveStaticPath(const QString& root, const QString& urlPath) {
    // Decode once, completely, then judge the segments: "%2e%2e", "%2f" and "%5c" are caught like their plain
    // forms. Nothing is decoded a second time.
    const QString decoded = QUrl::fromPercentEncoding(urlPath.toUtf8());
    if (decoded.contains(QLatin1Char('\\')) || decoded.contains(QChar(0)) || decoded.contains(QLatin1Char(':')))
        return std::nullopt;
    QStringList segments;
    // SkipEmptyParts folds empty segments away: "/a//b/" becomes a/b.
    for (const QString& segment : decoded.split(QLatin1Char('/'), Qt::SkipEmptyParts)) {
        // No way up, and no hidden files.
        if (segment == QLatin1String("..") || segment.startsWith(QLatin1Char('.')))
            return std::nullopt;
        segments << segment;
    }
    const QString canonicalRoot = QFileInfo(root).canonicalFilePath();
    // canonicalFilePath is empty when the folder no longer exists; then nothing is served.
    if (canonicalRoot.isEmpty())
        return std::nullopt;
    QString candidate = QDir(canonicalRoot).filePath(segments.join(QLatin1Char('/')));
    QFileInfo info(candidate);
    if (info.isDir())
        info = QFileInfo(QDir(candidate).filePath(QStringLiteral("index.html")));
    if (!info.isFile())
        return std::nullopt;
    // Links inside the folder must not lead out of it either.
    const QString resolved = info.canonicalFilePath();
    // The added "/" keeps a sibling folder whose name merely begins with the root's from passing;
    // a link inside that resolves outside fails here.
    if (!resolved.startsWith(canonicalRoot + QLatin1Char('/')))
        return std::nullopt;
    return resolved;
}

namespace {

bool isWebSocketUpgrade(const QHttpServerRequest& request) {
    return request.value(QByteArrayLiteral("upgrade")).compare(QByteArrayLiteral("websocket"), Qt::CaseInsensitive) ==
           0;
}

// A request path as the log shows it: the first segment (the display key, or a guess at it) is never written.
QString loggablePath(const QString& path) {
    const qsizetype slash = path.indexOf(QLatin1Char('/'), 1);
    const QString rest = slash < 0 ? QString() : path.mid(slash);
    return QStringLiteral("/*") + rest.left(200);
}

// What a display sent, read without building a document: the top-level "type" and "id" when they are strings.
// Nesting deeper than a display message needs stops the reading.
class DisplayMessageReader : public nlohmann::json_sax<nlohmann::json> {
public:
    bool isObject = false;
    std::optional<std::string> type, id;

    bool null() override { return scalar(); }
    bool boolean(bool) override { return scalar(); }
    bool number_integer(number_integer_t) override { return scalar(); }
    bool number_unsigned(number_unsigned_t) override { return scalar(); }
    bool number_float(number_float_t, const string_t&) override { return scalar(); }
    bool binary(binary_t&) override { return scalar(); }
    bool string(string_t& value) override {
        // Only strings directly in the top-level object count; a nested "type" sits at depth 2 and
        // is ignored.
        if (depth_ == 1 && key_ == "type")
            type = value;
        else if (depth_ == 1 && key_ == "id")
            id = value;
        return scalar();
    }
    bool start_object(std::size_t) override {
        if (depth_ == 0)
            isObject = true;
        // Returning false stops the parse, so a ninth level of nesting makes sax_parse fail, and
        // the message is refused.
        return ++depth_ <= maxDepth;
    }
    bool key(string_t& value) override {
        key_ = value;
        return true;
    }
    bool end_object() override {
        --depth_;
        return true;
    }
    // An array at depth 0 stops the parse at once, so a bare array is never a display message.
    bool start_array(std::size_t) override { return depth_ > 0 && ++depth_ <= maxDepth; }
    bool end_array() override {
        --depth_;
        return true;
    }
    bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception&) override {
        isObject = false;
        return false;
    }

private:
    static constexpr int maxDepth = 8;
    // A scalar at depth 0 is a bare top-level value such as 42, and it stops the parse.
    bool scalar() { return depth_ > 0; }
    int depth_ = 0;
    std::string key_;
};

// A display's text as the log may show it: printable ASCII, everything else escaped, at most 40 characters.
QString escapedForLog(const std::string& text) {
    QString out;
    // Bytes are read unsigned, so UTF-8 bytes 0x80 to 0xFF print as \xNN. Only the first 40 bytes
    // are shown, and "..." marks the cut.
    for (const unsigned char c : text.substr(0, 40)) {
        if (c == '"' || c == '\\')
            out += QLatin1Char('\\') + QLatin1Char(char(c));
        else if (c >= 0x20 && c < 0x7f)
            out += QLatin1Char(char(c));
        else
            out += QStringLiteral("\\x%1").arg(uint(c), 2, 16, QLatin1Char('0'));
    }
    if (text.size() > 40)
        out += QStringLiteral("...");
    return out;
}

} // namespace

std::optional<QString> OrderServer::pairedPath(const QString& path) const {
    if (!path.startsWith(QLatin1Char('/')))
        return std::nullopt;
    const qsizetype slash = path.indexOf(QLatin1Char('/'), 1);
    // With no second slash, the whole rest is the key: "/abc" presents "abc" and gives an empty
    // rest, while "/abc/x" gives "/x".
    const QString presented = path.mid(1, slash < 0 ? -1 : slash - 1);
    if (!displaypairing::matches(presented, key_))
        return std::nullopt;
    // An empty string, as opposed to nullopt, marks "/<key>" without its slash, which
    // handleRequest redirects.
    return slash < 0 ? QString() : path.mid(slash);
}

bool OrderServer::handleRequest(const QHttpServerRequest& request, QTcpSocket* socket) {
    QElapsedTimer timer;
    timer.start();
    // The path is kept percent-encoded: pairedPath compares the raw key segment, and
    // resolveStaticPath decodes the rest exactly once.
    const QString path = request.url().path(QUrl::FullyEncoded);
    const QString logged = loggablePath(path);
    const std::optional<QString> rest = pairedPath(path);
    // refuse answers in plain text and logs through the rate-limited logRefusal, with the key
    // segment masked.
    const auto refuse = [&](QHttpServerResponder::StatusCode status, const QByteArray& body) {
        makeResponder(request, socket).write(body, "text/plain; charset=utf-8", status);
        logRefusal(requestLine(request.method(), logged, int(status), timer.nsecsElapsed() / 1000));
    };
    const QByteArray notPaired = "This display is not paired with the till. Open the address shown on the till's "
                                 "Order Displays screen (or scan its QR code).\n";

    // A web-socket handshake is accepted by answering nothing here: the server's own web-socket handler then takes
    // the connection over. A refused one gets its answer here and the connection is closed.
    if (isWebSocketUpgrade(request)) {
        const QString origin = QString::fromUtf8(request.value(QByteArrayLiteral("origin")));
        if (!rest) {
            refuse(QHttpServerResponder::StatusCode::Forbidden, notPaired);
        } else if (*rest != QLatin1String("/ws")) {
            refuse(QHttpServerResponder::StatusCode::NotFound, "Not a websocket path\n");
        } else if (!origin.isEmpty() && !isOwnOrigin(origin, port_)) {
            refuse(QHttpServerResponder::StatusCode::Forbidden, "Only the till's own pages may connect\n");
        } else if (clients_.size() >= maxClients) {
            refuse(QHttpServerResponder::StatusCode::ServiceUnavailable, "Too many displays\n");
        } else {
            // upgrading_ holds QPointers; null entries are sockets already destroyed, pruned
            // before the new one is added.
            upgrading_.removeAll(nullptr);
            upgrading_.append(socket);
            // The request timer is removed so that a quiet but open web socket is not aborted;
            // from here the heartbeat watches it.
            Listener::stopRequestTimer(socket);
            logRequest(request.method(), logged, 101, timer.nsecsElapsed() / 1000);
            return true;
        }
        return false;
    }
    if (!rest) {
        refuse(QHttpServerResponder::StatusCode::Forbidden, notPaired);
        return true;
    }
    const auto method = request.method();
    // Only GET and HEAD serve files; any other method, even on a paired path, gets 405.
    if (method != QHttpServerRequest::Method::Get && method != QHttpServerRequest::Method::Head) {
        refuse(QHttpServerResponder::StatusCode::MethodNotAllowed, "Method not allowed\n");
        return true;
    }
    QHttpServerResponder responder = makeResponder(request, socket);
    const QHttpServerResponder::HeaderList common{
        {"Cache-Control", "no-cache"}, {"X-Content-Type-Options", "nosniff"}, {"Referrer-Policy", "no-referrer"}};
    if (rest->isEmpty()) {
        // "/<key>" without the slash: the pages' relative links need it.
        responder.writeStatusLine(QHttpServerResponder::StatusCode::MovedPermanently);
        responder.writeHeaders(common);
        // Location repeats the path as requested, still encoded, plus a slash: "/abc" becomes
        // "/abc/".
        responder.writeHeader("Location", path.toUtf8() + '/');
        responder.writeHeader("Content-Length", "0");
        responder.writeBody(QByteArray());
        logRequest(method, logged, 301, timer.nsecsElapsed() / 1000);
        return true;
    }
    const std::optional<QString> file = resolveStaticPath(root_, *rest);
    QFile content(file.value_or(QString()));
    // A refused path, a missing file and an unreadable file all give the same 404.
    if (!file || !content.open(QIODevice::ReadOnly)) {
        refuse(QHttpServerResponder::StatusCode::NotFound, "Not found\n");
        return true;
    }
    // HEAD reads nothing but still states the file's full size as its Content-Length.
    const QByteArray body = method == QHttpServerRequest::Method::Head ? QByteArray() : content.readAll();
    responder.writeStatusLine(QHttpServerResponder::StatusCode::Ok);
    responder.writeHeaders(common);
    responder.writeHeader("Content-Type", mimeTypeOf(*file));
    responder.writeHeader(
        "Content-Length",
        QByteArray::number(method == QHttpServerRequest::Method::Head ? content.size() : body.size()));
    responder.writeBody(body);
    logRequest(method, logged, 200, timer.nsecsElapsed() / 1000);
    return true;
}

void OrderServer::missingHandler(const QHttpServerRequest& request, QTcpSocket* socket) {
    // Upgrades get no answer here, so the web-socket handler can take them over.
    if (!isWebSocketUpgrade(request))
        makeResponder(request, socket).write(QHttpServerResponder::StatusCode::NotFound);
}

void OrderServer::acceptWebSockets() {
    while (hasPendingWebSocketConnections()) {
        // release() hands over ownership; parenting the client to the server ties its lifetime to
        // the server's at the latest.
        QWebSocket* client = nextPendingWebSocketConnection().release();
        client->setParent(this);
        // The handshake was judged in handleRequest; judged again here, where the connection is known for sure.
        const std::optional<QString> rest = pairedPath(client->requestUrl().path(QUrl::FullyEncoded));
        const QString origin = client->origin();
        QString refusal;
        // Every failed pairing, path or origin check is reported with the same reason, "not
        // paired".
        if (!rest || *rest != QLatin1String("/ws") || (!origin.isEmpty() && !isOwnOrigin(origin, port_)))
            refusal = QStringLiteral("not paired");
        else if (clients_.size() >= maxClients)
            refusal = QStringLiteral("too many displays");
        if (!refusal.isEmpty()) {
            logRefusal(QStringLiteral("WebSocket refused: ") + refusal);
            client->close(QWebSocketProtocol::CloseCodePolicyViolated, refusal);
            client->deleteLater();
            continue;
        }
        Client state;
        state.number = nextClientNumber_++;
        // The TCP socket is found among those recorded in handleRequest by peer address and port.
        // Without a match, state.tcp stays null and sendTo skips the backlog check.
        for (const QPointer<QTcpSocket>& tcp : upgrading_)
            if (tcp && tcp->peerPort() == client->peerPort() && tcp->peerAddress() == client->peerAddress())
                state.tcp = tcp;
        upgrading_.removeAll(state.tcp);
        upgrading_.removeAll(nullptr);
        state.lastHeard.start();
        // Both whole messages and single frames from a display are capped at maxMessageSize.
        client->setMaxAllowedIncomingMessageSize(maxMessageSize);
        client->setMaxAllowedIncomingFrameSize(maxMessageSize);
        diagnostic(QStringLiteral("WebSocket connection established with protocol: ") +
                   escapedForLog(client->subprotocol().toStdString()) +
                   QStringLiteral(" (display %1 from %2)").arg(state.number).arg(client->peerAddress().toString()));
        state_.insert(client, state);
        clients_.append(client);
        connect(client, &QWebSocket::textMessageReceived, this,
                [this, client](const QString& message) { onTextMessage(client, message); });
        connect(client, &QWebSocket::binaryMessageReceived, this,
                [this, client](const QByteArray& message) { onBinaryMessage(client, message); });
        // A pong resets the idle clock without counting as a message.
        connect(client, &QWebSocket::pong, this, [this, client] {
            if (state_.contains(client))
                state_[client].lastHeard.restart();
        });
        connect(client, &QWebSocket::disconnected, this, [this, client] {
            if (state_.contains(client)) {
                const Client& s = state_[client];
                diagnostic(QStringLiteral("WebSocket connection closed (display %1: %2 messages, %3 refused)")
                               .arg(s.number)
                               .arg(s.messages)
                               .arg(s.refused));
            }
            // drop() returns at once for a client already removed, so every close path may call
            // it.
            drop(client, QString());
        });
        connect(client, qOverload<QAbstractSocket::SocketError>(&QWebSocket::error), this,
                [this, client](QAbstractSocket::SocketError) {
                    if (state_.contains(client))
                        diagnostic(QStringLiteral("WebSocket error: ") + client->errorString() +
                                   QStringLiteral(" (display %1)").arg(state_[client].number));
                    drop(client, QString());
                });
        // This is emitted after the state is stored, so a handler may sendTo the client at once,
        // as the publisher does with the cart.
        emit clientConnected(client);
    }
}

OrderServer::Client* OrderServer::heardFrom(QWebSocket* client) {
    const auto it = state_.find(client);
    // Messages from a client already dropped are ignored.
    if (it == state_.end())
        return nullptr;
    it->lastHeard.restart();
    ++it->messages;
    return &*it;
}

void OrderServer::onTextMessage(QWebSocket* client, const QString& message) {
    Client* heard = heardFrom(client);
    if (!heard)
        return;
    Client& state = *heard;
    const QByteArray utf8 = message.toUtf8();
    DisplayMessageReader reader;
    const bool whole = nlohmann::json::sax_parse(utf8.constData(), utf8.constData() + utf8.size(), &reader);
    // Refused: invalid JSON, nesting past the limit, a top level that is not an object, or no
    // string "type".
    if (!whole || !reader.isObject || !reader.type) {
        ++state.refused;
        logMessageOnce(client, QStringLiteral("not a display message"), QString(), utf8.size(), false);
        return;
    }
    const std::string& type = *reader.type;
    // An order-done without a string id is refused like any other kind.
    const bool orderDone = type == "order-done" && reader.id.has_value();
    // Unknown types are logged as "other", so loggedKinds holds at most six kinds however many
    // types a display invents.
    const QString kind = type == "order-done" || type == "cart" || type == "order" ? QString::fromStdString(type)
                                                                                   : QStringLiteral("other");
    if (!orderDone)
        ++state.refused;
    logMessageOnce(client, kind, QLatin1Char('"') + escapedForLog(type) + QLatin1Char('"'), utf8.size(), orderDone);
    if (orderDone)
        emit orderDoneReceived(client, QString::fromStdString(*reader.id));
}

void OrderServer::onBinaryMessage(QWebSocket* client, const QByteArray& message) {
    Client* state = heardFrom(client);
    if (!state)
        return;
    ++state->refused;
    logMessageOnce(client, QStringLiteral("binary"), QString(), message.size(), false);
}

// One line per kind of message and display: a display sending the same kind again and again writes nothing more.
void OrderServer::logMessageOnce(QWebSocket* client, const QString& kind, const QString& type, qint64 size,
                                 bool passed) {
    Client& state = state_[client];
    if (state.loggedKinds.contains(kind))
        return;
    state.loggedKinds.insert(kind);
    const QString what = type.isEmpty() ? kind : type;
    diagnostic(QStringLiteral("Order display %1: %2 %3 message, %4 bytes%5")
                   .arg(state.number)
                   .arg(passed ? QStringLiteral("received") : QStringLiteral("refused"))
                   .arg(what)
                   .arg(size)
                   .arg(passed ? QString() : QStringLiteral(" (a display may send only order-done)")));
}

void OrderServer::checkIdle() {
    const QList<QWebSocket*> open = clients_;
    for (QWebSocket* client : open) {
        if (!state_.contains(client))
            continue;
        // A display silent for longer than the idle time-out is dropped; any other is pinged, and
        // its pong resets lastHeard.
        if (state_[client].lastHeard.elapsed() > idleTimeout_.count())
            drop(client, QStringLiteral("no answer for %1 s").arg(double(idleTimeout_.count()) / 1000.0));
        else
            client->ping();
    }
}

void OrderServer::broadcast(const QString& message, QWebSocket* except) {
    // A copy: a send may drop a client while the list is walked.
    const QList<QWebSocket*> receivers = clients_;
    for (QWebSocket* client : receivers)
        if (client != except)
            sendTo(client, message);
}

void OrderServer::sendTo(QWebSocket* client, const QString& message) {
    if (!state_.contains(client))
        return;
    client->sendTextMessage(message);
    const QPointer<QTcpSocket> tcp = state_[client].tcp;
    // When a display stops reading, the queue grows on its TCP socket; past maxUnsentBytes the
    // display is dropped instead of being buffered further.
    if (tcp && tcp->bytesToWrite() > maxUnsentBytes)
        drop(client,
             QStringLiteral("%1 bytes wait to be written (the display does not read)").arg(tcp->bytesToWrite()));
}

void OrderServer::drop(QWebSocket* client, const QString& why) {
    // removeOne fails for a client already dropped, so a second drop() does nothing.
    if (!clients_.removeOne(client))
        return;
    const Client state = state_.take(client);
    if (!why.isEmpty())
        diagnostic(QStringLiteral("Order display %1 dropped: ").arg(state.number) + why);
    // Disconnecting first keeps abort() from calling back into this client's disconnected and
    // error handlers.
    client->disconnect(this);
    client->abort();
    // The connection under it goes after it (unless it went with it).
    if (state.tcp)
        connect(client, &QObject::destroyed, state.tcp, &QObject::deleteLater);
    // deleteLater rather than delete, because drop() can run inside one of the client's own
    // signals.
    client->deleteLater();
}
