#include "TestSupport.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QThread>

namespace testsupport {

ScopedDataDir::ScopedDataDir() {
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
        QThread::msleep(2);
    }
    return true;
}

QString fixturePath(const QString& name) {
    return QStringLiteral(QUILLMART_TEST_FIXTURES) + QLatin1Char('/') + name;
}

} // namespace testsupport
