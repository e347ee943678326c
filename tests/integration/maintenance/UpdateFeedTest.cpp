// The update check against the back-office simulator's feed over real HTTPS, trusting its test CA through the
// extra CA file (the system's authorities do not know it).
#include "backoffice-sim/testing/SimProcess.h"
#include "integration/selling/SellingFixture.h"
#include "maintenance/UpdateCheck.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QSslKey>
#include <QSslServer>
#include <QSslSocket>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using nlohmann::ordered_json;

namespace {

// One simulator process serves every test of the suite: SetUpTestSuite starts it once and
// TearDownTestSuite ends it, and SetUp clears its injected faults before each test, so a fault set
// by one test never reaches the next.
class UpdateFeed : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        // The extra arguments make the simulator's feed announce release 1.4.2, the version every
        // comparison below is made against.
        sim = new simtesting::SimProcess(simtesting::SimOptions{
            {}, 10, QStringLiteral("demo-api-key"), {QStringLiteral("--release-version"), QStringLiteral("1.4.2")}});
        // If the start fails, the simulator's last error is shown; sim is still set, so
        // TearDownTestSuite deletes it as usual.
        ASSERT_TRUE(sim->start()) << sim->lastError().toStdString();
    }
    static void TearDownTestSuite() {
        // Deleting the SimProcess ends the simulator; sim goes back to null so no later use can
        // reach the deleted object.
        delete sim;
        sim = nullptr;
    }
    // Faults stay in the simulator until cleared, because the process lives for the whole suite.
    void SetUp() override { sim->clearFaults(); }

    // The checker talks to the simulator's HTTPS base URL; by default it trusts the simulator's
    // test CA file, and tests pass another file or an empty string to see that the connection is
    // refused.
    UpdateChecker checker(const QString& current, const QString& caFile = sim->caFile()) {
        return UpdateChecker(sim->baseUrl().toString(), caFile, current);
    }
    // The same with the update key of the test set-up, whose seed the simulator signs its feed with.
    UpdateChecker signedChecker(const QString& current) {
        // Once a public key is given, the checker requires the feed to be signed and the installer
        // to match it, as the signed tests below show.
        return UpdateChecker(sim->baseUrl().toString(), sim->caFile(), current,
                             simtesting::SimProcess::updatePublicKey());
    }

public:
    // This is public so that the free function signedFeed can reach the protected static pointer.
    static simtesting::SimProcess& simulator() { return *sim; }

protected:
    static simtesting::SimProcess* sim;
};
// Stays null until SetUpTestSuite runs.
simtesting::SimProcess* UpdateFeed::sim = nullptr;

// The current version 1.4.1 is below the fed 1.4.2, so newer is true, and each release field comes
// through exactly as the simulator serves it.
TEST_F(UpdateFeed, NewerReleaseIsOfferedWithItsFields) {
    UpdateChecker c = checker(QStringLiteral("1.4.1"));
    const UpdateCheckResult result = awaitTask(c.checkForUpdate());
    EXPECT_TRUE(result.newer);
    EXPECT_EQ(result.release.version, QStringLiteral("1.4.2"));
    EXPECT_EQ(result.release.releaseDate, QStringLiteral("2025-01-15"));
    EXPECT_EQ(result.release.releaseNotes, QStringLiteral("Faster product search.\nReceipt printing fixes."));
    EXPECT_EQ(result.release.downloadUrl,
              sim->baseUrl().toString() + QStringLiteral("/AppDownload/windows/release/QuillmartSetup.exe"));
}

TEST_F(UpdateFeed, EqualOrOlderReleaseIsNotOffered) {
    for (const char* current : {"1.4.2", "1.4.2.0", "1.5", "2.0.0"}) {
        UpdateChecker c = checker(QString::fromLatin1(current));
        EXPECT_FALSE(awaitTask(c.checkForUpdate()).newer) << current;
    }
}

TEST_F(UpdateFeed, NotFoundIsAFailedCheckWithItsStatus) {
    // The fault applies only to the release.json command, so the 404 comes back for the feed
    // request alone.
    sim->setFaults({{"status", 404}, {"commands", {"release.json"}}});
    UpdateChecker c = checker(QStringLiteral("1.0.0"));
    // A 404 must come back as an UpdateError that carries the status, never as an empty result.
    try {
        awaitTask(c.checkForUpdate());
        FAIL() << "a 404 must not read as an answer";
    } catch (const UpdateError& e) {
        EXPECT_EQ(e.httpStatus(), 404);
    }
}

TEST_F(UpdateFeed, BrokenOrIncompleteFeedsAreFailures) {
    // The current version is 1.0.0, so a feed that was read as valid would offer 2.0.0; a throw
    // therefore shows the body was rejected, not judged old. The bodies are, in order: truncated
    // JSON, HTML, an array, a numeric version, a missing downloadUrl and a non-numeric version
    // part.
    const char* bodies[] = {
        "{\"version\": \"2.0.0\", \"downloadUrl\": ", // cut short
        "<html>maintenance</html>",
        "[1, 2, 3]",
        "{\"version\": 2, \"downloadUrl\": \"https://x/y\", \"releaseDate\": \"\", \"releaseNotes\": \"\"}",
        "{\"version\": \"2.0.0\", \"releaseDate\": \"\", \"releaseNotes\": \"\"}",
        "{\"version\": \"2.0.beta\", \"downloadUrl\": \"https://x/y\", \"releaseDate\": \"\", "
        "\"releaseNotes\": \"\"}"};
    for (const char* body : bodies) {
        sim->setFaults({{"body", body}, {"commands", {"release.json"}}});
        UpdateChecker c = checker(QStringLiteral("1.0.0"));
        EXPECT_THROW(awaitTask(c.checkForUpdate()), UpdateError) << body;
    }
}

// wrongCaFile adds a CA that did not sign the simulator's certificate; with the empty file only
// the system's authorities remain, and neither case may verify the server.
TEST_F(UpdateFeed, UnknownAuthorityIsRefused) {
    // Only the system's authorities plus an unrelated CA: the simulator's certificate must not be accepted.
    UpdateChecker c = checker(QStringLiteral("1.0.0"), sim->wrongCaFile());
    EXPECT_THROW(awaitTask(c.checkForUpdate()), UpdateError);
    UpdateChecker systemOnly = checker(QStringLiteral("1.0.0"), QString());
    EXPECT_THROW(awaitTask(systemOnly.checkForUpdate()), UpdateError);
}

// A plain-http base, an empty base and a plain-http installer address are all refused, and the
// refused download leaves the folder empty.
TEST_F(UpdateFeed, PlainHttpAndMissingSiteAreRefused) {
    UpdateChecker plain(sim->httpBaseUrl().toString(), sim->caFile(), QStringLiteral("1.0.0"));
    EXPECT_THROW(awaitTask(plain.checkForUpdate()), UpdateError);
    UpdateChecker none(QString(), sim->caFile(), QStringLiteral("1.0.0"));
    EXPECT_THROW(awaitTask(none.checkForUpdate()), UpdateError);
    UpdateChecker c = checker(QStringLiteral("1.0.0"));
    QTemporaryDir folder;
    ReleaseInfo plainRelease;
    plainRelease.downloadUrl =
        sim->httpBaseUrl().resolved(QUrl(QStringLiteral("/AppDownload/windows/release/QuillmartSetup.exe"))).toString();
    EXPECT_THROW(awaitTask(c.downloadInstaller(plainRelease, folder.path())), UpdateError);
    EXPECT_TRUE(QDir(folder.path()).isEmpty());
}

// The installer is always saved under the fixed name update_installer.exe. A 503 on the second
// download must throw with its status and leave the first file byte for byte, and the count of
// one, hidden files included, shows that no temporary file is left behind.
TEST_F(UpdateFeed, InstallerIsSavedWholeAndAFailedDownloadKeepsTheEarlierOne) {
    QTemporaryDir folder;
    UpdateChecker c = checker(QStringLiteral("1.0.0"));
    const UpdateCheckResult result = awaitTask(c.checkForUpdate());
    const QString path = awaitTask(c.downloadInstaller(result.release, folder.path()));
    EXPECT_EQ(path, folder.filePath(QStringLiteral("update_installer.exe")));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), QByteArray("MZ-QUILLMART-SIMULATED-INSTALLER 1.4.2\n"));
    file.close();

    sim->setFaults({{"status", 503}, {"commands", {"installer"}}});
    try {
        awaitTask(c.downloadInstaller(result.release, folder.path()));
        FAIL() << "a 503 must not be saved as the installer";
    } catch (const UpdateError& e) {
        EXPECT_EQ(e.httpStatus(), 503);
    }
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), QByteArray("MZ-QUILLMART-SIMULATED-INSTALLER 1.4.2\n"));
    EXPECT_EQ(QDir(folder.path()).entryList(QDir::Files | QDir::Hidden).size(), 1);
}

// A one-answer HTTPS server on 127.0.0.1 with the simulator's certificate: every request gets a redirect to target.
class RedirectServer {
public:
    // The server presents the simulator's certificate and EC key and asks clients for no
    // certificate; it replies to the first read that contains the blank line ending the request
    // headers.
    explicit RedirectServer(const QString& target) {
        const auto& certs = simtesting::testCertificates();
        QSslConfiguration tls = QSslConfiguration::defaultConfiguration();
        QFile cert(certs.serverCert), key(certs.serverKey);
        EXPECT_TRUE(cert.open(QIODevice::ReadOnly) && key.open(QIODevice::ReadOnly));
        tls.setLocalCertificate(QSslCertificate(&cert, QSsl::Pem));
        tls.setPrivateKey(QSslKey(&key, QSsl::Ec, QSsl::Pem));
        tls.setPeerVerifyMode(QSslSocket::VerifyNone);
        server_.setSslConfiguration(tls);
        // target is captured by value because the handlers run long after the constructor returns.
        QObject::connect(&server_, &QTcpServer::pendingConnectionAvailable, [this, target] {
            auto* socket = qobject_cast<QSslSocket*>(server_.nextPendingConnection());
            QObject::connect(socket, &QSslSocket::readyRead, socket, [socket, target] {
                if (!socket->readAll().contains("\r\n\r\n"))
                    return;
                // A 302 with an empty body and Connection: close, followed by a disconnect, so the
                // client has only the Location to follow.
                socket->write("HTTP/1.1 302 Found\r\nLocation: " + target.toUtf8() +
                              "\r\nContent-Length: 0\r\nConnection: close\r\n\r\n");
                socket->disconnectFromHost();
            });
        });
        // Port 0 lets the system choose a free port, which url() reads back.
        EXPECT_TRUE(server_.listen(QHostAddress::LocalHost, 0));
    }
    QString url() const { return QStringLiteral("https://127.0.0.1:%1").arg(server_.serverPort()); }

private:
    QSslServer server_;
};

// A redirect from HTTPS to HTTPS is followed to the real feed, so 1.0.0 sees a newer release. A
// redirect to plain http is refused for the feed and for the installer, and nothing is written.
TEST_F(UpdateFeed, RedirectsStayOnHttps) {
    // To the simulator's feed over https: followed.
    RedirectServer toHttps(sim->baseUrl().toString() + QLatin1String(UpdateChecker::feedPath));
    UpdateChecker followed(toHttps.url(), sim->caFile(), QStringLiteral("1.0.0"));
    EXPECT_TRUE(awaitTask(followed.checkForUpdate()).newer);

    // To the same feed over plain http: refused, for the feed and for the installer.
    RedirectServer toHttp(sim->httpBaseUrl().toString() + QLatin1String(UpdateChecker::feedPath));
    UpdateChecker refused(toHttp.url(), sim->caFile(), QStringLiteral("1.0.0"));
    EXPECT_THROW(awaitTask(refused.checkForUpdate()), UpdateError);
    QTemporaryDir folder;
    ReleaseInfo redirected;
    redirected.downloadUrl = toHttp.url() + QStringLiteral("/setup.exe");
    EXPECT_THROW(awaitTask(refused.downloadInstaller(redirected, folder.path())), UpdateError);
    EXPECT_TRUE(QDir(folder.path()).isEmpty());
}

// The feed as the simulator signs it, read through the plain control port, with its installer address on https.
ordered_json signedFeed() {
    // The control port is plain HTTP and returns the feed body as signed; only downloadUrl is then
    // pointed at the HTTPS site, so the installer is fetched over TLS.
    const auto reply = UpdateFeed::simulator().control("GET", QString::fromLatin1(UpdateChecker::feedPath));
    ordered_json feed = ordered_json::parse(reply.body.toStdString());
    feed["downloadUrl"] =
        UpdateFeed::simulator().baseUrl().toString().toStdString() + "/AppDownload/windows/release/QuillmartSetup.exe";
    return feed;
}

// Hidden and system entries are listed too, so a temporary file left behind counts as a file.
QStringList filesIn(const QTemporaryDir& folder) {
    return QDir(folder.path()).entryList(QDir::Files | QDir::Hidden | QDir::System);
}

// With the update key set: a feed the simulator signed is announced, and its installer is kept as it came.
TEST_F(UpdateFeed, ASignedReleaseIsAnnouncedAndItsInstallerKept) {
    // The signed feed carries the installer's size and SHA-256, which must equal those of the
    // simulator's installer bytes; the downloaded file must hold exactly those bytes.
    UpdateChecker c = signedChecker(QStringLiteral("1.0.0"));
    const UpdateCheckResult result = awaitTask(c.checkForUpdate());
    EXPECT_TRUE(result.newer);
    ASSERT_TRUE(result.release.installer.has_value());
    const QByteArray installer("MZ-QUILLMART-SIMULATED-INSTALLER 1.4.2\n");
    EXPECT_EQ(result.release.installer->size, installer.size());
    EXPECT_EQ(result.release.installer->sha256, QCryptographicHash::hash(installer, QCryptographicHash::Sha256));
    QTemporaryDir folder;
    const QString path = awaitTask(c.downloadInstaller(result.release, folder.path()));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), installer);
}

// Everything that does not prove itself is refused, never announced or kept: the folder holds no installer after.
TEST_F(UpdateFeed, AnUnprovenReleaseIsRefusedAndLeavesNoInstaller) {
    // Each variant changes one thing in the good feed: the signature removed, one bit of it
    // flipped, the version changed while the signature stays, or release notes alone as long as
    // the feed limit, so the body goes over it. otherBytes has the signed length but a different
    // first byte, so only the hash can catch it; the installer with "more" is 4 bytes over the
    // signed size.
    const ordered_json good = signedFeed();
    ordered_json unsigned_ = good;
    unsigned_.erase("signature");
    ordered_json wrongSignature = good;
    QByteArray signature = QByteArray::fromBase64(QByteArray::fromStdString(good["signature"].get<std::string>()));
    // Flipping the lowest bit of the first byte is the smallest change that still leaves valid
    // base64 for a wrong signature.
    signature[0] = char(signature[0] ^ 0x01);
    wrongSignature["signature"] = signature.toBase64().toStdString();
    ordered_json otherVersion = good; // a signature replayed for another version
    otherVersion["version"] = "9.9.9";
    ordered_json oversized = good;
    oversized["releaseNotes"] = std::string(size_t(UpdateChecker::defaultFeedLimit), 'x');
    const QByteArray installer("MZ-QUILLMART-SIMULATED-INSTALLER 1.4.2\n");
    QByteArray otherBytes = installer;
    otherBytes[0] = 'X';

    const struct {
        const char* name;
        ordered_json faults;
        const char* reason;
    } cases[] = {
        {"missingSignature", {{"body", unsigned_.dump()}, {"commands", {"release.json"}}}, "not signed"},
        {"wrongSignature", {{"body", wrongSignature.dump()}, {"commands", {"release.json"}}}, "does not verify"},
        {"signatureOfAnotherVersion",
         {{"body", otherVersion.dump()}, {"commands", {"release.json"}}},
         "does not verify"},
        {"oversizedFeed", {{"body", oversized.dump()}, {"commands", {"release.json"}}}, "larger than 1 MiB"},
        {"wrongHash",
         {{"body", otherBytes.toStdString()}, {"contentType", "application/octet-stream"}, {"commands", {"installer"}}},
         "does not match the signed release"},
        {"oversizedInstaller",
         {{"body", installer.toStdString() + "more"},
          {"contentType", "application/octet-stream"},
          {"commands", {"installer"}}},
         "larger than"},
    };
    // Each case gets a fresh checker and folder. Checking and downloading share one try, so a
    // refusal at either step passes, but it must be a refusal (isRefused) whose message names the
    // reason, and the folder must be empty in every case.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        sim->setFaults(c.faults);
        QTemporaryDir folder;
        UpdateChecker checker = signedChecker(QStringLiteral("1.0.0"));
        try {
            const UpdateCheckResult result = awaitTask(checker.checkForUpdate());
            awaitTask(checker.downloadInstaller(result.release, folder.path()));
            ADD_FAILURE() << "accepted";
        } catch (const UpdateError& e) {
            EXPECT_TRUE(e.isRefused()) << e.what();
            EXPECT_NE(std::string(e.what()).find(c.reason), std::string::npos) << e.what();
        }
        EXPECT_EQ(filesIn(folder), QStringList());
    }
}

// A key that is set but is not a key stops the check instead of letting it run unchecked.
TEST_F(UpdateFeed, AnUnusableUpdateKeyStopsTheCheck) {
    // not-a-key cannot be read as a public key; the check throws instead of running without
    // verification.
    UpdateChecker c(sim->baseUrl().toString(), sim->caFile(), QStringLiteral("1.0.0"), QStringLiteral("not-a-key"));
    EXPECT_THROW(awaitTask(c.checkForUpdate()), UpdateError);
}

} // namespace
