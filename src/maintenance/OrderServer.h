#pragma once

#include <QAbstractHttpServer>
#include <QElapsedTimer>
#include <QHash>
#include <QHostAddress>
#include <QList>
#include <QPointer>
#include <QSet>
#include <QString>
#include <chrono>
#include <optional>

class QTcpServer;
class QTcpSocket;
class QTimer;
class QWebSocket;

// The order display server: plain HTTP for the display pages of a static folder and a web socket for the displays.
// It runs on the UI thread for the life of the process.
//
// Displays are paired: every path starts with the till's display key (DisplayPairing.h), "/<key>/kitchen.html" for
// a page and "/<key>/ws" for the web socket; anything else is refused (403) and the key never reaches the log. A
// browser's web socket must come from the till's own pages (its Origin is this server on one of the machine's own
// addresses); a client that sends no Origin is not a browser page and is let in on the key alone.
//
// The till publishes (broadcast, sendTo); displays only answer: a text message of type "order-done" with a string
// "id" is handed on as orderDoneReceived, every other message of a display is refused and passed to no one.
//
// Limits: at most maxClients displays and maxConnections connections; a message over maxMessageSize closes its
// sender; a display whose unsent data passes maxUnsentBytes (it does not read) is dropped; a display that answers no
// ping for the idle time-out is dropped, and a connection that is no display yet, after the request time-out. The log
// gets one short line per message kind and display (kind and size, never the content), and refused requests a
// bounded number of lines.
class OrderServer : public QAbstractHttpServer {
    Q_OBJECT
public:
    static constexpr quint16 defaultPort = 1205;
    static constexpr quint64 maxMessageSize = 64 * 1024;
    static constexpr int maxClients = 16;
    static constexpr qint64 maxUnsentBytes = 1024 * 1024;
    static constexpr std::chrono::milliseconds defaultIdleTimeout{60000};
    // Connections of any kind at once (pages, handshakes, displays); more are closed as they arrive, so that nobody
    // can use up the till's file handles.
    static constexpr int maxConnections = 64;
    static constexpr std::chrono::milliseconds defaultRequestTimeout{10000};
    // Refused requests (no key, a foreign page, too many displays) each get a log line up to this many a window;
    // the rest of the window's are counted and said in one line, so that a client trying keys cannot fill the disk.
    static constexpr int maxLoggedRefusals = 20;
    static constexpr std::chrono::milliseconds defaultRefusalLogWindow{60000};

    // displayKey: what a display must present; an empty or malformed key pairs nothing.
    OrderServer(QString staticFolder, QString displayKey, QObject* parent = nullptr);
    ~OrderServer() override;

    // "Webserver" in the program's assets folder (assetsDir()).
    static QString defaultStaticFolder();

    // Binds address:port and serves. Throws std::runtime_error when the static folder does not exist. Returns
    // false (after logging "Error starting server: " and the reason) when the port cannot be bound.
    bool startWebServer(const QHostAddress& address = QHostAddress::LocalHost, quint16 port = defaultPort);
    // Moves the listening socket to address, same port. Moving to the loopback address also closes the displays
    // connected from other machines. On failure the previous address is bound again, the reason is logged, and
    // false is returned.
    bool listenOn(const QHostAddress& address);
    // The bound port (0 before a successful start); with port 0 the system picks one.
    quint16 port() const { return port_; }
    bool isListening() const { return port_ != 0; }
    QHostAddress listeningAddress() const { return address_; }
    QString lastError() const { return lastError_; }

    // A display that sends nothing for this long (no message, no answer to the server's pings) is dropped; pings go
    // out at a third of it.
    void setIdleTimeout(std::chrono::milliseconds timeout);
    // A connection that is not a display yet (a page request, a handshake) and sends nothing for this long is closed.
    void setRequestTimeout(std::chrono::milliseconds timeout);
    // The window of the refused requests' log budget (see maxLoggedRefusals).
    void setRefusalLogWindow(std::chrono::milliseconds window) { refusalLogWindow_ = window; }

    // The open web-socket connections, in order of connection.
    const QList<QWebSocket*>& clients() const { return clients_; }
    // Sends a text message from the till itself to every connected display, or to every display but one.
    void broadcast(const QString& message, QWebSocket* except = nullptr);
    void sendTo(QWebSocket* client, const QString& message);

    // The file a request path maps to inside root ("index.html" for a folder), or nullopt when the path is
    // outside root, hidden, or names nothing. urlPath is the path as it arrived, percent-encoded.
    static std::optional<QString> resolveStaticPath(const QString& root, const QString& urlPath);
    // Whether origin (a browser's Origin header) names this server's own pages: http, this port, and a host that
    // is "localhost" or one of the machine's own addresses.
    static bool isOwnOrigin(const QString& origin, quint16 port);

signals:
    void clientConnected(QWebSocket* client);
    // A display marked an order done (the server has passed it to no one).
    void orderDoneReceived(QWebSocket* client, const QString& orderId);

protected:
    bool handleRequest(const QHttpServerRequest& request, QTcpSocket* socket) override;
    void missingHandler(const QHttpServerRequest& request, QTcpSocket* socket) override;

private:
    struct Client {
        int number = 0;
        QPointer<QTcpSocket> tcp; // the connection under the web socket, for what waits to be written
        QElapsedTimer lastHeard;
        QSet<QString> loggedKinds;
        int messages = 0;
        int refused = 0;
    };

    // The path after the key ("" when the key is missing or wrong, which is then refused).
    std::optional<QString> pairedPath(const QString& path) const;
    void acceptWebSockets();
    // The state of a display that just sent something (now counted and heard from); null for one already gone.
    Client* heardFrom(QWebSocket* client);
    void onTextMessage(QWebSocket* client, const QString& message);
    void onBinaryMessage(QWebSocket* client, const QByteArray& message);
    void logMessageOnce(QWebSocket* client, const QString& kind, const QString& type, qint64 size, bool passed);
    void checkIdle();
    void drop(QWebSocket* client, const QString& why);
    // Writes line for a refused request while the window's budget lasts, else counts it.
    void logRefusal(const QString& line);
    void writeUnloggedRefusals();

    QString root_;
    QString key_;
    QHostAddress address_;
    quint16 port_ = 0;
    QString lastError_;
    class Listener;
    Listener* listener_ = nullptr;
    QList<QWebSocket*> clients_;
    QHash<QWebSocket*, Client> state_;
    QList<QPointer<QTcpSocket>> upgrading_;
    int nextClientNumber_ = 1;
    std::chrono::milliseconds idleTimeout_ = defaultIdleTimeout;
    std::chrono::milliseconds requestTimeout_ = defaultRequestTimeout;
    std::chrono::milliseconds refusalLogWindow_ = defaultRefusalLogWindow;
    QElapsedTimer refusalWindow_;
    int refusalsLogged_ = 0;
    int refusalsUnlogged_ = 0;
    QTimer* heartbeat_;
};
