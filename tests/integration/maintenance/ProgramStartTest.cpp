// The real program: its version from the build, and the order display server at start-up. A second till on the
// same machine cannot have port 1205; it logs that and starts anyway.
#include "support/EventLoop.h"
#include "support/TestSupport.h"

#include <QFile>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>
#include <memory>

namespace {

using testsupport::waitUntil;

QString logOf(const QString& dir) {
    QFile file(dir + QStringLiteral("/app_log.txt"));
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

struct Till {
    QTemporaryDir data;
    QProcess process;

    void start() {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        env.insert(QStringLiteral("QUILLMART_DATA_DIR"), data.path());
        env.insert(QStringLiteral("QUILLMART_CONFIG"), data.filePath(QStringLiteral("none.ini")));
        process.setProcessEnvironment(env);
        process.setProcessChannelMode(QProcess::ForwardedChannels);
        process.start(QStringLiteral(QUILLMART_PROGRAM), {});
    }
    QString log() const { return logOf(data.path()); }
    ~Till() {
        if (process.state() != QProcess::NotRunning) {
            process.kill();
            process.waitForFinished(10000);
        }
    }
};

TEST(Program, VersionComesFromTheBuild) {
    QProcess process;
    process.start(QStringLiteral(QUILLMART_PROGRAM), {QStringLiteral("--version")});
    ASSERT_TRUE(process.waitForFinished(30000));
    EXPECT_EQ(process.exitCode(), 0);
    EXPECT_EQ(QString::fromUtf8(process.readAllStandardOutput()).trimmed(),
              QStringLiteral("Quillmart " QUILLMART_EXPECTED_VERSION));
}

TEST(Program, SecondTillLogsThePortErrorAndRunsOn) {
    Till first;
    first.start();
    ASSERT_TRUE(waitUntil(
        [&] {
            const QString log = first.log();
            return log.contains(QStringLiteral("after runapp ")) &&
                   (log.contains(QStringLiteral("Server running on http://localhost:1205")) ||
                    log.contains(QStringLiteral("Error starting server: ")));
        },
        std::chrono::seconds(60)))
        << first.log().toStdString();
    const bool firstServes = first.log().contains(QStringLiteral("Server running on http://0.0.0.0:1205"));
    if (firstServes) {
        // The pages beside the program are served.
        QNetworkAccessManager manager;
        std::unique_ptr<QNetworkReply> reply(
            manager.get(QNetworkRequest(QUrl(QStringLiteral("http://127.0.0.1:1205/")))));
        ASSERT_TRUE(waitUntil([&] { return reply->isFinished(); }));
        EXPECT_EQ(reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(), 200);
        EXPECT_TRUE(reply->readAll().contains("kitchen.html"));
    }

    Till second;
    second.start();
    ASSERT_TRUE(
        waitUntil([&] { return second.log().contains(QStringLiteral("after runapp ")); }, std::chrono::seconds(60)))
        << second.log().toStdString();
    const QString log = second.log();
    EXPECT_TRUE(log.contains(QStringLiteral("Error starting server: "))) << log.toStdString();
    EXPECT_LT(log.indexOf(QStringLiteral("Error starting server: ")), log.indexOf(QStringLiteral("before  runapp")));
    EXPECT_FALSE(log.contains(QStringLiteral("] ERROR: "))) << log.toStdString();
    // Both tills keep running: the first still answers on the port the second could not have, once the second
    // has gone through its whole start.
    if (firstServes) {
        QNetworkAccessManager manager;
        std::unique_ptr<QNetworkReply> reply(
            manager.get(QNetworkRequest(QUrl(QStringLiteral("http://127.0.0.1:1205/")))));
        ASSERT_TRUE(waitUntil([&] { return reply->isFinished(); }));
        EXPECT_EQ(reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(), 200);
    }
    testsupport::processPendingEvents();
    EXPECT_EQ(second.process.state(), QProcess::Running);
    EXPECT_EQ(first.process.state(), QProcess::Running);
}

} // namespace
