/*
 * Runs a TCP listener that collects each connection's bytes in a "job" property on the socket,
 * refusing a connection once its bytes pass the size limit. When the peer disconnects, it writes
 * the raw bytes beside a PNG rendered from them and reports the result through jobSaved or
 * jobFailed.
 */
#include "VirtualPrinter.h"

#include "printing/preview/ReceiptRenderer.h"

#include <QDateTime>
#include <QFile>
#include <QSaveFile>
#include <QTcpSocket>

namespace {

// A job larger than this is not a receipt: the connection is closed and nothing is saved.
constexpr qint64 maxJobBytes = 16 * 1024 * 1024;

} // namespace

VirtualPrinter::VirtualPrinter(QDir folder, escpos::PaperProfile paper, QObject* parent)
    : QObject(parent), folder_(std::move(folder)), paper_(paper) {
    connect(&server_, &QTcpServer::newConnection, this, &VirtualPrinter::accept);
}

bool VirtualPrinter::listen(const QHostAddress& address, quint16 port) {
    return server_.listen(address, port);
}

void VirtualPrinter::accept() {
    // One newConnection signal may stand for several queued sockets, so all of them are taken.
    while (QTcpSocket* socket = server_.nextPendingConnection()) {
        socket->setProperty("job", QByteArray());
        connect(socket, &QTcpSocket::readyRead, this, [this, socket] {
            // Each readyRead appends only the new bytes to what earlier reads stored.
            QByteArray job = socket->property("job").toByteArray() + socket->readAll();
            if (job.size() > maxJobBytes) {
                emit jobFailed(QStringLiteral("job larger than %1 bytes refused").arg(maxJobBytes));
                // Tells finish to save nothing for this socket.
                socket->setProperty("refused", true);
                socket->abort();
                return;
            }
            socket->setProperty("job", job);
        });
        connect(socket, &QTcpSocket::disconnected, this, [this, socket] { finish(socket); });
    }
}

void VirtualPrinter::finish(QTcpSocket* socket) {
    // Deferred deletion keeps the socket readable for the rest of this call.
    socket->deleteLater();
    // Picks up bytes still buffered when the peer closed.
    const QByteArray job = socket->property("job").toByteArray() + socket->readAll();
    if (socket->property("refused").toBool() || job.isEmpty())
        return;
    ++jobs_;
    const QString base = QStringLiteral("receipt-%1-%2")
                             .arg(QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd-HHmmss")))
                             .arg(jobs_, 3, 10, QLatin1Char('0'));
    const QString picture = folder_.filePath(base + QStringLiteral(".png"));
    QFile raw(folder_.filePath(base + QStringLiteral(".bin")));
    if (raw.open(QIODevice::WriteOnly))
        raw.write(job);
    // Written to a temporary name and then renamed: whoever watches the folder never sees half a picture.
    QSaveFile out(picture);
    // Commit runs only if rendering and saving succeeded; otherwise the temporary file is dropped.
    if (!out.open(QIODevice::WriteOnly) || !receiptpreview::render(job, paper_).save(&out, "PNG") || !out.commit()) {
        emit jobFailed(QStringLiteral("cannot write %1: %2").arg(picture, out.errorString()));
        return;
    }
    emit jobSaved(picture);
}
