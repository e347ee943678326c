#pragma once

#include "printing/escpos/PaperProfile.h"

#include <QDir>
#include <QObject>
#include <QTcpServer>

class QTcpSocket;

// A receipt printer on the network that prints onto pictures: it accepts raw ESC/POS jobs as a network
// printer does (one job per connection, ended by the till closing it) and renders each into a PNG in its
// folder with the receipt preview renderer.
class VirtualPrinter : public QObject {
    Q_OBJECT
public:
    VirtualPrinter(QDir folder, escpos::PaperProfile paper, QObject* parent = nullptr);

    // Listens on address:port (port 0: a free one); false with errorString() when it cannot.
    bool listen(const QHostAddress& address, quint16 port);
    quint16 port() const { return server_.serverPort(); }
    QString errorString() const { return server_.errorString(); }

signals:
    // A job was received and saved as a picture (its path) and its raw bytes (path with ".bin").
    void jobSaved(const QString& picturePath);
    void jobFailed(const QString& why);

private:
    void accept();
    void finish(QTcpSocket* socket);

    QDir folder_;
    escpos::PaperProfile paper_;
    QTcpServer server_;
    int jobs_ = 0;
};
