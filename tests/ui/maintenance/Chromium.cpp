/*
 * Starts a headless chromium with a throwaway profile, reads the DevTools port it picked from that
 * profile, then opens pages through the HTTP /json/new endpoint and drives each one over its own
 * WebSocket. Page::call sends a JSON message tagged with a per-page increasing id and spins the
 * event loop until the socket handler has stored the reply under that id; eval, waitFor and
 * screenshotPng are built on call. start must succeed before open, since open builds its address
 * from port_. Every wait has a timeout, and failures come back as false, JSON null, a null page or
 * empty bytes.
 */
#include "Chromium.h"

#include "support/TestSupport.h"

#include <QFile>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QStandardPaths>

using testsupport::waitUntil;

// A non-empty QUILLMART_CHROMIUM is returned as is, without checking that it exists; otherwise the
// first of the two names found on PATH wins.
QString Chromium::executable() {
    const QString overridden = qEnvironmentVariable("QUILLMART_CHROMIUM");
    if (!overridden.isEmpty())
        return overridden;
    for (const char* name : {"chromium", "chromium-browser"}) {
        const QString found = QStandardPaths::findExecutable(QString::fromLatin1(name));
        if (!found.isEmpty())
            return found;
    }
    // The empty result is what start turns into "chromium is not installed".
    return {};
}

Chromium::Chromium() = default;

Chromium::~Chromium() {
    // The browser is killed rather than closed, and the wait lets it exit before the QTemporaryDir
    // member removes the profile it still writes into.
    if (process_.state() != QProcess::NotRunning) {
        process_.kill();
        process_.waitForFinished(10000);
    }
}

bool Chromium::start() {
    const QString program = executable();
    if (program.isEmpty()) {
        error_ = QStringLiteral("chromium is not installed");
        return false;
    }
    // The browser is chatty on stderr (no session bus here); its output goes to a file in the profile.
    process_.setStandardOutputFile(profile_.filePath(QStringLiteral("chromium.log")));
    // Both streams share one file; stderr appends so that opening it does not truncate what the
    // stdout redirection already opened.
    process_.setStandardErrorFile(profile_.filePath(QStringLiteral("chromium.log")), QIODevice::Append);
    // Port 0 lets the browser pick a free port, so parallel runs do not collide; the user data dir
    // is the temporary profile, so no state from an earlier run is seen.
    process_.start(program,
                   {QStringLiteral("--headless"), QStringLiteral("--no-sandbox"), QStringLiteral("--disable-gpu"),
                    QStringLiteral("--disable-quic"), QStringLiteral("--no-first-run"),
                    QStringLiteral("--disable-background-networking"), QStringLiteral("--disable-component-update"),
                    QStringLiteral("--disable-sync"), QStringLiteral("--disable-dev-shm-usage"),
                    QStringLiteral("--hide-scrollbars"), QStringLiteral("--user-data-dir=") + profile_.path(),
                    QStringLiteral("--remote-debugging-address=127.0.0.1"), QStringLiteral("--remote-debugging-port=0"),
                    QStringLiteral("--remote-allow-origins=*"), QStringLiteral("about:blank")});
    // The browser writes the port it picked into the profile.
    const QString portFile = profile_.filePath(QStringLiteral("DevToolsActivePort"));
    // A dead process or a missing file only counts as not ready yet; a half-written file reads as
    // 0 from toUInt, so it is read again on the next poll.
    if (!waitUntil(
            [&] {
                QFile file(portFile);
                if (process_.state() == QProcess::NotRunning || !file.open(QIODevice::ReadOnly))
                    return false;
                port_ = static_cast<quint16>(file.readLine().trimmed().toUInt());
                return port_ != 0;
            },
            std::chrono::seconds(60))) {
        error_ = QStringLiteral("chromium did not start: ") + process_.errorString();
        return false;
    }
    return true;
}

std::unique_ptr<Chromium::Page> Chromium::open(const QUrl& url, int width, int height) {
    QNetworkAccessManager manager;
    QNetworkRequest request(QUrl(QStringLiteral("http://127.0.0.1:%1/json/new?%2")
                                     .arg(port_)
                                     .arg(QString::fromUtf8(QUrl::toPercentEncoding(url.toString())))));
    // The reply is owned here and read before return, because the manager that made it lives only
    // in this function.
    std::unique_ptr<QNetworkReply> reply(manager.sendCustomRequest(request, "PUT"));
    if (!waitUntil([&] { return reply->isFinished(); }, std::chrono::seconds(30)))
        return nullptr;
    // Parsing without exceptions turns a malformed body into a discarded value, which fails
    // is_object and gives a null page.
    const auto target = nlohmann::json::parse(reply->readAll().toStdString(), nullptr, false);
    if (!target.is_object() || !target.contains("webSocketDebuggerUrl"))
        return nullptr;
    auto page = std::make_unique<Page>();
    Page* raw = page.get();
    // Only messages with an id are kept, so protocol events are dropped; the raw pointer stays
    // valid because the socket, and with it this connection, belongs to the page.
    QObject::connect(&page->socket_, &QWebSocket::textMessageReceived, [raw](const QString& message) {
        const auto json = nlohmann::json::parse(message.toStdString(), nullptr, false);
        if (json.is_object() && json.contains("id"))
            raw->replies_[json["id"].get<int>()] = json;
    });
    page->socket_.open(QUrl(QString::fromStdString(target["webSocketDebuggerUrl"].get<std::string>())));
    if (!waitUntil([&] { return page->socket_.state() == QAbstractSocket::ConnectedState; }, std::chrono::seconds(30)))
        return nullptr;
    // The viewport is set before the page is handed out; the reply to this call is not checked.
    page->call("Emulation.setDeviceMetricsOverride",
               {{"width", width}, {"height", height}, {"deviceScaleFactor", 1}, {"mobile", false}});
    return page;
}

nlohmann::json Chromium::Page::call(const std::string& method, const nlohmann::json& params) {
    const int id = nextId_++;
    socket_.sendTextMessage(
        QString::fromStdString(nlohmann::json{{"id", id}, {"method", method}, {"params", params}}.dump()));
    // Replies can arrive in any order, so each caller waits for its own id and erases it once
    // taken, which keeps the map from growing.
    if (!waitUntil([&] { return replies_.count(id) != 0; }, std::chrono::seconds(30)))
        return nullptr;
    nlohmann::json reply = replies_[id];
    replies_.erase(id);
    return reply;
}

nlohmann::json Chromium::Page::eval(const QString& expression) {
    const nlohmann::json reply =
        call("Runtime.evaluate", {{"expression", expression.toStdString()}, {"returnByValue", true}});
    // A protocol error has no "result", and a thrown script puts exceptionDetails beside the
    // value; both give null, as does an undefined value via the default.
    if (!reply.is_object() || !reply.contains("result") || reply["result"].contains("exceptionDetails"))
        return nullptr;
    return reply["result"]["result"].value("value", nlohmann::json());
}

bool Chromium::Page::waitFor(const QString& expression, int timeoutMs) {
    return waitUntil(
        [&] {
            // Wrapping in !!( ) turns any truthy value into true; a throwing expression gives
            // null, which counts as not yet and keeps polling.
            const nlohmann::json value = eval(QStringLiteral("!!(") + expression + QLatin1Char(')'));
            return value.is_boolean() && value.get<bool>();
        },
        std::chrono::milliseconds(timeoutMs));
}

QByteArray Chromium::Page::screenshotPng() {
    // The image comes back base64 encoded under result.data; a missing field decodes to an empty
    // array.
    const nlohmann::json reply = call("Page.captureScreenshot", {{"format", "png"}});
    if (!reply.is_object() || !reply.contains("result"))
        return {};
    return QByteArray::fromBase64(QByteArray::fromStdString(reply["result"].value("data", std::string())));
}
