#pragma once

#include <QAbstractHttpServer>

class SimService;

// One listener (HTTPS after sslSetup, or plain HTTP) that hands every parsed request to the SimService.
// Answers are written by the service itself, possibly later (delays) or never (dropped connections).
class SimHttpServer : public QAbstractHttpServer {
    Q_OBJECT
public:
    SimHttpServer(SimService& service, bool tls, QObject* parent = nullptr);

protected:
    bool handleRequest(const QHttpServerRequest& request, QTcpSocket* socket) override;
    void missingHandler(const QHttpServerRequest& request, QTcpSocket* socket) override;

private:
    SimService& service_;
    bool tls_;
};
