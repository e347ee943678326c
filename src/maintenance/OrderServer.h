#pragma once

#include <QAbstractHttpServer>
#include <QHostAddress>
#include <QList>
#include <QString>
#include <optional>

class QWebSocket;

// The order display server: plain HTTP for the display pages of a static folder and a web socket on "/ws" that
// passes every message of one display to all the others. It runs on the UI thread for the life of the process.
// Files are served only from inside the static folder; a web-socket message larger than 64 KiB is refused (the
// sender's connection is closed).
class OrderServer : public QAbstractHttpServer {
    Q_OBJECT
public:
    static constexpr quint16 defaultPort = 1205;
    static constexpr quint64 maxMessageSize = 64 * 1024;

    explicit OrderServer(QString staticFolder, QObject* parent = nullptr);
    ~OrderServer() override;

    // "Webserver" in the program's assets folder (assetsDir()).
    static QString defaultStaticFolder();

    // Binds address:port and serves. Throws std::runtime_error when the static folder does not exist. Returns
    // false (after logging "Error starting server: " and the reason) when the port cannot be bound.
    bool startWebServer(const QHostAddress& address = QHostAddress::AnyIPv4, quint16 port = defaultPort);
    // The bound port (0 before a successful start); with port 0 the system picks one.
    quint16 port() const { return port_; }
    bool isListening() const { return port_ != 0; }

    // The open web-socket connections, in order of connection.
    const QList<QWebSocket*>& clients() const { return clients_; }
    // Sends a text message from the till itself to every connected display.
    void broadcast(const QString& message);
    void sendTo(QWebSocket* client, const QString& message);

    // The file a request path maps to inside root ("index.html" for a folder), or nullopt when the path is
    // outside root, hidden, or names nothing. urlPath is the path as it arrived, percent-encoded.
    static std::optional<QString> resolveStaticPath(const QString& root, const QString& urlPath);

signals:
    void clientConnected(QWebSocket* client);
    // A text message a display sent (already passed on to the others).
    void textMessageReceived(const QString& message);

protected:
    bool handleRequest(const QHttpServerRequest& request, QTcpSocket* socket) override;
    void missingHandler(const QHttpServerRequest& request, QTcpSocket* socket) override;

private:
    void acceptWebSockets();
    void relay(QWebSocket* sender, const QString* text, const QByteArray* binary);
    void drop(QWebSocket* client);

    QString root_;
    quint16 port_ = 0;
    QList<QWebSocket*> clients_;
};
