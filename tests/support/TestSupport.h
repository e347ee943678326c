#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <QtGlobal>
#include <chrono>
#include <functional>

namespace testsupport {

// A fresh per-test data folder; QUILLMART_DATA_DIR points at it for the test's lifetime.
class ScopedDataDir {
public:
    ScopedDataDir();
    ~ScopedDataDir();
    QString path() const { return dir_.path(); }
    QString file(const QString& name) const { return dir_.filePath(name); }

private:
    QTemporaryDir dir_;
    QByteArray previous_;
    bool hadPrevious_ = false;
};

// Runs the event loop until pred() holds or the timeout passes; returns pred().
bool waitUntil(const std::function<bool()>& pred, std::chrono::milliseconds timeout = std::chrono::seconds(10));

QString fixturePath(const QString& name);

// The diagnostic lines written while it lives (the program's log file gets the same lines), instead of the log.
struct CapturedDiagnostics {
    static inline QStringList* sink = nullptr;
    QStringList lines;
    QtMessageHandler previous;
    CapturedDiagnostics() {
        sink = &lines;
        previous = qInstallMessageHandler([](QtMsgType, const QMessageLogContext&, const QString& message) {
            if (sink)
                sink->append(message);
        });
    }
    ~CapturedDiagnostics() {
        qInstallMessageHandler(previous);
        sink = nullptr;
    }
    CapturedDiagnostics(const CapturedDiagnostics&) = delete;
    CapturedDiagnostics& operator=(const CapturedDiagnostics&) = delete;
};

} // namespace testsupport
