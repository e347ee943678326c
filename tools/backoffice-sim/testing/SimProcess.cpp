/*
 * Runs the back-office simulator as a child process for tests and talks to it. testCertificates()
 * finds or makes the TLS and update-signing files once per program and caches them. start()
 * launches the simulator with those files, a database in the instance's temporary folder and the
 * options, then learns both ports from its standard output. The control methods each send one
 * blocking HTTP request to the plain control port through control(), and jsonOf turns a 200 reply
 * into JSON. dump() reads the database file through a separate run of the executable, whether or
 * not the simulator is running.
 */
#include "SimProcess.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSslCertificate>
#include <QTcpSocket>
#include <QThread>
#include <stdexcept>

using nlohmann::ordered_json;

namespace simtesting {

namespace {

// A variable that is set but empty counts as unset, so the build-time fallback is used.
QString envOr(const char* name, const QString& fallback) {
    const auto value = qEnvironmentVariable(name);
    return value.isEmpty() ? fallback : value;
}

// Gives at most the last 2000 bytes of the file, for error messages; an unreadable file gives an
// empty string, not an error.
QString tail(const QString& path) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    const auto all = f.readAll();
    return QString::fromUtf8(all.right(2000));
}

// Only builds the expected paths inside the folder; whether the files exist is left to complete().
TestCertificates certificatesIn(const QDir& folder) {
    TestCertificates certs;
    certs.caFile = folder.filePath(QStringLiteral("ca.pem"));
    certs.serverCert = folder.filePath(QStringLiteral("server.pem"));
    certs.serverKey = folder.filePath(QStringLiteral("server.key"));
    certs.wrongCaFile = folder.filePath(QStringLiteral("wrong-ca.pem"));
    certs.updateSigningKey = folder.filePath(QStringLiteral("update-signing.key"));
    certs.updatePublicKey = folder.filePath(QStringLiteral("update-signing.pub"));
    return certs;
}

// A set counts as complete only when all six paths are regular files of at least one byte; one
// missing or empty file rejects the whole set.
bool complete(const TestCertificates& certs) {
    for (const QString& file : {certs.caFile, certs.serverCert, certs.serverKey, certs.wrongCaFile,
                                certs.updateSigningKey, certs.updatePublicKey})
        if (!QFileInfo(file).isFile() || QFileInfo(file).size() == 0)
            return false;
    return true;
}

} // namespace

const TestCertificates& testCertificates() {
    // dir owns the folder a locally made CA lives in, so those files stay on disk until the
    // program ends; certs doubles as the cache and is filled once caFile is non-empty.
    static std::unique_ptr<QTemporaryDir> dir;
    static TestCertificates certs;
    if (!certs.caFile.isEmpty())
        return certs;
    // Under ctest a set-up test has made one CA for the whole run; use it when it is all there.
    const QString shared = qEnvironmentVariable("QUILLMART_TEST_CA_DIR");
    if (!shared.isEmpty()) {
        const TestCertificates found = certificatesIn(QDir(shared));
        if (complete(found)) {
            certs = found;
            return certs;
        }
    }
    // Run on its own (or the shared folder is missing): make a CA for this program only.
    auto made = std::make_unique<QTemporaryDir>();
    if (!made->isValid())
        throw std::runtime_error("cannot make a temporary folder for the test CA");
    // The script gets the output folder as its only argument, and QUILLMART_MAKE_TEST_CA can name
    // another script; a 30 s timeout, a crash or a non-zero exit all throw with the script's
    // stderr.
    QProcess script;
    script.start(QStringLiteral("bash"),
                 {envOr("QUILLMART_MAKE_TEST_CA", QStringLiteral(QUILLMART_MAKE_TEST_CA)), made->path()});
    if (!script.waitForFinished(30000) || script.exitStatus() != QProcess::NormalExit || script.exitCode() != 0)
        throw std::runtime_error("make-test-ca.sh failed: " + script.readAllStandardError().toStdString());
    const TestCertificates fresh = certificatesIn(QDir(made->path()));
    // A zero exit is not enough: every expected file must be there and non-empty.
    if (!complete(fresh))
        throw std::runtime_error("make-test-ca.sh did not make every file");
    // The folder is kept only after success; on a throw it is destroyed with made, and since certs
    // is still empty the next call tries again.
    dir = std::move(made);
    certs = fresh;
    return certs;
}

QString SimProcess::executable() {
    return envOr("QUILLMART_SIM_EXECUTABLE", QStringLiteral(QUILLMART_SIM_EXECUTABLE));
}

SimProcess::SimProcess(SimOptions options) : options_(std::move(options)) {}

// A SimProcess going out of scope stops its simulator, so a failing test does not leave the child
// running.
SimProcess::~SimProcess() {
    stop();
}

// Both files are in the per-instance temporary folder, so restarts of the same SimProcess reuse
// one database and append to one log.
QString SimProcess::dbPath() const {
    return dir_.filePath(QStringLiteral("sim.db"));
}
QString SimProcess::logPath() const {
    return dir_.filePath(QStringLiteral("sim.log"));
}

// Latin-1 suffices for the base64 text; trimmed() drops the file's trailing newline.
QString SimProcess::updatePublicKey() {
    QFile file(testCertificates().updatePublicKey);
    if (!file.open(QIODevice::ReadOnly))
        throw std::runtime_error("cannot read " + file.fileName().toStdString());
    return QString::fromLatin1(file.readAll()).trimmed();
}

// port_ is 0 until the first successful start().
QUrl SimProcess::baseUrl() const {
    return QUrl(QStringLiteral("https://127.0.0.1:%1").arg(port_));
}
QUrl SimProcess::httpBaseUrl() const {
    return QUrl(QStringLiteral("http://127.0.0.1:%1").arg(httpPort_));
}

// setCaCertificates replaces the CA list, so only the test CA is trusted while the other defaults
// stay.
QSslConfiguration SimProcess::sslConfiguration() const {
    auto config = QSslConfiguration::defaultConfiguration();
    config.setCaCertificates(QSslCertificate::fromPath(caFile()));
    return config;
}

bool SimProcess::isRunning() const {
    return process_ && process_->state() == QProcess::Running;
}

// lastError_ is cleared first so it only describes this call; a process already running counts as
// success without a restart.
bool SimProcess::start() {
    lastError_.clear();
    if (isRunning())
        return true;
    if (!dir_.isValid()) {
        lastError_ = QStringLiteral("no temporary folder");
        return false;
    }
    // A certificate failure becomes lastError_ instead of an exception, so start() keeps its bool
    // result.
    const TestCertificates* certs = nullptr;
    try {
        certs = &testCertificates();
    } catch (const std::exception& e) {
        lastError_ = QString::fromUtf8(e.what());
        return false;
    }

    // On the first start port_ and httpPort_ are 0, which lets the simulator pick free ports;
    // later starts pass the ports it reported before.
    QStringList args = {QStringLiteral("--port"),       QString::number(port_),
                        QStringLiteral("--http-port"),  QString::number(httpPort_),
                        QStringLiteral("--cert"),       certs->serverCert,
                        QStringLiteral("--key"),        certs->serverKey,
                        QStringLiteral("--db"),         dbPath(),
                        QStringLiteral("--api-key"),    options_.apiKey,
                        QStringLiteral("--update-key"), certs->updateSigningKey};
    if (!options_.catalogueFile.isEmpty())
        args << QStringLiteral("--catalogue") << options_.catalogueFile;
    // The default products of -1 leaves the count to the simulator.
    if (options_.products >= 0)
        args << QStringLiteral("--products") << QString::number(options_.products);
    args << options_.extraArgs;

    // A port given back a moment ago can still be held by the previous process for a short while.
    for (int attempt = 0; attempt < 20; ++attempt) {
        // A fresh QProcess per attempt; stderr is appended, so the log keeps the output of every
        // attempt and every start.
        process_ = std::make_unique<QProcess>();
        process_->setStandardErrorFile(logPath(), QIODevice::Append);
        process_->start(executable(), args);
        if (!process_->waitForStarted(10000)) {
            lastError_ = QStringLiteral("cannot start %1: %2").arg(executable(), process_->errorString());
            return false;
        }
        // The simulator announces its ports on stdout as "LISTENING <https>" and "LISTENING-HTTP
        // <http>"; both must come within 15 s while it keeps running.
        quint16 https = 0, http = 0;
        // pending holds a partial line between reads and only complete lines are parsed, e.g.
        // "LISTENING 84" then "43\n" gives 8443.
        QByteArray pending;
        QDeadlineTimer deadline(15000);
        while ((https == 0 || http == 0) && process_->state() == QProcess::Running && !deadline.hasExpired()) {
            process_->waitForReadyRead(static_cast<int>(qMax<qint64>(1, deadline.remainingTime())));
            pending += process_->readAllStandardOutput();
            while (pending.contains('\n')) {
                const auto line = pending.left(pending.indexOf('\n')).trimmed();
                pending.remove(0, pending.indexOf('\n') + 1);
                // 15 and 10 are the lengths of the two prefixes with their space; a port text that
                // does not parse gives 0, so the loop keeps waiting.
                if (line.startsWith("LISTENING-HTTP "))
                    http = static_cast<quint16>(line.mid(15).toUInt());
                else if (line.startsWith("LISTENING "))
                    https = static_cast<quint16>(line.mid(10).toUInt());
            }
        }
        if (https != 0 && http != 0) {
            port_ = https;
            httpPort_ = http;
            return true;
        }
        // Reached when the process exited, the 15 s passed or only one port came; the process is
        // killed so the next attempt starts clean.
        process_->kill();
        process_->waitForFinished(5000);
        lastError_ = QStringLiteral("the simulator did not start: ") + tail(logPath());
        if (port_ == 0 && httpPort_ == 0)
            return false; // free ports were asked for: waiting will not help
        // With fixed ports, up to 20 attempts 100 ms apart give the old process's ports time to
        // come free.
        QThread::msleep(100);
    }
    // All 20 attempts failed; lastError_ holds the last log tail.
    return false;
}

// Asks the process to end first and kills it after 5 s; process_ is reset even when the process
// had already exited, so isRunning() turns false.
void SimProcess::stop() {
    if (!process_)
        return;
    if (process_->state() != QProcess::NotRunning) {
        process_->terminate();
        if (!process_->waitForFinished(5000)) {
            process_->kill();
            process_->waitForFinished(5000);
        }
    }
    process_.reset();
}

// Speaks HTTP/1.1 by hand over a QTcpSocket with blocking waits, so no event loop runs;
// "Connection: close" lets the server end the reply by closing.
SimProcess::Reply SimProcess::control(const QByteArray& method, const QString& path, const QByteArray& body) {
    if (!isRunning())
        throw std::runtime_error("the simulator is not running");
    QTcpSocket socket;
    socket.connectToHost(QStringLiteral("127.0.0.1"), httpPort_);
    if (!socket.waitForConnected(5000))
        throw std::runtime_error("control port: " + socket.errorString().toStdString());
    QByteArray request = method + ' ' + path.toUtf8() + " HTTP/1.1\r\nHost: 127.0.0.1\r\n";
    request += "Content-Type: application/json\r\nContent-Length: " + QByteArray::number(body.size()) + "\r\n";
    request += "Connection: close\r\n\r\n" + body;
    socket.write(request);
    if (!socket.waitForBytesWritten(5000))
        throw std::runtime_error("control port: " + socket.errorString().toStdString());

    QByteArray data;
    QDeadlineTimer deadline(10000);
    qsizetype headerEnd = -1;
    qsizetype length = -1;
    while (!deadline.hasExpired()) {
        // The headers are parsed once, as soon as the blank line has arrived; a Content-Length
        // header sets how many body bytes to wait for.
        if (headerEnd < 0 && (headerEnd = data.indexOf("\r\n\r\n")) >= 0) {
            for (const auto& line : data.left(headerEnd).split('\n')) {
                if (line.toLower().startsWith("content-length:"))
                    length = line.mid(15).trimmed().toLongLong();
            }
        }
        // With a length, stop once headers, the 4-byte separator and the body are in, e.g.
        // headerEnd 60 and length 12 need 76 bytes.
        if (headerEnd >= 0 && length >= 0 && data.size() >= headerEnd + 4 + length)
            break;
        // Without a length, the loop ends when the server has closed and no bytes are left, or at
        // the 10 s deadline.
        if (!socket.waitForReadyRead(static_cast<int>(qMax<qint64>(1, deadline.remainingTime()))) &&
            socket.state() != QAbstractSocket::ConnectedState && socket.bytesAvailable() == 0)
            break;
        data += socket.readAll();
    }
    // Only a missing header block throws; a short body is returned as received.
    if (headerEnd < 0)
        throw std::runtime_error("control port: no answer to " + path.toStdString());
    Reply reply;
    // The status is the second word of the status line, e.g. "HTTP/1.1 200 OK" gives 200; a line
    // with one word gives 0.
    const auto statusLine = data.left(data.indexOf("\r\n")).split(' ');
    reply.status = statusLine.size() > 1 ? statusLine[1].toInt() : 0;
    // Without Content-Length everything after the headers is the body.
    reply.body = data.mid(headerEnd + 4, length >= 0 ? length : -1);
    return reply;
}

namespace {
// Any status but 200 throws with the body in the message; a 200 whose body is not JSON throws from
// the parser.
ordered_json jsonOf(const SimProcess::Reply& reply, const char* what) {
    if (reply.status != 200)
        throw std::runtime_error(std::string(what) + ": HTTP " + std::to_string(reply.status) + " " +
                                 reply.body.toStdString());
    return ordered_json::parse(reply.body.toStdString());
}
} // namespace

ordered_json SimProcess::setFaults(const ordered_json& faults) {
    return jsonOf(control("POST", QStringLiteral("/sim/faults"), QByteArray::fromStdString(faults.dump())),
                  "set faults");
}

// An empty object replaces the whole fault configuration with none.
void SimProcess::clearFaults() {
    setFaults(ordered_json::object());
}

void SimProcess::reset() {
    jsonOf(control("POST", QStringLiteral("/sim/reset")), "reset");
}

ordered_json SimProcess::received() {
    return jsonOf(control("GET", QStringLiteral("/sim/received")), "received");
}

ordered_json SimProcess::stats() {
    return jsonOf(control("GET", QStringLiteral("/sim/stats")), "stats");
}

// Adds up the "posts" counts of every entry in the "posts" list whose filename matches, so several
// entries for one name add up; no match gives 0.
int SimProcess::postCount(const QString& filename) {
    int count = 0;
    const auto all = received();
    for (const auto& entry : all.at("posts")) {
        if (entry.at("filename").get<std::string>() == filename.toStdString())
            count += entry.at("posts").get<int>();
    }
    return count;
}

// Runs the executable with --dump on the database file, apart from any running simulator, with a
// 15 s limit.
ordered_json SimProcess::dump() const {
    QProcess p;
    p.start(executable(), {QStringLiteral("--dump"), dbPath()});
    if (!p.waitForFinished(15000) || p.exitCode() != 0)
        throw std::runtime_error("--dump failed: " + p.readAllStandardError().toStdString());
    return ordered_json::parse(p.readAllStandardOutput().toStdString());
}

} // namespace simtesting
