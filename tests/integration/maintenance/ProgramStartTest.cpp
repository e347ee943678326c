// The real program: its version from the build, and the order display server at start-up (on loopback while the
// displays are off, pages only at the paired address). A second till on the same machine cannot have port 1205; it
// logs that and starts anyway.
#include "support/EventLoop.h"
#include "support/TestSupport.h"

#include <QFile>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QProcess>
#include <QSettings>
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

// The status of a GET of url; when bodyHas is given, the body must contain it.
int statusOf(const QString& url, const char* bodyHas = nullptr) {
    QNetworkAccessManager manager;
    std::unique_ptr<QNetworkReply> reply(manager.get(QNetworkRequest(QUrl(url))));
    if (!waitUntil([&] { return reply->isFinished(); }))
        return -1;
    const QByteArray body = reply->readAll();
    if (bodyHas && !body.contains(bodyHas))
        return -2;
    return reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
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
    // Displays are off on a fresh till: the server listens on loopback only.
    const bool firstServes = first.log().contains(QStringLiteral("Server running on http://127.0.0.1:1205"));
    EXPECT_FALSE(first.log().contains(QStringLiteral("0.0.0.0"))) << first.log().toStdString();
    // The till made its display key at start; the pages beside the program are served to its paired address only.
    const QString key = QSettings(first.data.filePath(QStringLiteral("preferences.ini")), QSettings::IniFormat)
                            .value(QStringLiteral("OrderDisplayKey"))
                            .toString();
    const QString paired = QStringLiteral("http://127.0.0.1:1205/") + key + QStringLiteral("/");
    if (firstServes) {
        EXPECT_EQ(key.size(), 43);
        EXPECT_EQ(statusOf(QStringLiteral("http://127.0.0.1:1205/")), 403);
        EXPECT_EQ(statusOf(paired, "kitchen.html"), 200);
        EXPECT_FALSE(first.log().contains(key));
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
        EXPECT_EQ(statusOf(paired), 200);
    }
    testsupport::processPendingEvents();
    EXPECT_EQ(second.process.state(), QProcess::Running);
    EXPECT_EQ(first.process.state(), QProcess::Running);
}

} // namespace
