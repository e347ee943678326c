/*
 * Shared helpers for the printing integration tests. LogCapture records Qt log messages while it
 * lives. run drives a coroutine task to completion and reports a timeout. FakeNetworkPrinter
 * collects the bytes of each loopback TCP connection, and closedPort finds a port that has no
 * listener. run and FakeNetworkPrinter::waitForJobs both wait through testsupport::waitUntil, so
 * work queued on the event loop can proceed while a test waits.
 */
#pragma once

#include "support/TestSupport.h"

#include <QByteArray>
#include <QStringList>
#include <QTcpServer>
#include <QTcpSocket>
#include <QtGlobal>
#include <memory>
#include <qcoro/qcorotask.h>

namespace printingtest {

// Collects the diagnostic lines (qInfo and up) written while it lives.
class LogCapture {
public:
    LogCapture() {
        // A QtMessageHandler is a plain function pointer, so the lambda cannot capture this; it
        // reaches the capture through this static slot, which is set before the handler is
        // installed.
        active() = this;
        previous_ = qInstallMessageHandler([](QtMsgType type, const QMessageLogContext&, const QString& msg) {
            // Debug messages are dropped, so only qInfo, warnings, criticals and fatals end up in
            // lines.
            if (type != QtDebugMsg && active())
                active()->lines << msg;
        });
    }
    ~LogCapture() {
        // The earlier handler is put back, so messages logged after this capture ends go where
        // they went before.
        qInstallMessageHandler(previous_);
        active() = nullptr;
    }
    // Counts the lines that begin with prefix; two lines both starting with "No device found" give
    // 2.
    int count(const QString& prefix) const {
        int n = 0;
        for (const auto& l : lines)
            n += l.startsWith(prefix) ? 1 : 0;
        return n;
    }
    QStringList lines;

private:
    static LogCapture*& active() {
        static LogCapture* a = nullptr;
        return a;
    }
    QtMessageHandler previous_ = nullptr;
};

// Runs a task to its end on the event loop; false when it did not finish in time.
inline bool run(QCoro::Task<> task, std::chrono::milliseconds timeout = std::chrono::seconds(20)) {
    // The flags are shared pointers because the wrapper coroutine keeps its own copies and may
    // still be running after a timeout returns from this function.
    auto done = std::make_shared<bool>(false);
    auto failed = std::make_shared<QString>();
    // The wrapper catches any std::exception from the task and keeps its message, so the error can
    // be rethrown on the test's side after the wait.
    [](QCoro::Task<> t, std::shared_ptr<bool> d, std::shared_ptr<QString> f) -> QCoro::Task<> {
        try {
            co_await std::move(t);
        } catch (const std::exception& e) {
            *f = QString::fromUtf8(e.what());
        }
        *d = true;
    }(std::move(task), done, failed);
    const bool ok = testsupport::waitUntil([&] { return *done; }, timeout);
    // A captured failure is rethrown even when the wait also timed out, so false means only that
    // the task did not finish.
    if (!failed->isEmpty())
        throw std::runtime_error(failed->toStdString());
    return ok;
}

// A network printer: accepts connections on 127.0.0.1 (a free port) and keeps every byte of each connection.
class FakeNetworkPrinter {
public:
    FakeNetworkPrinter() {
        // Port 0 lets the system pick a free port, and port() reports it after listen.
        server_.listen(QHostAddress::LocalHost, 0);
        QObject::connect(&server_, &QTcpServer::newConnection, [this] {
            while (QTcpSocket* s = server_.nextPendingConnection()) {
                // Each connection takes the next index in received and finished, so connection
                // order is job order.
                const int index = int(received.size());
                received.push_back({});
                finished.push_back(false);
                QObject::connect(s, &QTcpSocket::readyRead, [this, s, index] { received[index] += s->readAll(); });
                QObject::connect(s, &QTcpSocket::disconnected, [this, s, index] {
                    // Reading once more on disconnect keeps any bytes that arrived together with
                    // the close.
                    received[index] += s->readAll();
                    finished[index] = true;
                    s->deleteLater();
                });
            }
        });
    }
    quint16 port() const { return server_.serverPort(); }
    // Only closed connections count, so a job counts once the sender has disconnected and its
    // bytes are complete; waitUntil's default timeout applies.
    bool waitForJobs(int n) {
        return testsupport::waitUntil([&] {
            int done = 0;
            for (bool f : finished)
                done += f ? 1 : 0;
            return done >= n;
        });
    }
    std::vector<QByteArray> received;
    std::vector<bool> finished;

private:
    QTcpServer server_;
};

// A loopback port on which nothing listens (bound once, then released).
inline quint16 closedPort() {
    // Binding port 0 and closing again gives a loopback port that was free a moment ago, so a
    // connection to it is normally refused.
    QTcpServer s;
    s.listen(QHostAddress::LocalHost, 0);
    const quint16 port = s.serverPort();
    s.close();
    return port;
}

} // namespace printingtest
