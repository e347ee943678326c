// The order display server over real sockets on 127.0.0.1: static pages, path escapes, the web-socket relay,
// the message size limit, a port already taken, and the till's publisher on and off.
#include "maintenance/OrderServer.h"
#include "integration/selling/SellingFixture.h"
#include "maintenance/OrderDisplayPublisher.h"
#include "selling/PaymentProcess.h"

#include <QDir>
#include <QFile>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QWebSocket>
#include <gtest/gtest.h>
#include <memory>
#include <nlohmann/json.hpp>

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

private:
    QtMessageHandler previous_;
};

// A display: a web socket that keeps what it receives.
struct Display {
    QWebSocket socket;
    QStringList received;

    explicit Display(quint16 port, const QString& path = QStringLiteral("/ws")) {
        QObject::connect(&socket, &QWebSocket::textMessageReceived, [this](const QString& m) { received << m; });
        socket.open(QUrl(QStringLiteral("ws://127.0.0.1:%1%2").arg(port).arg(path)));
    }
    bool connected() {
        return waitUntil([this] { return socket.state() == QAbstractSocket::ConnectedState; });
    }
    bool got(const QString& message) {
        return waitUntil([&] { return received.contains(message); });
    }
};

void write(const QString& path, const QByteArray& content) {
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(content);
}

// A raw request, so that the path reaches the server exactly as written. The server runs on this thread, so the
// reply is awaited with the event loop running.
QByteArray rawGet(quint16 port, const QByteArray& path) {
    QTcpSocket socket;
    QByteArray reply;
    bool closed = false;
    QObject::connect(&socket, &QTcpSocket::readyRead, [&] { reply += socket.readAll(); });
    QObject::connect(&socket, &QTcpSocket::disconnected, [&] { closed = true; });
    QObject::connect(&socket, &QTcpSocket::connected, [&] {
        socket.write("GET " + path + " HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n\r\n");
    });
    socket.connectToHost(QHostAddress::LocalHost, port);
    // Connection: close is not honoured by every server; a whole reply also ends the wait.
    waitUntil([&] {
        const int headerEnd = reply.indexOf("\r\n\r\n");
        if (closed || headerEnd < 0)
            return closed;
        const int lengthAt = reply.toLower().indexOf("content-length:");
        if (lengthAt < 0)
            return false;
        const int length = reply.mid(lengthAt + 15, reply.indexOf("\r\n", lengthAt) - lengthAt - 15).trimmed().toInt();
        return reply.size() >= headerEnd + 4 + length;
    });
    return reply;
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
        server = std::make_unique<OrderServer>(dir.filePath(QStringLiteral("Webserver")));
        ASSERT_TRUE(server->startWebServer(QHostAddress::LocalHost, 0));
        port = server->port();
    }
    void TearDown() override {
        server.reset();
        SellingFixture::TearDown();
    }

    QTemporaryDir dir;
    std::unique_ptr<OrderServer> server;
    quint16 port = 0;
};

TEST_F(OrderServerTest, RootServesIndexHtml) {
    QNetworkAccessManager manager;
    std::unique_ptr<QNetworkReply> reply(
        manager.get(QNetworkRequest(QUrl(QStringLiteral("http://127.0.0.1:%1/").arg(port)))));
    ASSERT_TRUE(waitUntil([&] { return reply->isFinished(); }));
    EXPECT_EQ(reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(), 200);
    EXPECT_EQ(reply->header(QNetworkRequest::ContentTypeHeader).toString(), QStringLiteral("text/html; charset=utf-8"));
    EXPECT_EQ(reply->readAll(), QByteArray("<html>displays</html>"));

    const QByteArray script = rawGet(port, "/kitchen.js");
    EXPECT_TRUE(script.startsWith("HTTP/1.1 200")) << script.constData();
    EXPECT_TRUE(script.contains("text/javascript"));
}

TEST_F(OrderServerTest, PathEscapesGet404) {
    for (const QByteArray& path :
         {QByteArray("/../secret.txt"), QByteArray("/%2e%2e/secret.txt"), QByteArray("/%2E%2E%2Fsecret.txt"),
          QByteArray("/..%2fsecret.txt"), QByteArray("/..%5csecret.txt"), QByteArray("/x/../../secret.txt"),
          QByteArray("/missing.html")}) {
        const QByteArray reply = rawGet(port, path);
        EXPECT_TRUE(reply.startsWith("HTTP/1.1 404")) << path.constData() << ": " << reply.constData();
        EXPECT_FALSE(reply.contains("till secret")) << path.constData();
    }
}

TEST_F(OrderServerTest, MessageReachesEveryOtherClientButNotItsSender) {
    LogCapture log;
    Display a(port), b(port), c(port);
    ASSERT_TRUE(a.connected() && b.connected() && c.connected());
    ASSERT_TRUE(waitUntil([&] { return server->clients().size() == 3; }));

    a.socket.sendTextMessage(QStringLiteral("from a"));
    EXPECT_TRUE(b.got(QStringLiteral("from a")));
    EXPECT_TRUE(c.got(QStringLiteral("from a")));
    // Messages from one connection arrive in order: once a has b's later message, a has all it will ever get.
    b.socket.sendTextMessage(QStringLiteral("from b"));
    EXPECT_TRUE(a.got(QStringLiteral("from b")));
    EXPECT_EQ(a.received, QStringList{QStringLiteral("from b")});
    EXPECT_TRUE(LogCapture::has(QStringLiteral("WebSocket connection established with protocol: ")));
    EXPECT_TRUE(LogCapture::has(QStringLiteral("Received message: from a")));

    c.socket.close();
    ASSERT_TRUE(waitUntil([&] { return server->clients().size() == 2; }));
    EXPECT_TRUE(LogCapture::has(QStringLiteral("WebSocket connection closed")));
}

TEST_F(OrderServerTest, MessageOver64KiBIsRefused) {
    Display a(port), b(port);
    ASSERT_TRUE(a.connected() && b.connected());
    ASSERT_TRUE(waitUntil([&] { return server->clients().size() == 2; }));

    const QString exactlyLimit(64 * 1024, QLatin1Char('x'));
    a.socket.sendTextMessage(exactlyLimit);
    EXPECT_TRUE(b.got(exactlyLimit));

    a.socket.sendTextMessage(QString(64 * 1024 + 1, QLatin1Char('y')));
    // The sender is cut off and the others never see it.
    EXPECT_TRUE(waitUntil([&] { return a.socket.state() == QAbstractSocket::UnconnectedState; }));
    EXPECT_TRUE(waitUntil([&] { return server->clients().size() == 1; }));
    Display c(port);
    ASSERT_TRUE(c.connected());
    c.socket.sendTextMessage(QStringLiteral("after"));
    EXPECT_TRUE(b.got(QStringLiteral("after")));
    EXPECT_EQ(b.received.size(), 2);
}

TEST_F(OrderServerTest, OtherWebSocketPathsAreRefused) {
    Display stray(port, QStringLiteral("/elsewhere"));
    EXPECT_TRUE(waitUntil([&] { return stray.socket.state() == QAbstractSocket::UnconnectedState; }));
    EXPECT_TRUE(server->clients().isEmpty());
}

TEST_F(OrderServerTest, SecondServerOnTheSamePortLogsAndTheFirstGoesOn) {
    LogCapture log;
    OrderServer second(dir.filePath(QStringLiteral("Webserver")));
    EXPECT_FALSE(second.startWebServer(QHostAddress::LocalHost, port));
    EXPECT_FALSE(second.isListening());
    EXPECT_TRUE(LogCapture::has(QStringLiteral("Error starting server: ")))
        << LogCapture::lines().join('\n').toStdString();
    EXPECT_TRUE(rawGet(port, "/").startsWith("HTTP/1.1 200"));
}

TEST_F(OrderServerTest, MissingFolderDoesNotStart) {
    OrderServer lost(dir.filePath(QStringLiteral("nowhere")));
    EXPECT_THROW(lost.startWebServer(QHostAddress::LocalHost, 0), std::runtime_error);
    EXPECT_FALSE(lost.isListening());
}

// ---- the till's publisher

nlohmann::json parsed(const QString& message) {
    return nlohmann::json::parse(message.toStdString());
}

TEST_F(OrderServerTest, PublisherSendsTheCartAndStoredSalesWhenEnabled) {
    storeProducts({product(QStringLiteral("A1"), 2.50, 10), product(QStringLiteral("B2"), 1.25)});
    prefs->setBool(PrefKeys::EnableOrderDisplay, true);
    OrderDisplayPublisher publisher(*server, *cart, *prefs);
    Display kitchen(port);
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

    cart->selectedCustomer = customer(QStringLiteral("C7"));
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

    // A display joining late gets the open order (marked as sent again); once a kitchen marks it done, no more.
    Display late(port);
    ASSERT_TRUE(waitUntil([&] { return late.received.size() == 2; }));
    EXPECT_EQ(parsed(late.received[1])["order"]["id"], order["id"]);
    EXPECT_EQ(parsed(late.received[1])["replayed"], true);
    kitchen.socket.sendTextMessage(
        QString::fromStdString(nlohmann::json{{"type", "order-done"}, {"id", order["id"]}}.dump()));
    ASSERT_TRUE(late.got(QString::fromStdString(nlohmann::json{{"type", "order-done"}, {"id", order["id"]}}.dump())));
    EXPECT_TRUE(publisher.openOrders().isEmpty());
}

TEST_F(OrderServerTest, PublisherSendsNothingWhenDisabled) {
    storeProducts({product(QStringLiteral("A1"), 2.50)});
    prefs->setBool(PrefKeys::EnableOrderDisplay, false);
    OrderDisplayPublisher publisher(*server, *cart, *prefs);
    Display display(port), other(port);
    ASSERT_TRUE(display.connected() && other.connected());
    cart->addToCart(product(QStringLiteral("A1"), 2.50), 1);
    cart->selectedCustomer = customer(QStringLiteral("C7"));
    storeSale(*cart);
    // The relay still works; a message sent after the sale arrives, and it is the only one.
    other.socket.sendTextMessage(QStringLiteral("relay only"));
    ASSERT_TRUE(display.got(QStringLiteral("relay only")));
    EXPECT_EQ(display.received, QStringList{QStringLiteral("relay only")});
    EXPECT_TRUE(publisher.openOrders().isEmpty());
}

} // namespace
