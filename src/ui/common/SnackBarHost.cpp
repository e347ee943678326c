/*
 * Gives each window one host, found or created as its direct child, which queues messages and
 * shows them one at a time as label bars over the window. A single-shot timer ends each bar and
 * starts the next. A resize filter on the window keeps the current bar in place.
 */
#include "ui/common/SnackBarHost.h"

#include "ui/common/Feedback.h"

#include <QEvent>
#include <QWidget>

namespace {
constexpr int sideMargin = 50;
// The alert bar floats with its lower edge this far below the top of the window.
constexpr int alertBottom = 90;
} // namespace

SnackBarHost& SnackBarHost::of(QWidget* context) {
    return forWindow(rootWindow(context));
}

SnackBarHost& SnackBarHost::forWindow(QWidget* window) {
    // Only direct children count, so a dialog gets its own host and its own bars rather than those
    // of the window beneath it.
    if (auto* host = window->findChild<SnackBarHost*>(QString(), Qt::FindDirectChildrenOnly))
        return *host;
    return *new SnackBarHost(window);
}

SnackBarHost::SnackBarHost(QWidget* window) : QObject(window), window_(window) {
    setObjectName(QStringLiteral("snackBarHost"));
    timer_.setSingleShot(true);
    connect(&timer_, &QTimer::timeout, this, &SnackBarHost::dismissCurrent);
    window_->installEventFilter(this);
}

void SnackBarHost::show(const QString& message, Style style) {
    // A message that arrives while a bar is up waits in the queue; the timer's end shows the next
    // one.
    queue_.enqueue({message, style});
    if (!bar_)
        showNext();
}

QString SnackBarHost::currentMessage() const {
    return bar_ ? bar_->text() : QString();
}

void SnackBarHost::showNext() {
    if (queue_.isEmpty())
        return;
    const Pending next = queue_.dequeue();
    currentStyle_ = next.style;
    auto* bar = new QLabel(next.message, window_);
    bar->setTextFormat(Qt::PlainText); // messages carry servers' and catalogue texts
    bar->setWordWrap(true);
    // Clicks pass through the bar to the widgets beneath it.
    bar->setAttribute(Qt::WA_TransparentForMouseEvents);
    if (next.style == Style::Alert) {
        bar->setObjectName(QStringLiteral("customSnackBar"));
        bar->setAlignment(Qt::AlignCenter);
    } else {
        bar->setObjectName(QStringLiteral("messageBar"));
        bar->setAlignment(Qt::AlignVCenter | Qt::AlignLeft);
    }
    bar_ = bar;
    // Size it with its style sheet's font and padding, not the plain label's, or the text is cut to a strip.
    bar->ensurePolished();
    place();
    bar->show();
    bar->raise();
    timer_.start(displayMs_);
    emit barShown(next.message);
}

void SnackBarHost::dismissCurrent() {
    if (bar_)
        bar_->deleteLater();
    bar_ = nullptr;
    showNext();
}

void SnackBarHost::place() {
    if (!bar_)
        return;
    const int windowWidth = window_->width();
    if (currentStyle_ == Style::Alert) {
        // For a 1024 px window the alert bar is 924 px wide at x 50; a 60 px tall bar sits at y
        // 30, and one taller than 90 px is pinned at y 0. The width never drops below 100.
        const int width = qMax(100, windowWidth - 2 * sideMargin);
        const int height = bar_->heightForWidth(width) > 0 ? bar_->heightForWidth(width) : bar_->sizeHint().height();
        bar_->setGeometry(sideMargin, qMax(0, alertBottom - height), width, height);
    } else {
        // The standard bar spans the full width, with its lower edge on the window's bottom edge.
        const int height =
            bar_->heightForWidth(windowWidth) > 0 ? bar_->heightForWidth(windowWidth) : bar_->sizeHint().height();
        bar_->setGeometry(0, window_->height() - height, windowWidth, height);
    }
}

bool SnackBarHost::eventFilter(QObject* watched, QEvent* event) {
    if (watched == window_ && event->type() == QEvent::Resize)
        place();
    return QObject::eventFilter(watched, event);
}
