// The order display server over real sockets on 127.0.0.1: paired pages and web socket, the Origin rule, what
// displays may send, the limits (clients, unsent data, idle time-out, message size), the log, a port already taken,
// the switch between loopback and the network, and the till's publisher on and off.
#include "maintenance/OrderServer.h"
#include "integration/selling/SellingFixture.h"
#include "maintenance/DisplayPairing.h"
#include "maintenance/OrderDisplayPublisher.h"
#include "maintenance/OrderDisplays.h"
#include "selling/PaymentProcess.h"
#include "support/EventLoop.h"

#include <QDir>
#include <QFile>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QWebSocket>
#include <algorithm>
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <memory>
#include <netinet/in.h>
#include <nlohmann/json.hpp>
#include <sys/socket.h>
#include <unistd.h>

namespace {

using testsupport::waitUntil;

// Every diagnostic line while it lives.
class LogCapture {
public:
    LogCapture() {
        lines().clear();
        previous_ = qInstallMessageHandler(
            [](QtMsgType, const QMessageLogContext&, const QString& message) { lines() << message; });
    }
    ~LogCapture() { qInstallMessageHandler(previous_); }
    static QStringList& lines() {
        static QStringList all;
        return all;
    }
    static bool has(const QString& start) {
        for (const QString& line : lines())
            if (line.startsWith(start))
                return true;
        return false;
    }
    static QStringList containing(const QString& text) { return lines().filter(text); }

private:
    QtMessageHandler previous_;
};

// A display: a web socket that keeps what it receives (long messages are only counted).
struct Display {
    QWebSocket socket;
    QStringList received;
    int count = 0;

    // path: what follows "/<key>/"; origin: the Origin header it sends (none when empty).
    Display(quint16 port, const QString& key, const QString& origin = {}, const QString& path = QStringLiteral("ws"))
        : socket(origin) {
        QObject::connect(&socket, &QWebSocket::textMessageReceived, [this](const QString& m) {
            ++count;
            if (m.size() < 4096)
                received << m;
        });
        socket.open(QUrl(QStringLiteral("ws://127.0.0.1:%1/%2/%3").arg(port).arg(key, path)));
    }
    bool connected() {
        return waitUntil([this] { return socket.state() == QAbstractSocket::ConnectedState; });
    }
    bool refused() {
        return waitUntil([this] { return socket.state() == QAbstractSocket::UnconnectedState; });
    }
    bool got(const QString& message) {
        return waitUntil([&] { return received.contains(message); });
    }
};

// A client that completes the web-socket handshake and then never reads anything, nor answers pings: plain POSIX
// socket with a small receive buffer, so what the server sends piles up on the server's side.
class SilentClient {
public:
    SilentClient(quint16 port, const QString& key) {
        fd_ = ::socket(AF_INET, SOCK_STREAM, 0);
        const int small = 4096;
        ::setsockopt(fd_, SOL_SOCKET, SO_RCVBUF, &small, sizeof small);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_port = htons(port);
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        connected_ = ::connect(fd_, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
        const QByteArray handshake = "GET /" + key.toLatin1() +
                                     "/ws HTTP/1.1\r\nHost: 127.0.0.1:" + QByteArray::number(port) +
                                     "\r\nUpgrade: websocket\r\nConnection: Upgrade\r\n"
                                     "Sec-WebSocket-Key: dGhlIHNhbXBsZSBub25jZQ==\r\nSec-WebSocket-Version: 13\r\n\r\n";
        connected_ = connected_ && ::send(fd_, handshake.constData(), size_t(handshake.size()), 0) == handshake.size();
    }
    ~SilentClient() { ::close(fd_); }
    bool connected() const { return connected_; }

private:
    int fd_ = -1;
    bool connected_ = false;
};

void write(const QString& path, const QByteArray& content) {
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(content);
}

// A raw request, so that the path and headers reach the server exactly as written. The server runs on this thread,
// so the reply is awaited with the event loop running. A web-socket handshake's answer is complete at its blank line.
QByteArray rawRequest(quint16 port, const QByteArray& path, const QByteArray& extraHeaders = {}) {
    QTcpSocket socket;
    QByteArray reply;
    bool closed = false;
    QObject::connect(&socket, &QTcpSocket::readyRead, [&] { reply += socket.readAll(); });
    QObject::connect(&socket, &QTcpSocket::disconnected, [&] { closed = true; });
    QObject::connect(&socket, &QTcpSocket::connected, [&] {
        socket.write("GET " + path + " HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n" + extraHeaders + "\r\n");
    });
    socket.connectToHost(QHostAddress::LocalHost, port);
    // Connection: close is not honoured by every server; a whole reply also ends the wait.
    waitUntil([&] {
        const int headerEnd = reply.indexOf("\r\n\r\n");
        if (closed || headerEnd < 0)
            return closed;
        if (reply.startsWith("HTTP/1.1 101"))
            return true;
        const int lengthAt = reply.toLower().indexOf("content-length:");
        if (lengthAt < 0)
            return false;
        const int length = reply.mid(lengthAt + 15, reply.indexOf("\r\n", lengthAt) - lengthAt - 15).trimmed().toInt();
        return reply.size() >= headerEnd + 4 + length;
    });
    return reply;
}

QByteArray rawGet(quint16 port, const QByteArray& path) {
    return rawRequest(port, path);
}

QByteArray rawHandshake(quint16 port, const QByteArray& path, const QByteArray& origin = {}) {
    return rawRequest(port, path,
                      "Upgrade: websocket\r\nConnection: Upgrade\r\nSec-WebSocket-Key: dGhlIHNhbXBsZSBub25jZQ==\r\n"
                      "Sec-WebSocket-Version: 13\r\n" +
                          (origin.isEmpty() ? QByteArray() : QByteArray("Origin: " + origin + "\r\n")));
}

// A message as the pages write it: members in the order given.
QString json(const nlohmann::ordered_json& value) {
    return QString::fromStdString(value.dump());
}

class OrderServerTest : public SellingFixture {
protected:
    void SetUp() override {
        SellingFixture::SetUp();
        ASSERT_TRUE(dir.isValid());
        QDir(dir.path()).mkpath(QStringLiteral("Webserver"));
        write(dir.filePath(QStringLiteral("Webserver/index.html")), "<html>displays</html>");
        write(dir.filePath(QStringLiteral("Webserver/kitchen.js")), "// kitchen");
        write(dir.filePath(QStringLiteral("secret.txt")), "till secret");
        server = std::make_unique<OrderServer>(dir.filePath(QStringLiteral("Webserver")), key);
        ASSERT_TRUE(server->startWebServer(QHostAddress::LocalHost, 0));
        port = server->port();
    }
    void TearDown() override {
        server.reset();
        SellingFixture::TearDown();
    }
    QByteArray paired(const QByteArray& rest) const { return '/' + key.toLatin1() + rest; }
    // Connected displays, each seen by the server.
    bool allConnected(std::initializer_list<Display*> displays) {
        for (Display* d : displays)
            if (!d->connected())
                return false;
        return waitUntil([&] { return server->clients().size() == int(displays.size()); });
    }

    const QString key = displaypairing::newKey();
    QTemporaryDir dir;
    std::unique_ptr<OrderServer> server;
    quint16 port = 0;
};

// ---- pairing

TEST_F(OrderServerTest, PairedAddressServesThePages) {
    QNetworkAccessManager manager;
    std::unique_ptr<QNetworkReply> reply(
        manager.get(QNetworkRequest(QUrl(QStringLiteral("http://127.0.0.1:%1/%2/").arg(port).arg(key)))));
    ASSERT_TRUE(waitUntil([&] { return reply->isFinished(); }));
    EXPECT_EQ(reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(), 200);
    EXPECT_EQ(reply->header(QNetworkRequest::ContentTypeHeader).toString(), QStringLiteral("text/html; charset=utf-8"));
    EXPECT_EQ(reply->readAll(), QByteArray("<html>displays</html>"));

    const QByteArray script = rawGet(port, paired("/kitchen.js"));
    EXPECT_TRUE(script.startsWith("HTTP/1.1 200")) << script.constData();
    EXPECT_TRUE(script.contains("text/javascript"));
    EXPECT_TRUE(script.contains("no-referrer"));
    // The key without its slash leads to the chooser, whose links are relative.
    const QByteArray bare = rawGet(port, paired(""));
    EXPECT_TRUE(bare.startsWith("HTTP/1.1 301")) << bare.constData();
    EXPECT_TRUE(bare.contains(QByteArray("Location: " + paired("/") + "\r\n"))) << bare.constData();
}

TEST_F(OrderServerTest, ClientWithoutTheKeyIsRefusedOnThePagesAndTheSocket) {
    LogCapture log;
    QString wrong = key;
    wrong[5] = wrong[5] == QLatin1Char('A') ? QLatin1Char('B') : QLatin1Char('A');
    const QByteArray wrongKey = wrong.toLatin1();
    const QList<QByteArray> unpaired{QByteArray("/"),
                                     QByteArray("/index.html"),
                                     QByteArray("/kitchen.js"),
                                     QByteArray("/ws"),
                                     QByteArray("/" + wrongKey + "/"),
                                     QByteArray("/" + wrongKey + "/kitchen.js"),
                                     QByteArray("/" + key.toLatin1().chopped(1) + "/"),
                                     QByteArray("/" + key.toLower().toLatin1() + "/"),
                                     QByteArray("/%2F" + key.toLatin1() + "/")};
    for (const QByteArray& path : unpaired) {
        const QByteArray reply = rawGet(port, path);
        EXPECT_TRUE(reply.startsWith("HTTP/1.1 403")) << path.constData() << ": " << reply.constData();
        EXPECT_FALSE(reply.contains("displays") || reply.contains("kitchen")) << path.constData();
    }
    // The socket: no key, a wrong key, the key on another path.
    for (const QByteArray& path : QList<QByteArray>{"/ws", QByteArray("/" + wrongKey + "/ws"), paired("/elsewhere")}) {
        const QByteArray reply = rawHandshake(port, path);
        EXPECT_TRUE(reply.startsWith("HTTP/1.1 403") || reply.startsWith("HTTP/1.1 404"))
            << path.constData() << ": " << reply.constData();
    }
    Display wrongOne(port, wrong), elsewhere(port, key, {}, QStringLiteral("x"));
    EXPECT_TRUE(wrongOne.refused() && elsewhere.refused());
    EXPECT_TRUE(server->clients().isEmpty());
    // Neither the key nor a guess at it reaches the log; the request lines are there.
    EXPECT_TRUE(LogCapture::containing(key).isEmpty());
    EXPECT_TRUE(LogCapture::containing(wrong).isEmpty());
    EXPECT_FALSE(LogCapture::containing(QStringLiteral("GET /*/kitchen.js 403")).isEmpty())
        << LogCapture::lines().join('\n').toStdString();
}

TEST_F(OrderServerTest, OnlyTheTillsOwnPagesMayOpenTheSocket) {
    const QString self = QStringLiteral("http://127.0.0.1:%1").arg(port);
    for (const QString& origin :
         {QStringLiteral("http://evil.example"), QStringLiteral("http://evil.example:%1").arg(port),
          QStringLiteral("http://127.0.0.1:%1").arg(port + 1), QStringLiteral("https://127.0.0.1:%1").arg(port),
          QStringLiteral("http://127.0.0.1"), QStringLiteral("null"), QStringLiteral("http://8.8.8.8:%1").arg(port)}) {
        Display foreign(port, key, origin);
        EXPECT_TRUE(foreign.refused()) << origin.toStdString();
        const QByteArray reply = rawHandshake(port, paired("/ws"), origin.toLatin1());
        EXPECT_TRUE(reply.startsWith("HTTP/1.1 403")) << origin.toStdString() << ": " << reply.constData();
    }
    EXPECT_TRUE(server->clients().isEmpty());
    // The till's own pages (by address or as localhost), and a client that is no browser (no Origin).
    Display own(port, key, self), local(port, key, QStringLiteral("http://localhost:%1").arg(port)), plain(port, key);
    EXPECT_TRUE(allConnected({&own, &local, &plain}));
    EXPECT_TRUE(OrderServer::isOwnOrigin(self, port));
    EXPECT_FALSE(OrderServer::isOwnOrigin(self + QStringLiteral("/path"), port));
}

// ---- what displays may send

TEST_F(OrderServerTest, DisplaysPublishNothing) {
    Display a(port, key), b(port, key);
    ASSERT_TRUE(allConnected({&a, &b}));
    QStringList orderDone;
    QObject::connect(server.get(), &OrderServer::orderDoneReceived,
                     [&](QWebSocket*, const QString& id) { orderDone << id; });

    const QString forgedCart = json({{"type", "cart"}, {"lines", nlohmann::json::array()}, {"total", "0.01"}});
    const QString forgedOrder =
        json({{"type", "order"}, {"order", {{"id", "F1"}, {"lines", nlohmann::json::array()}}}});
    const QStringList forged{forgedCart,
                             forgedOrder,
                             json({{"type", "hello"}}),
                             QStringLiteral("not json"),
                             QStringLiteral("[1,2]"),
                             json({{"type", "order-done"}}),
                             json({{"type", "order-done"}, {"id", 7}}),
                             QStringLiteral("{\"type\":\"order-done\",\"id\":\"x\"} trailing"),
                             QString(QStringLiteral("{\"type\":\"order-done\",\"id\":\"y\",\"deep\":") +
                                     QString(64, QLatin1Char('[')) + QString(64, QLatin1Char(']')) + QLatin1Char('}'))};
    for (const QString& message : forged)
        a.socket.sendTextMessage(message);
    a.socket.sendBinaryMessage(forgedCart.toUtf8());
    const QString done = json({{"type", "order-done"}, {"id", "20250307090503"}});
    a.socket.sendTextMessage(done);
    // The one well-formed order-done reaches the till (which alone decides whether to pass it on); nothing reaches
    // the other display, whose next message is the till's own.
    ASSERT_TRUE(waitUntil([&] { return orderDone.size() == 1; }));
    EXPECT_EQ(orderDone, QStringList{QStringLiteral("20250307090503")});
    server->broadcast(QStringLiteral("from the till"));
    ASSERT_TRUE(b.got(QStringLiteral("from the till")));
    EXPECT_EQ(b.received, QStringList{QStringLiteral("from the till")});
    EXPECT_TRUE(a.got(QStringLiteral("from the till")));
    EXPECT_EQ(a.received, QStringList{QStringLiteral("from the till")});
    EXPECT_EQ(server->clients().size(), 2);
}

TEST_F(OrderServerTest, MessageOver64KiBClosesItsSender) {
    Display a(port, key), b(port, key);
    ASSERT_TRUE(allConnected({&a, &b}));
    a.socket.sendTextMessage(QString(64 * 1024, QLatin1Char('x')));
    a.socket.sendTextMessage(QString(64 * 1024 + 1, QLatin1Char('y')));
    EXPECT_TRUE(a.refused());
    EXPECT_TRUE(waitUntil([&] { return server->clients().size() == 1; }));
    EXPECT_EQ(b.count, 0);
}

// ---- limits

TEST_F(OrderServerTest, SeventeenthClientIsRefused) {
    std::vector<std::unique_ptr<Display>> displays;
    for (int i = 0; i < OrderServer::maxClients; ++i) {
        displays.push_back(std::make_unique<Display>(port, key));
        ASSERT_TRUE(displays.back()->connected()) << i;
    }
    ASSERT_TRUE(waitUntil([&] { return server->clients().size() == 16; }));
    Display seventeenth(port, key);
    EXPECT_TRUE(seventeenth.refused());
    EXPECT_TRUE(rawHandshake(port, paired("/ws")).startsWith("HTTP/1.1 503"));
    EXPECT_EQ(server->clients().size(), 16);
    // A place that comes free is taken again.
    displays.front()->socket.close();
    ASSERT_TRUE(waitUntil([&] { return server->clients().size() == 15; }));
    Display next(port, key);
    EXPECT_TRUE(next.connected());
    EXPECT_TRUE(waitUntil([&] { return server->clients().size() == 16; }));
}

TEST_F(OrderServerTest, DisplayThatDoesNotReadIsDroppedAtTheLimit) {
    LogCapture log;
    Display reader(port, key);
    ASSERT_TRUE(reader.connected());
    SilentClient silent(port, key);
    ASSERT_TRUE(silent.connected());
    ASSERT_TRUE(waitUntil([&] { return server->clients().size() == 2; }));

    // The till publishes 32 KiB messages; the silent client's kernel buffers fill, then the server's unsent data
    // grows until the limit drops it. The reading display keeps up and stays.
    const QString message(32 * 1024, QLatin1Char('m'));
    qint64 sent = 0;
    int messages = 0;
    while (server->clients().size() == 2 && sent < 256LL * 1024 * 1024) {
        server->broadcast(message);
        sent += message.size();
        ++messages;
        ASSERT_TRUE(waitUntil([&] { return reader.count == messages; })) << messages;
    }
    ASSERT_EQ(server->clients().size(), 1) << "still connected after " << sent << " bytes";
    EXPECT_EQ(server->clients().front()->peerPort(), reader.socket.localPort());
    EXPECT_FALSE(LogCapture::containing(QStringLiteral("does not read")).isEmpty());
    server->broadcast(QStringLiteral("after"));
    EXPECT_TRUE(reader.got(QStringLiteral("after")));
}

TEST_F(OrderServerTest, IdleClientTimesOutAndALiveOneStays) {
    LogCapture log;
    server->setIdleTimeout(std::chrono::milliseconds(600));
    Display live(port, key); // answers the server's pings, as browsers do
    ASSERT_TRUE(live.connected());
    SilentClient silent(port, key);
    ASSERT_TRUE(waitUntil([&] { return server->clients().size() == 2; }));
    ASSERT_TRUE(waitUntil([&] { return server->clients().size() == 1; }, std::chrono::seconds(10)));
    EXPECT_EQ(server->clients().front()->peerPort(), live.socket.localPort());
    EXPECT_FALSE(LogCapture::containing(QStringLiteral("no answer for 0.6 s")).isEmpty());
    // Several time-outs later the live display is still there.
    QElapsedTimer timer;
    timer.start();
    waitUntil([&] { return timer.elapsed() > 2000; }, std::chrono::seconds(5));
    EXPECT_EQ(server->clients().size(), 1);
    EXPECT_EQ(live.socket.state(), QAbstractSocket::ConnectedState);
}

TEST_F(OrderServerTest, SilentConnectionsAreCappedAndClosed) {
    server->setRequestTimeout(std::chrono::milliseconds(2000));
    std::vector<std::unique_ptr<QTcpSocket>> silent;
    const auto open = [&] {
        return std::count_if(silent.begin(), silent.end(),
                             [](const auto& s) { return s->state() == QAbstractSocket::ConnectedState; });
    };
    for (int i = 0; i < OrderServer::maxConnections; ++i) {
        silent.push_back(std::make_unique<QTcpSocket>());
        silent.back()->connectToHost(QHostAddress::LocalHost, port);
    }
    ASSERT_TRUE(waitUntil([&] { return open() == OrderServer::maxConnections; }));
    testsupport::processPendingEvents(); // the server has taken them all
    QTcpSocket over;
    over.connectToHost(QHostAddress::LocalHost, port);
    // The one over the cap is closed at once, while the others still wait for their time-out.
    ASSERT_TRUE(waitUntil([&] { return over.state() == QAbstractSocket::UnconnectedState; }));
    EXPECT_EQ(open(), OrderServer::maxConnections);
    ASSERT_TRUE(waitUntil([&] { return open() == 0; }));
    // Every place came free again: many requests one after another are all served.
    for (int i = 0; i < OrderServer::maxConnections + 16; ++i)
        ASSERT_TRUE(rawGet(port, paired("/")).startsWith("HTTP/1.1 200")) << i;
}

TEST_F(OrderServerTest, LogGetsOneShortLinePerKindAndDisplayAndNeverThePayload) {
    LogCapture log;
    Display a(port, key);
    ASSERT_TRUE(allConnected({&a}));
    const QString secret = QStringLiteral("Ms Secret Customer");
    const QString cart = json({{"type", "cart"}, {"lines", {{{"name", secret.toStdString()}}}}, {"total", "0.01"}});
    for (int i = 0; i < 50; ++i) {
        a.socket.sendTextMessage(cart);
        a.socket.sendTextMessage(json({{"type", "order-done"}, {"id", secret.toStdString()}}));
        a.socket.sendTextMessage(json({{"type", "odd\n\x01\"kind"}, {"note", secret.toStdString()}}));
        a.socket.sendTextMessage(secret);
        a.socket.sendBinaryMessage(QByteArray(64 * 1024, 'b'));
    }
    a.socket.close();
    ASSERT_TRUE(waitUntil([&] { return server->clients().isEmpty(); }));

    EXPECT_TRUE(LogCapture::containing(secret).isEmpty()) << LogCapture::lines().join('\n').toStdString();
    EXPECT_TRUE(LogCapture::containing(QStringLiteral("bbbb")).isEmpty());
    const QStringList lines = LogCapture::containing(QStringLiteral("Order display 1:"));
    EXPECT_EQ(lines.size(), 5) << lines.join('\n').toStdString();
    EXPECT_EQ(
        LogCapture::containing(QStringLiteral("refused \"cart\" message, %1 bytes").arg(cart.toUtf8().size())).size(),
        1);
    EXPECT_EQ(LogCapture::containing(QStringLiteral("received \"order-done\" message")).size(), 1);
    EXPECT_EQ(LogCapture::containing(QStringLiteral("refused binary message, 65536 bytes")).size(), 1);
    // A type of its own is shown escaped: printable, on one line.
    EXPECT_EQ(LogCapture::containing(QStringLiteral("refused \"odd\\x0a\\x01\\\"kind\" message")).size(), 1)
        << LogCapture::lines().join('\n').toStdString();
    for (const QString& line : LogCapture::lines()) {
        EXPECT_LE(line.size(), 200) << line.toStdString();
        EXPECT_FALSE(line.contains(QLatin1Char('\x01')) || line.contains(QLatin1Char('\n')));
    }
    EXPECT_EQ(LogCapture::containing(QStringLiteral("WebSocket connection closed (display 1: 250 messages, 200 "
                                                    "refused)"))
                  .size(),
              1)
        << LogCapture::lines().join('\n').toStdString();
}

// A client trying keys gets each refusal answered, but the log only the window's first ones and then a count.
TEST_F(OrderServerTest, RefusedRequestsFillTheLogOnlyUpToABudget) {
    LogCapture log;
    server->setRefusalLogWindow(std::chrono::milliseconds(1500));
    const int tries = OrderServer::maxLoggedRefusals + 5;
    for (int i = 0; i < tries; ++i)
        ASSERT_TRUE(rawGet(port, QByteArray("/guess") + QByteArray::number(i) + "/").startsWith("HTTP/1.1 403")) << i;
    const auto refusalLines = [] { return LogCapture::containing(QStringLiteral("GET /*/ 403")).size(); };
    EXPECT_EQ(refusalLines(), OrderServer::maxLoggedRefusals) << LogCapture::lines().join('\n').toStdString();
    EXPECT_EQ(LogCapture::containing(QStringLiteral("refused requests within")).size(), 1);
    // The count comes when the window ends, with nothing else refused; then refusals are logged again.
    ASSERT_TRUE(waitUntil(
        [] { return LogCapture::has(QStringLiteral("Order display server: 5 refused requests were not logged")); },
        std::chrono::seconds(5)))
        << LogCapture::lines().join('\n').toStdString();
    ASSERT_TRUE(rawGet(port, "/guess/").startsWith("HTTP/1.1 403"));
    EXPECT_EQ(refusalLines(), OrderServer::maxLoggedRefusals + 1);
}

// ---- start and switch

TEST_F(OrderServerTest, SecondServerOnTheSamePortLogsAndTheFirstGoesOn) {
    LogCapture log;
    OrderServer second(dir.filePath(QStringLiteral("Webserver")), key);
    EXPECT_FALSE(second.startWebServer(QHostAddress::LocalHost, port));
    EXPECT_FALSE(second.isListening());
    EXPECT_TRUE(LogCapture::has(QStringLiteral("Error starting server: ")))
        << LogCapture::lines().join('\n').toStdString();
    EXPECT_TRUE(rawGet(port, paired("/")).startsWith("HTTP/1.1 200"));
}

TEST_F(OrderServerTest, MissingFolderDoesNotStart) {
    OrderServer lost(dir.filePath(QStringLiteral("nowhere")), key);
    EXPECT_THROW(lost.startWebServer(QHostAddress::LocalHost, 0), std::runtime_error);
    EXPECT_FALSE(lost.isListening());
}

TEST_F(OrderServerTest, DisplaysOffListenOnLoopbackOnlyAndTheSwitchMovesTheServer) {
    server.reset();
    LogCapture log;
    OrderDisplays displays(*prefs, dir.filePath(QStringLiteral("Webserver")), 0);
    ASSERT_TRUE(displays.start());
    EXPECT_EQ(displays.server().listeningAddress(), QHostAddress(QHostAddress::LocalHost));
    EXPECT_TRUE(LogCapture::has(QStringLiteral("Server running on http://127.0.0.1:")));
    const quint16 displaysPort = displays.server().port();
    // The key is the till's: made once, the same in the addresses, kept in the preferences.
    const QString tillKey = prefs->getString(PrefKeys::OrderDisplayKey).value_or(QString());
    EXPECT_TRUE(displaypairing::isWellFormed(tillKey));
    EXPECT_EQ(displays.kitchenPage().path(), QLatin1Char('/') + tillKey + QStringLiteral("/kitchen.html"));
    EXPECT_EQ(displays.customerPage().port(), displaysPort);
    EXPECT_EQ(displays.kitchenPage().host(), OrderDisplays::networkAddress());

    // Reached from elsewhere only while on; a display connected from elsewhere is closed when switched off.
    const QHostAddress lan(OrderDisplays::networkAddress());
    const auto reachable = [&] {
        QTcpSocket probe;
        probe.connectToHost(lan, displaysPort);
        return probe.waitForConnected(3000);
    };
    const bool hasNetwork = !lan.isLoopback();
    if (hasNetwork) {
        EXPECT_FALSE(reachable());
    }
    EXPECT_FALSE(displays.setEnabled(true));
    EXPECT_EQ(prefs->getBool(PrefKeys::EnableOrderDisplay), true);
    EXPECT_EQ(displays.server().listeningAddress(), QHostAddress(QHostAddress::AnyIPv4));
    if (hasNetwork) {
        EXPECT_TRUE(reachable());
        QWebSocket fromLan;
        fromLan.open(QUrl(QStringLiteral("ws://%1:%2/%3/ws").arg(lan.toString()).arg(displaysPort).arg(tillKey)));
        ASSERT_TRUE(waitUntil([&] { return displays.server().clients().size() == 1; }));
        EXPECT_FALSE(displays.setEnabled(false));
        EXPECT_TRUE(waitUntil([&] { return fromLan.state() == QAbstractSocket::UnconnectedState; }));
        EXPECT_FALSE(reachable());
    } else {
        EXPECT_FALSE(displays.setEnabled(false));
    }
    EXPECT_EQ(prefs->getBool(PrefKeys::EnableOrderDisplay), false);
    EXPECT_EQ(displays.server().listeningAddress(), QHostAddress(QHostAddress::LocalHost));
    EXPECT_TRUE(rawGet(displaysPort, '/' + tillKey.toLatin1() + "/").startsWith("HTTP/1.1 200"));
}

TEST_F(OrderServerTest, SwitchingOnWithoutAServerSaysSoAndStoresNothing) {
    LogCapture log;
    OrderDisplays second(*prefs, dir.filePath(QStringLiteral("Webserver")), port); // the port is taken
    EXPECT_FALSE(second.start());
    const std::optional<QString> failure = second.setEnabled(true);
    ASSERT_TRUE(failure);
    EXPECT_TRUE(failure->contains(QStringLiteral("not running"))) << failure->toStdString();
    EXPECT_FALSE(prefs->getBool(PrefKeys::EnableOrderDisplay).value_or(false));
    EXPECT_FALSE(second.setEnabled(false));
}

// ---- the till's publisher

nlohmann::json parsed(const QString& message) {
    return nlohmann::json::parse(message.toStdString());
}

TEST_F(OrderServerTest, PublisherSendsTheCartAndStoredSalesWhenEnabled) {
    storeProducts({product(QStringLiteral("A1"), 2.50, 10), product(QStringLiteral("B2"), 1.25)});
    prefs->setBool(PrefKeys::EnableOrderDisplay, true);
    OrderDisplayPublisher publisher(*server, *cart, *prefs);
    Display kitchen(port, key);
    ASSERT_TRUE(kitchen.connected());
    // A new display is sent the current (empty) cart.
    ASSERT_TRUE(waitUntil([&] { return !kitchen.received.isEmpty(); }));
    EXPECT_EQ(parsed(kitchen.received.first())["type"], "cart");
    kitchen.received.clear();

    cart->addToCart(product(QStringLiteral("A1"), 2.50, 10), 2);
    cart->addToCart(product(QStringLiteral("B2"), 1.25), 1);
    ASSERT_TRUE(
        waitUntil([&] { return !kitchen.received.isEmpty() && parsed(kitchen.received.last())["lines"].size() == 2; }));
    const nlohmann::json shown = parsed(kitchen.received.last());
    EXPECT_EQ(shown["type"], "cart");
    EXPECT_EQ(shown["total"], "6.75"); // 2 x 2.75 + 1.25, to the cent as the sales screen shows it
    nlohmann::json a1;
    for (const auto& line : shown["lines"])
        if (line["name"] == "Product A1")
            a1 = line;
    EXPECT_EQ(a1["amount"], "5.50");
    EXPECT_EQ(a1["unitPrice"], "2.75");
    EXPECT_EQ(a1["quantity"], 2.0);

    cart->setSelectedCustomer(customer(QStringLiteral("C7")));
    cart->cashTendered = 10;
    const StoredSale sale = storeSale(*cart);
    ASSERT_TRUE(waitUntil([&] {
        for (const QString& m : kitchen.received)
            if (parsed(m)["type"] == "order")
                return true;
        return false;
    }));
    nlohmann::json order;
    for (const QString& m : kitchen.received)
        if (parsed(m)["type"] == "order")
            order = parsed(m)["order"];
    EXPECT_EQ(order["id"], sale.invoice.transactionNumber.toStdString());
    EXPECT_EQ(order["customer"], "Customer C7");
    EXPECT_EQ(order["total"], "6.75");
    EXPECT_EQ(order["lines"].size(), 2u);
    // After the sale the cart is empty again on the displays.
    ASSERT_TRUE(waitUntil([&] {
        const nlohmann::json last = parsed(kitchen.received.last());
        return last["type"] == "cart" && last["lines"].empty();
    }));

    // A display joining late gets the open order (marked as sent again).
    Display late(port, key);
    ASSERT_TRUE(waitUntil([&] { return late.received.size() == 2; }));
    EXPECT_EQ(parsed(late.received[1])["order"]["id"], order["id"]);
    EXPECT_EQ(parsed(late.received[1])["replayed"], true);
    // An order-done for an order the till never published is dropped; for the real one, the till forgets the order
    // and the other displays are told; a second one for the same order is dropped too.
    const QString unknown = json({{"type", "order-done"}, {"id", "19990101000000"}});
    const QString done = json({{"type", "order-done"}, {"id", order["id"].get<std::string>()}});
    kitchen.socket.sendTextMessage(unknown);
    kitchen.socket.sendTextMessage(done);
    ASSERT_TRUE(late.got(done));
    EXPECT_FALSE(late.received.contains(unknown));
    EXPECT_TRUE(publisher.openOrders().isEmpty());
    late.socket.sendTextMessage(done);
    server->broadcast(QStringLiteral("marker"));
    ASSERT_TRUE(kitchen.got(QStringLiteral("marker")));
    EXPECT_FALSE(kitchen.received.contains(done));
}

TEST_F(OrderServerTest, PublisherSendsNothingWhenDisabled) {
    storeProducts({product(QStringLiteral("A1"), 2.50)});
    prefs->setBool(PrefKeys::EnableOrderDisplay, false);
    OrderDisplayPublisher publisher(*server, *cart, *prefs);
    Display display(port, key);
    ASSERT_TRUE(display.connected());
    cart->addToCart(product(QStringLiteral("A1"), 2.50), 1);
    cart->setSelectedCustomer(customer(QStringLiteral("C7")));
    storeSale(*cart);
    // A message the test sends after the sale arrives, and it is the only one.
    server->broadcast(QStringLiteral("marker"));
    ASSERT_TRUE(display.got(QStringLiteral("marker")));
    EXPECT_EQ(display.received, QStringList{QStringLiteral("marker")});
    EXPECT_TRUE(publisher.openOrders().isEmpty());
}

} // namespace
