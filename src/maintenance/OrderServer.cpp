#include "maintenance/OrderServer.h"

#include "common/AppPaths.h"
#include "common/Log.h"

#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QHttpServerRequest>
#include <QHttpServerResponder>
#include <QTcpServer>
#include <QWebSocket>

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
void logRequest(QHttpServerRequest::Method method, const QString& path, int status, qint64 elapsedUs) {
    diagnostic(QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")) + QLatin1Char(' ') +
               methodName(method) + QLatin1Char(' ') + path + QLatin1Char(' ') + QString::number(status) +
               QLatin1Char(' ') + QString::number(static_cast<double>(elapsedUs) / 1000.0, 'f', 3) +
               QStringLiteral("ms"));
}

} // namespace

OrderServer::OrderServer(QString staticFolder, QObject* parent)
    : QAbstractHttpServer(parent), root_(std::move(staticFolder)) {
    connect(this, &QAbstractHttpServer::newWebSocketConnection, this, &OrderServer::acceptWebSockets);
}

OrderServer::~OrderServer() {
    const QList<QWebSocket*> open = clients_;
    clients_.clear();
    for (QWebSocket* client : open) {
        client->disconnect(this);
        client->abort();
    }
}

QString OrderServer::defaultStaticFolder() {
    return QDir(assetsDir()).filePath(QStringLiteral("Webserver"));
}

bool OrderServer::startWebServer(const QHostAddress& address, quint16 port) {
    if (!QFileInfo(root_).isDir())
        throw std::runtime_error("Order display folder not found: " + root_.toStdString());
    root_ = QFileInfo(root_).canonicalFilePath();

    auto* listener = new QTcpServer(this);
    if (!listener->listen(address, port)) {
        diagnostic(QStringLiteral("Error starting server: ") + listener->errorString());
        delete listener;
        return false;
    }
    bind(listener);
    port_ = listener->serverPort();
    const QString host = address == QHostAddress::AnyIPv4 ? QStringLiteral("0.0.0.0") : address.toString();
    diagnostic(QStringLiteral("Server running on http://") + host + QLatin1Char(':') + QString::number(port_));
    diagnostic(QStringLiteral("Server running on http://localhost:") + QString::number(port_));
    return true;
}

std::optional<QString> OrderServer::resolveStaticPath(const QString& root, const QString& urlPath) {
    // Decode once, completely, then judge the segments: "%2e%2e", "%2f" and "%5c" are caught like their plain
    // forms. Nothing is decoded a second time.
    const QString decoded = QUrl::fromPercentEncoding(urlPath.toUtf8());
    if (decoded.contains(QLatin1Char('\\')) || decoded.contains(QChar(0)) || decoded.contains(QLatin1Char(':')))
        return std::nullopt;
    QStringList segments;
    for (const QString& segment : decoded.split(QLatin1Char('/'), Qt::SkipEmptyParts)) {
        // No way up, and no hidden files.
        if (segment == QLatin1String("..") || segment.startsWith(QLatin1Char('.')))
            return std::nullopt;
        segments << segment;
    }
    const QString canonicalRoot = QFileInfo(root).canonicalFilePath();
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
    if (!resolved.startsWith(canonicalRoot + QLatin1Char('/')))
        return std::nullopt;
    return resolved;
}

namespace {
bool isWebSocketUpgrade(const QHttpServerRequest& request) {
    return request.value(QByteArrayLiteral("upgrade")).compare(QByteArrayLiteral("websocket"), Qt::CaseInsensitive) ==
           0;
}
} // namespace

bool OrderServer::handleRequest(const QHttpServerRequest& request, QTcpSocket* socket) {
    QElapsedTimer timer;
    timer.start();
    const QString path = request.url().path(QUrl::FullyEncoded);
    // A web-socket handshake on "/ws" is accepted by answering nothing here: the server's own web-socket handler
    // then takes the connection over. On any other path it is declined, and the connection is closed.
    if (isWebSocketUpgrade(request)) {
        const bool accepted = path == QLatin1String("/ws");
        logRequest(request.method(), path, accepted ? 101 : 404, timer.nsecsElapsed() / 1000);
        return accepted;
    }
    QHttpServerResponder responder = makeResponder(request, socket);
    const QHttpServerResponder::HeaderList common{{"Cache-Control", "no-cache"}, {"X-Content-Type-Options", "nosniff"}};

    const auto method = request.method();
    if (method != QHttpServerRequest::Method::Get && method != QHttpServerRequest::Method::Head) {
        responder.write(QByteArrayLiteral("Method not allowed"), "text/plain",
                        QHttpServerResponder::StatusCode::MethodNotAllowed);
        logRequest(method, path, 405, timer.nsecsElapsed() / 1000);
        return true;
    }
    const std::optional<QString> file = resolveStaticPath(root_, path);
    QFile content(file.value_or(QString()));
    if (!file || !content.open(QIODevice::ReadOnly)) {
        responder.write(QByteArrayLiteral("Not found"), "text/plain", QHttpServerResponder::StatusCode::NotFound);
        logRequest(method, path, 404, timer.nsecsElapsed() / 1000);
        return true;
    }
    const QByteArray body = method == QHttpServerRequest::Method::Head ? QByteArray() : content.readAll();
    responder.writeStatusLine(QHttpServerResponder::StatusCode::Ok);
    responder.writeHeaders(common);
    responder.writeHeader("Content-Type", mimeTypeOf(*file));
    responder.writeHeader(
        "Content-Length",
        QByteArray::number(method == QHttpServerRequest::Method::Head ? content.size() : body.size()));
    responder.writeBody(body);
    logRequest(method, path, 200, timer.nsecsElapsed() / 1000);
    return true;
}

void OrderServer::missingHandler(const QHttpServerRequest& request, QTcpSocket* socket) {
    if (!isWebSocketUpgrade(request))
        makeResponder(request, socket).write(QHttpServerResponder::StatusCode::NotFound);
}

void OrderServer::acceptWebSockets() {
    while (hasPendingWebSocketConnections()) {
        QWebSocket* client = nextPendingWebSocketConnection().release();
        client->setParent(this);
        if (client->requestUrl().path() != QLatin1String("/ws")) {
            diagnostic(QStringLiteral("WebSocket refused on ") + client->requestUrl().path());
            client->close(QWebSocketProtocol::CloseCodePolicyViolated, QStringLiteral("Not a websocket path"));
            client->deleteLater();
            continue;
        }
        client->setMaxAllowedIncomingMessageSize(maxMessageSize);
        client->setMaxAllowedIncomingFrameSize(maxMessageSize);
        diagnostic(QStringLiteral("WebSocket connection established with protocol: ") + client->subprotocol());
        clients_.append(client);
        connect(client, &QWebSocket::textMessageReceived, this, [this, client](const QString& message) {
            diagnostic(QStringLiteral("Received message: ") + message);
            relay(client, &message, nullptr);
            emit textMessageReceived(message);
        });
        connect(client, &QWebSocket::binaryMessageReceived, this, [this, client](const QByteArray& message) {
            diagnostic(QStringLiteral("Received message: ") + QString::fromUtf8(message.toHex()));
            relay(client, nullptr, &message);
        });
        connect(client, &QWebSocket::disconnected, this, [this, client] {
            if (clients_.contains(client))
                diagnostic(QStringLiteral("WebSocket connection closed"));
            drop(client);
        });
        connect(client, qOverload<QAbstractSocket::SocketError>(&QWebSocket::error), this,
                [this, client](QAbstractSocket::SocketError) {
                    if (clients_.contains(client))
                        diagnostic(QStringLiteral("WebSocket error: ") + client->errorString());
                    drop(client);
                });
        emit clientConnected(client);
    }
}

void OrderServer::relay(QWebSocket* sender, const QString* text, const QByteArray* binary) {
    // A copy: a send may fail and drop a client while the list is walked.
    const QList<QWebSocket*> receivers = clients_;
    for (QWebSocket* client : receivers) {
        if (client == sender)
            continue;
        if (text)
            client->sendTextMessage(*text);
        else
            client->sendBinaryMessage(*binary);
    }
}

void OrderServer::broadcast(const QString& message) {
    const QList<QWebSocket*> receivers = clients_;
    for (QWebSocket* client : receivers)
        client->sendTextMessage(message);
}

void OrderServer::sendTo(QWebSocket* client, const QString& message) {
    if (clients_.contains(client))
        client->sendTextMessage(message);
}

void OrderServer::drop(QWebSocket* client) {
    if (!clients_.removeOne(client))
        return;
    client->disconnect(this);
    client->deleteLater();
}
