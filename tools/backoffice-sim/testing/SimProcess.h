#pragma once

// SimProcess runs the back-office simulator (tools/backoffice-sim) as a child process for tests.
//
//     #include "backoffice-sim/testing/SimProcess.h"      // link quillmart_simtesting
//
//     simtesting::SimProcess sim;                          // fresh temp folder and SQLite file
//     ASSERT_TRUE(sim.start()) << sim.lastError();         // HTTPS + control port, both picked free
//     posUrl  = sim.baseUrl();                             // https://127.0.0.1:<port>  (POS + config API)
//     authUrl = sim.baseUrl();                             // the authentication service is on the same host
//     caFile  = sim.caFile();                              // PEM of the test CA that signed the server cert
//     sim.setFaults({{"status", 500}, {"commands", {"makeinvoice"}}});
//     ... run the till code, e.g. testsupport::waitUntil(...) ...
//     EXPECT_EQ(sim.postCount("20250307090503"), 1);       // posted once, never twice
//     auto got = sim.received();                           // {"invoices","refunds","tillLogs","customers","posts"}
//     sim.stop(); ... sim.start();                         // "network down, then back" on the same ports
//
// The simulator signs its update feed with the test update key (--update-key); updatePublicKey() is the key a till
// checks it with.
//
// The TLS material (a CA, a server certificate for 127.0.0.1/localhost and an unrelated "wrong" CA) and the update
// signing key are made with
// scripts/make-test-ca.sh once per ctest run, by the set-up test TestCA.Make into the folder named by
// QUILLMART_TEST_CA_DIR; a test program started by hand (without that folder) makes its own on first use.
// testCertificates() gives the file paths.
//
// Control calls (setFaults, reset, received, stats) are short blocking HTTP requests to the simulator's plain
// loopback control port. They never run the caller's event loop, so they are safe anywhere in a test body;
// the simulator is another process and answers regardless.
//
// Fault members (all optional; setFaults replaces the whole configuration):
//   delayMs   wait before answering (the request is still processed)
//   status    answer with this HTTP status, not processed
//   nonJson   answer 200 with an HTML body, not processed
//   refuse    answer with the command's refusal object (data.status "error"), not processed
//   instatus  process, then add a member named "\"instatus" to the reply's data (the till must not accept it)
//   close     close the connection after reading the request, not processed, no answer
//   reset     reset the connection (TCP RST) after reading the request, not processed, no answer
//   body      answer with exactly this text (HTTP status: "status", else 200), not processed; for replies
//             of any shape, e.g. {"status": 201, "body": "{\"data\":{\"status\":\"SUCCESS\"}}"}
//   contentType  the Content-Type of a body answer (default "application/json; charset=utf-8")
//   endless   answer 200 with a JSON body that never ends, until the client closes the connection
//   everyNth  fault only every Nth eligible request;  limit  fault at most this many requests
//   after     let this many eligible requests pass before the faults begin
//   commands  list of command names the faults apply to ("makeinvoice", "authenticate", "release.json",
//             "installer", "probe" for GET /); empty: all
//
// Every post of an invoice, refund or till log is counted by its file name, whatever its fate (faulted,
// refused, repeated); each document is stored once.

#include <QProcess>
#include <QSslConfiguration>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <QUrl>
#include <memory>
#include <nlohmann/json.hpp>

namespace simtesting {

struct TestCertificates {
    QString caFile;     // the authority the till should trust
    QString serverCert; // signed by caFile, for IP 127.0.0.1 and DNS localhost
    QString serverKey;
    QString wrongCaFile;      // an unrelated authority: a till trusting only this must refuse the simulator
    QString updateSigningKey; // base64 Ed25519 seed the simulator signs its update feed with
    QString updatePublicKey;  // base64 Ed25519 public key of that seed (a till's [update] publicKey)
};

// The shared run-wide files when QUILLMART_TEST_CA_DIR holds them, otherwise made on first use and kept for the
// life of the test program; throws std::runtime_error on failure.
const TestCertificates& testCertificates();

struct SimOptions {
    QString catalogueFile; // --catalogue; empty: a generated catalogue
    int products = -1;     // --products N when 0 or more
    QString apiKey = QStringLiteral("demo-api-key");
    QStringList extraArgs; // any further command-line flags, e.g. {"--delay-ms", "200"}
};

class SimProcess {
public:
    explicit SimProcess(SimOptions options = {});
    ~SimProcess();
    SimProcess(const SimProcess&) = delete;
    SimProcess& operator=(const SimProcess&) = delete;

    // The first start picks free ports; later starts reuse them (and the same database file).
    bool start();
    void stop();
    bool isRunning() const;
    QString lastError() const { return lastError_; }

    quint16 port() const { return port_; }
    quint16 httpPort() const { return httpPort_; }
    QUrl baseUrl() const;     // https://127.0.0.1:<port>
    QUrl httpBaseUrl() const; // http://127.0.0.1:<httpPort>
    QString caFile() const { return testCertificates().caFile; }
    QString wrongCaFile() const { return testCertificates().wrongCaFile; }
    // The public key of the update signing key, base64 (the text of update-signing.pub).
    static QString updatePublicKey();
    // A client configuration that trusts the test CA and nothing else.
    QSslConfiguration sslConfiguration() const;
    QString apiKey() const { return options_.apiKey; }
    QString dbPath() const;
    QString logPath() const; // the simulator's stderr (one line per request)

    // Control endpoint; throw std::runtime_error when the simulator does not answer.
    nlohmann::ordered_json setFaults(const nlohmann::ordered_json& faults);
    void clearFaults();
    void reset();
    nlohmann::ordered_json received();
    nlohmann::ordered_json stats();
    // How many times a document with this file name was posted (0 when never).
    int postCount(const QString& filename);

    // Runs the simulator's --dump on the database file (works while stopped too).
    nlohmann::ordered_json dump() const;

    // A blocking HTTP request to the control port: {status, body}.
    struct Reply {
        int status = 0;
        QByteArray body;
    };
    Reply control(const QByteArray& method, const QString& path, const QByteArray& body = {});

    static QString executable();

private:
    SimOptions options_;
    QTemporaryDir dir_;
    std::unique_ptr<QProcess> process_;
    quint16 port_ = 0;
    quint16 httpPort_ = 0;
    QString lastError_;
};

} // namespace simtesting
