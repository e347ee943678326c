// The back-office simulator: a runnable stand-in for the POS API, the configuration API, the
// authentication service and the update feed, so the till can be demonstrated and tested end to end.
#include "BackOffice.h"
#include "CatalogueGenerator.h"
#include "SimHttpServer.h"
#include "SimService.h"
#include "SimStore.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QFile>
#include <QHostAddress>
#include <QSslCertificate>
#include <QSslKey>
#include <cstdio>
#include <exception>
#include <memory>

namespace {

// Every startup error ends the process with exit status 2 and a message prefixed with the program
// name. std::exit runs no destructors of the stack objects in main.
[[noreturn]] void fail(const QString& message) {
    std::fprintf(stderr, "backoffice-sim: %s\n", qPrintable(message));
    std::exit(2);
}

// QSslKey needs the algorithm up front, so the same PEM data is tried as EC, then RSA, then DSA,
// and the first key that is not null is returned. No passphrase is given, so an encrypted key
// yields nothing and ends in fail().
QSslKey loadKey(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        fail(QStringLiteral("cannot read key %1: %2").arg(path, file.errorString()));
    const auto pem = file.readAll();
    for (auto algorithm : {QSsl::Ec, QSsl::Rsa, QSsl::Dsa}) {
        QSslKey key(pem, algorithm, QSsl::Pem, QSsl::PrivateKey);
        if (!key.isNull())
            return key;
    }
    fail(QStringLiteral("%1 holds no usable private key").arg(path));
}

// An option that was not given returns the fallback. A given value must parse as a whole number of
// 0 or more: "--every-nth 3" gives 3, while "-1" or "abc" ends the process.
int intOption(const QCommandLineParser& parser, const QString& name, int fallback) {
    if (!parser.isSet(name))
        return fallback;
    bool ok = false;
    const int value = parser.value(name).toInt(&ok);
    if (!ok || value < 0)
        fail(QStringLiteral("--%1 needs a whole number of 0 or more").arg(name));
    return value;
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("backoffice-sim"));

    QCommandLineParser parser;
    parser.setApplicationDescription(
        QStringLiteral(
            "Quillmart back-office simulator: POS API, configuration API, authentication service and update feed.\n"
            "Listens on 127.0.0.1 only and prints \"LISTENING <port>\" (HTTPS) and \"LISTENING-HTTP <port>\" (plain).\n"
            "Demo sign-in: user \"%1\", password \"%2\" (till PIN %3); API key \"demo-api-key\" unless --api-key.\n"
            "Control endpoint: GET /sim/stats, GET /sim/received, GET|POST /sim/faults, POST /sim/reset.")
            .arg(QLatin1String(kDemoUser), QLatin1String(kDemoPassword), QLatin1String(kDemoPin)));
    parser.addHelpOption();
    parser.addOptions({
        {QStringLiteral("port"), QStringLiteral("HTTPS port (0 picks a free one); needs --cert and --key."),
         QStringLiteral("port")},
        {QStringLiteral("http-port"), QStringLiteral("Plain HTTP port on loopback (0 picks a free one)."),
         QStringLiteral("port")},
        {QStringLiteral("cert"), QStringLiteral("Server certificate (PEM)."), QStringLiteral("file")},
        {QStringLiteral("key"), QStringLiteral("Server private key (PEM, unencrypted)."), QStringLiteral("file")},
        {QStringLiteral("db"), QStringLiteral("SQLite file for what the till delivers (default backoffice-sim.db)."),
         QStringLiteral("path"), QStringLiteral("backoffice-sim.db")},
        {QStringLiteral("dump"), QStringLiteral("Print what the database at <path> received as JSON and exit."),
         QStringLiteral("path")},
        {QStringLiteral("catalogue"), QStringLiteral("Catalogue JSON file."), QStringLiteral("file")},
        {QStringLiteral("products"),
         QStringLiteral("Generate a shop catalogue of N products (replaces the products of --catalogue)."),
         QStringLiteral("N")},
        {QStringLiteral("api-key"), QStringLiteral("The account's API key."), QStringLiteral("key"),
         QStringLiteral("demo-api-key")},
        {QStringLiteral("release-version"), QStringLiteral("Version announced by the update feed (default 1.0.0)."),
         QStringLiteral("version")},
        {QStringLiteral("installer"), QStringLiteral("File served as the installer download."), QStringLiteral("file")},
        {QStringLiteral("update-key"),
         QStringLiteral("Sign the update feed with this Ed25519 key (a file holding its 32-byte seed in base64)."),
         QStringLiteral("file")},
        {QStringLiteral("max-page"),
         QStringLiteral("Send at most N products a catalogue page, whatever the limit asked (default 1000)."),
         QStringLiteral("N")},
        {QStringLiteral("delay-ms"), QStringLiteral("Fault: wait this long before answering."), QStringLiteral("ms")},
        {QStringLiteral("fail-status"), QStringLiteral("Fault: answer with this HTTP status."), QStringLiteral("code")},
        {QStringLiteral("non-json"), QStringLiteral("Fault: answer with a body that is not JSON.")},
        {QStringLiteral("refuse"), QStringLiteral("Fault: answer with the command's refusal object.")},
        {QStringLiteral("instatus"), QStringLiteral("Fault: add a \"\\\"instatus\" member to the reply's data.")},
        {QStringLiteral("close"), QStringLiteral("Fault: close the connection after reading the request.")},
        {QStringLiteral("reset"), QStringLiteral("Fault: reset the connection (TCP RST) after reading the request.")},
        {QStringLiteral("every-nth"), QStringLiteral("Fault only every Nth eligible request."), QStringLiteral("N")},
        {QStringLiteral("fault-limit"), QStringLiteral("Stop faulting after this many faulted requests."),
         QStringLiteral("N")},
        {QStringLiteral("fault-commands"),
         QStringLiteral("Comma-separated commands the faults apply to (default: all)."), QStringLiteral("list")},
    });
    // process() handles --help itself and exits on unknown options, before anything below runs.
    parser.process(app);

    // SimStore creates its tables in any file it opens, so the existence check stops a mistyped
    // --dump path from leaving a new empty database behind. Dump mode prints with two-space
    // indentation and exits before any listener starts.
    if (parser.isSet(QStringLiteral("dump"))) {
        if (!QFile::exists(parser.value(QStringLiteral("dump"))))
            fail(QStringLiteral("no database at %1").arg(parser.value(QStringLiteral("dump"))));
        try {
            SimStore store(parser.value(QStringLiteral("dump")));
            std::printf("%s\n", store.received().dump(2).c_str());
            return 0;
        } catch (const std::exception& e) {
            fail(QString::fromUtf8(e.what()));
        }
    }

    // At least one listener is required, and the HTTPS one needs both a certificate and a key.
    const bool https = parser.isSet(QStringLiteral("port"));
    const bool http = parser.isSet(QStringLiteral("http-port"));
    if (!https && !http)
        fail(QStringLiteral("give --port (HTTPS, with --cert and --key) and/or --http-port; see --help"));
    if (https && (!parser.isSet(QStringLiteral("cert")) || !parser.isSet(QStringLiteral("key"))))
        fail(QStringLiteral("--port serves HTTPS and needs --cert and --key"));

    SimCatalogue catalogue;
    try {
        // With a catalogue file, --products replaces that file's products. Without one, a
        // catalogue is generated with 200 products unless --products says otherwise. A failure to
        // load or generate ends the process through fail().
        if (parser.isSet(QStringLiteral("catalogue"))) {
            catalogue = SimCatalogue::fromFile(parser.value(QStringLiteral("catalogue")));
            if (parser.isSet(QStringLiteral("products")))
                generateProducts(catalogue, intOption(parser, QStringLiteral("products"), 0));
        } else {
            catalogue = generateCatalogue(intOption(parser, QStringLiteral("products"), 200));
        }
    } catch (const std::exception& e) {
        fail(QString::fromUtf8(e.what()));
    }

    // The version is set before the installer, because the placeholder installer is built from the
    // version and so differs for each announced version.
    ReleaseInfo release;
    if (parser.isSet(QStringLiteral("release-version")))
        release.version = parser.value(QStringLiteral("release-version"));
    if (parser.isSet(QStringLiteral("installer"))) {
        QFile file(parser.value(QStringLiteral("installer")));
        if (!file.open(QIODevice::ReadOnly))
            fail(QStringLiteral("cannot read installer %1: %2").arg(file.fileName(), file.errorString()));
        release.installer = file.readAll();
    } else {
        release.installer = "MZ-QUILLMART-SIMULATED-INSTALLER " + release.version.toUtf8() + '\n';
    }

    if (parser.isSet(QStringLiteral("update-key"))) {
        QFile file(parser.value(QStringLiteral("update-key")));
        if (!file.open(QIODevice::ReadOnly))
            fail(QStringLiteral("cannot read update key %1: %2").arg(file.fileName(), file.errorString()));
        // Surrounding whitespace such as a trailing newline is trimmed first. Decoding stops at
        // any invalid base64, and anything other than exactly 32 decoded bytes is rejected.
        const auto seed =
            QByteArray::fromBase64Encoding(file.readAll().trimmed(), QByteArray::AbortOnBase64DecodingErrors);
        if (!seed || seed.decoded.size() != 32)
            fail(QStringLiteral("%1 does not hold a base64 Ed25519 seed of 32 bytes").arg(file.fileName()));
        release.signingSeed = seed.decoded;
    }

    // Numeric faults that are not given stay 0. The command list is split on commas with empty
    // parts dropped, so "a,,b" gives a and b.
    FaultConfig faults;
    faults.delayMs = intOption(parser, QStringLiteral("delay-ms"), 0);
    faults.status = intOption(parser, QStringLiteral("fail-status"), 0);
    faults.nonJson = parser.isSet(QStringLiteral("non-json"));
    faults.refuse = parser.isSet(QStringLiteral("refuse"));
    faults.instatus = parser.isSet(QStringLiteral("instatus"));
    faults.close = parser.isSet(QStringLiteral("close"));
    faults.reset = parser.isSet(QStringLiteral("reset"));
    faults.everyNth = intOption(parser, QStringLiteral("every-nth"), 0);
    faults.limit = intOption(parser, QStringLiteral("fault-limit"), 0);
    if (parser.isSet(QStringLiteral("fault-commands")))
        faults.commands = parser.value(QStringLiteral("fault-commands")).split(QLatin1Char(','), Qt::SkipEmptyParts);

    // The store is opened only after all other options have been checked, so an invalid option
    // ends the process before the database file is opened or created.
    std::unique_ptr<SimStore> store;
    try {
        store = std::make_unique<SimStore>(parser.value(QStringLiteral("db")));
    } catch (const std::exception& e) {
        fail(QString::fromUtf8(e.what()));
    }
    // backOffice and service hold the store by reference. They are declared after the unique_ptr,
    // so they are destroyed before the store.
    BackOffice backOffice(std::move(catalogue), *store, parser.value(QStringLiteral("api-key")));
    backOffice.setMaxPage(intOption(parser, QStringLiteral("max-page"), 1000));
    SimService service(backOffice, *store, release);
    service.faults().set(faults);

    // Both servers share one service, so faults, request counters and the record of answered
    // documents cover HTTPS and plain HTTP alike. Both are constructed even when only one of them
    // listens.
    SimHttpServer httpsServer(service, true);
    SimHttpServer httpServer(service, false);
    if (https) {
        // A PEM file may hold a chain; only the first certificate is used, and an empty result
        // ends the process.
        const auto certs = QSslCertificate::fromPath(parser.value(QStringLiteral("cert")));
        if (certs.isEmpty())
            fail(QStringLiteral("no certificate in %1").arg(parser.value(QStringLiteral("cert"))));
        httpsServer.sslSetup(certs.first(), loadKey(parser.value(QStringLiteral("key"))));
        // listen() returns the port actually bound, which is how a requested port of 0 becomes a
        // real one; 0 returned means listening failed. The printed line lets whatever started the
        // process read the port.
        const auto port = httpsServer.listen(QHostAddress::LocalHost,
                                             static_cast<quint16>(intOption(parser, QStringLiteral("port"), 0)));
        if (port == 0)
            fail(QStringLiteral("cannot listen for HTTPS on port %1").arg(parser.value(QStringLiteral("port"))));
        std::printf("LISTENING %u\n", port);
    }
    if (http) {
        const auto port = httpServer.listen(QHostAddress::LocalHost,
                                            static_cast<quint16>(intOption(parser, QStringLiteral("http-port"), 0)));
        if (port == 0)
            fail(QStringLiteral("cannot listen for HTTP on port %1").arg(parser.value(QStringLiteral("http-port"))));
        std::printf("LISTENING-HTTP %u\n", port);
    }
    // When stdout is a pipe it is fully buffered, so without this flush the LISTENING lines could
    // stay in the buffer while the event loop runs.
    std::fflush(stdout);
    return app.exec();
}
