/*
 * Adapts the Qt HTTP server to SimService. Each parsed request becomes a SimRequest carrying the
 * method, path, body, whether this listener uses TLS and its local port, and is handed over
 * together with the socket the service answers on.
 */
#include "SimHttpServer.h"

#include "SimService.h"

#include <QHttpServerRequest>
#include <QTcpSocket>

SimHttpServer::SimHttpServer(SimService& service, bool tls, QObject* parent)
    : QAbstractHttpServer(parent), service_(service), tls_(tls) {}

bool SimHttpServer::handleRequest(const QHttpServerRequest& request, QTcpSocket* socket) {
    SimRequest r;
    switch (request.method()) {
    case QHttpServerRequest::Method::Get:
        r.method = "GET";
        break;
    case QHttpServerRequest::Method::Post:
        r.method = "POST";
        break;
    case QHttpServerRequest::Method::Put:
        r.method = "PUT";
        break;
    case QHttpServerRequest::Method::Delete:
        r.method = "DELETE";
        break;
    default:
        // Methods other than these four still reach the service, where they match no route.
        r.method = "OTHER";
        break;
    }
    r.path = request.url().path();
    r.body = request.body();
    r.tls = tls_;
    r.localPort = socket->localPort();
    // Only a header value of exactly "close", in any case, asks for the connection to end after
    // the reply.
    r.closeAfterReply = request.value("Connection").compare("close", Qt::CaseInsensitive) == 0;
    service_.handle(r, socket);
    // Returning true claims every request, so the empty missingHandler has nothing to do.
    return true;
}

void SimHttpServer::missingHandler(const QHttpServerRequest&, QTcpSocket*) {}
