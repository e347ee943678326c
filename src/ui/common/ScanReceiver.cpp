/*
 * Keeps a newest-last list of receivers and one BarcodeListener, created lazily and shared by all
 * of them. The listener exists only while the list is non-empty. Its codeScanned signal goes to
 * route(), which either shows a refusal on an open modal dialog, calls the newest visible
 * receiver's handler, or shows a refusal on the active window.
 */
#include "ui/common/ScanReceiver.h"

#include "selling/BarcodeListener.h"
#include "ui/common/SnackBarHost.h"

#include <QApplication>
#include <QList>
#include <QWidget>

namespace {

// Newest last. Only the UI thread touches these.
QList<ScanReceiver*>& scanReceivers() {
    static QList<ScanReceiver*> list;
    return list;
}

BarcodeListener*& theListener() {
    static BarcodeListener* listener = nullptr;
    return listener;
}

} // namespace

ScanReceiver::ScanReceiver(QWidget* screen, Handler handler)
    : QObject(screen), screen_(screen), handler_(std::move(handler)) {
    BarcodeListener*& listener = theListener();
    if (!listener) {
        listener = new BarcodeListener(qApp);
        // The listener is the connection's context object, so deleting it also cuts this
        // connection.
        QObject::connect(listener, &BarcodeListener::codeScanned, listener, &ScanReceiver::route);
        qApp->installEventFilter(listener);
    }
    scanReceivers().append(this);
}

ScanReceiver::~ScanReceiver() {
    // When the last receiver goes, the listener is taken down and the pointer cleared, so the next
    // receiver starts a fresh one.
    scanReceivers().removeAll(this);
    BarcodeListener*& listener = theListener();
    if (scanReceivers().isEmpty() && listener) {
        qApp->removeEventFilter(listener);
        listener->flush(); // a person's last keys still reach their field
        listener->deleteLater();
        listener = nullptr;
    }
}

BarcodeListener* ScanReceiver::listener() {
    return theListener();
}

QString ScanReceiver::refusedInDialog(const QString& code) {
    return tr("Scan %1 not added: finish or close this window, then scan again").arg(code);
}

QString ScanReceiver::notOnThisScreen(const QString& code) {
    return tr("Scan %1 not added: this screen does not take scans").arg(code);
}

void ScanReceiver::route(const QString& code) {
    if (QWidget* modal = QApplication::activeModalWidget()) {
        SnackBarHost::forWindow(modal).show(refusedInDialog(code), SnackBarHost::Style::Alert);
        return;
    }
    // Walks a copy, newest first, so a handler that creates or destroys receivers does not change
    // the list being walked.
    const QList<ScanReceiver*> list = scanReceivers();
    for (auto it = list.crbegin(); it != list.crend(); ++it) {
        ScanReceiver* receiver = *it;
        // screen_ is a QPointer and is null once its screen is gone; such entries and hidden
        // screens are passed over.
        if (receiver->screen_ && receiver->screen_->isVisible() && receiver->handler_) {
            receiver->handler_(code);
            return;
        }
    }
    QWidget* window = QApplication::activeWindow();
    // With no active window, the message goes to the window of the newest receiver's screen.
    if (!window && !list.isEmpty() && list.last()->screen_)
        window = list.last()->screen_->window();
    if (window)
        SnackBarHost::forWindow(window).show(notOnThisScreen(code), SnackBarHost::Style::Alert);
}
