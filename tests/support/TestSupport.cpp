/*
 * Implements the shared test helpers. ScopedDataDir points QUILLMART_DATA_DIR at a temporary
 * folder for its lifetime and then restores whatever was there. waitUntil and processPendingEvents
 * drive the Qt event loop from a plain test body. The screenshot savers do nothing unless
 * QUILLMART_SCREENSHOT_DIR is set; the widget form delivers pending events, grabs the widget and
 * hands the pixmap to the pixmap form, so both share its folder check and failure report.
 */
#include "TestSupport.h"
#include "EventLoop.h"
#include "Screenshot.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QPixmap>
#include <QSaveFile>
#include <QThread>
#include <QWidget>
#include <gtest/gtest.h>

namespace testsupport {

ScopedDataDir::ScopedDataDir() {
    // Recorded apart from the value, because qgetenv returns an empty value both for an unset
    // variable and for one set to empty, and only the first should be unset again.
    hadPrevious_ = qEnvironmentVariableIsSet("QUILLMART_DATA_DIR");
    previous_ = qgetenv("QUILLMART_DATA_DIR");
    qputenv("QUILLMART_DATA_DIR", dir_.path().toUtf8());
}

ScopedDataDir::~ScopedDataDir() {
    if (hadPrevious_)
        qputenv("QUILLMART_DATA_DIR", previous_);
    else
        qunsetenv("QUILLMART_DATA_DIR");
}

bool waitUntil(const std::function<bool()>& pred, std::chrono::milliseconds timeout) {
    QDeadlineTimer deadline(timeout);
    while (!pred()) {
        if (deadline.hasExpired())
            return pred();
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        // The short sleep keeps the loop from spinning flat out when no events are pending.
        QThread::msleep(2);
    }
    return true;
}

QString fixturePath(const QString& name) {
    return QStringLiteral(QUILLMART_TEST_FIXTURES) + QLatin1Char('/') + name;
}

void processPendingEvents() {
    for (int round = 0; round < 2; ++round) {
        bool arrived = false;
        // The queued call lands behind every event already posted, so its flag turns true only
        // after those were delivered.
        QMetaObject::invokeMethod(
            QCoreApplication::instance(), [&arrived] { arrived = true; }, Qt::QueuedConnection);
        while (!arrived)
            QCoreApplication::processEvents(QEventLoop::AllEvents);
    }
}

QString screenshotDir() {
    return qEnvironmentVariable("QUILLMART_SCREENSHOT_DIR");
}

void saveScreenshot(QWidget* w, const QString& name) {
    const QString dir = screenshotDir();
    if (dir.isEmpty())
        return;
    processPendingEvents();
    saveScreenshot(w->grab(), name);
}

void saveScreenshot(const QPixmap& picture, const QString& name) {
    const QString dir = screenshotDir();
    if (dir.isEmpty())
        return;
    EXPECT_TRUE(picture.save(QDir(dir).filePath(name)))
        << "cannot save " << name.toStdString() << " in " << dir.toStdString();
}

void saveScreenshot(const QByteArray& png, const QString& name) {
    const QString dir = screenshotDir();
    if (dir.isEmpty())
        return;
    QSaveFile file(QDir(dir).filePath(name));
    // Short-circuit order: nothing is written unless the file opened, and commit, which puts the
    // file in place, runs only after the whole buffer was written.
    const bool saved = file.open(QIODevice::WriteOnly) && file.write(png) == png.size() && file.commit();
    EXPECT_TRUE(saved) << "cannot save " << name.toStdString() << " in " << dir.toStdString() << ": "
                       << file.errorString().toStdString();
}

} // namespace testsupport
