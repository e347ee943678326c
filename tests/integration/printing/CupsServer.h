#pragma once

#include "PrintingTestSupport.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <cups/cups.h>
#include <optional>
#include <unistd.h>

namespace printingtest {

// A CUPS scheduler of the test's own on 127.0.0.1 (a free port, its own configuration and spool folders) with
// one raw queue "rawq" whose device is socket://127.0.0.1:<devicePort>. CUPS runs the socket backend as user lp,
// so every folder it reads must be reachable by lp; the temporary folder is opened up for that.
class CupsServer {
public:
    // Why this machine cannot run the scheduler, or empty when it can.
    static QString unavailableReason() {
        if (QStandardPaths::findExecutable("cupsd", {"/usr/sbin", "/usr/local/sbin"}).isEmpty())
            return "cupsd is not installed (CI installs it in .ci/printing-extras.sh)";
        if (!QFile::exists("/usr/lib/cups/backend/socket"))
            return "the CUPS socket backend is not installed (package cups)";
        if (geteuid() != 0)
            return "cupsd must be started as root to run its backends as user lp";
        return {};
    }

    explicit CupsServer(quint16 devicePort) : port_(closedPort()) {
        const QString root = dir_.path();
        QFile::setPermissions(root, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | QFile::ReadGroup |
                                        QFile::ExeGroup | QFile::ReadOther | QFile::ExeOther);
        for (const char* sub : {"etc", "spool", "tmp", "cache", "state", "log"})
            QDir(root).mkpath(sub);
        write("etc/cupsd.conf", QStringLiteral("LogLevel debug\n"
                                               "Listen 127.0.0.1:%1\n"
                                               "Browsing Off\n"
                                               "WebInterface No\n"
                                               "DefaultAuthType None\n"
                                               "<Location />\n  Order allow,deny\n  Allow all\n</Location>\n"
                                               "<Policy default>\n  <Limit All>\n    Order deny,allow\n"
                                               "  </Limit>\n</Policy>\n")
                                    .arg(port_));
        write("etc/cups-files.conf", QStringLiteral("ServerRoot %1/etc\nRequestRoot %1/spool\nTempDir %1/tmp\n"
                                                    "CacheDir %1/cache\nStateDir %1/state\n"
                                                    "ErrorLog %1/log/error_log\nAccessLog %1/log/access_log\n"
                                                    "PageLog %1/log/page_log\n"
                                                    "ServerBin /usr/lib/cups\nDataDir /usr/share/cups\n"
                                                    "User lp\nGroup lp\nSystemGroup root\n")
                                         .arg(root));
        write("etc/printers.conf", QStringLiteral("<DefaultPrinter rawq>\nInfo Raw test queue\n"
                                                  "DeviceURI socket://127.0.0.1:%1\nState Idle\n"
                                                  "Accepting Yes\nShared No\n</Printer>\n")
                                       .arg(devicePort));
        process_.setProcessChannelMode(QProcess::MergedChannels);
        process_.start(QStandardPaths::findExecutable("cupsd", {"/usr/sbin", "/usr/local/sbin"}),
                       {"-f", "-c", root + "/etc/cupsd.conf", "-s", root + "/etc/cups-files.conf"});
        process_.waitForStarted();
        ready_ = testsupport::waitUntil(
            [&] {
                if (process_.state() != QProcess::Running)
                    return true;
                QTcpSocket probe;
                probe.connectToHost(QHostAddress::LocalHost, port_);
                return probe.waitForConnected(100);
            },
            std::chrono::seconds(15));
        ready_ = ready_ && process_.state() == QProcess::Running;
    }

    ~CupsServer() {
        process_.terminate();
        if (!process_.waitForFinished(5000))
            process_.kill();
    }

    bool ready() const { return ready_; }

    // A job of queue "rawq" as the scheduler lists it.
    struct Job {
        QByteArray title;  // the document name the sender gave
        QByteArray format; // the document's MIME type
    };
    // The jobs of queue "rawq", all of them or only those not yet sent to the device (CUPS_WHICHJOBS_ACTIVE);
    // nothing when the scheduler cannot be asked.
    std::optional<QList<Job>> jobs(int which = CUPS_WHICHJOBS_ALL) const {
        http_t* http =
            httpConnect2("127.0.0.1", port_, nullptr, AF_INET, HTTP_ENCRYPTION_IF_REQUESTED, 1, 5000, nullptr);
        if (!http)
            return std::nullopt;
        cups_job_t* listed = nullptr;
        const int count = cupsGetJobs2(http, &listed, "rawq", 0, which);
        std::optional<QList<Job>> out;
        if (count >= 0) {
            out.emplace();
            for (int i = 0; i < count; ++i)
                out->append({QByteArray(listed[i].title), QByteArray(listed[i].format)});
        }
        cupsFreeJobs(count > 0 ? count : 0, listed);
        httpClose(http);
        return out;
    }
    // How many jobs of queue "rawq" the scheduler has not finished sending to the device; -1 when it cannot be asked.
    int activeJobs() const {
        const auto active = jobs(CUPS_WHICHJOBS_ACTIVE);
        return active ? int(active->size()) : -1;
    }
    quint16 port() const { return port_; }
    QString server() const { return QStringLiteral("127.0.0.1:%1").arg(port_); }
    QString errorLog() const {
        QFile f(dir_.filePath("log/error_log"));
        f.open(QIODevice::ReadOnly);
        return QString::fromLocal8Bit(process_.readAll() + f.readAll().right(6000));
    }

private:
    void write(const QString& name, const QString& text) {
        QFile f(dir_.filePath(name));
        f.open(QIODevice::WriteOnly);
        f.write(text.toUtf8());
    }

    QTemporaryDir dir_;
    quint16 port_;
    mutable QProcess process_;
    bool ready_ = false;
};

} // namespace printingtest
