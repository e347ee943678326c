#pragma once

#include <QString>
#include <stdexcept>

// How a download shows that it is working. The sales screen passes a modal wait dialog (not dismissible by a
// click outside); tests pass a recorder. open() is called once at the start, close() exactly once at the end,
// whatever the outcome; setText() whenever the shown text changes (the catalogue's percentage).
class DownloadProgress {
public:
    virtual ~DownloadProgress() = default;
    virtual void open(const QString& text) = 0;
    virtual void setText(const QString& text) = 0;
    virtual void close() = 0;
};

// Shows nothing (background use and tests that do not look).
class NoDownloadProgress : public DownloadProgress {
public:
    void open(const QString&) override {}
    void setText(const QString&) override {}
    void close() override {}
};

// Closes the progress exactly once when the download leaves its scope, success or failure.
class ProgressScope {
public:
    ProgressScope(DownloadProgress& progress, const QString& text) : progress_(progress) { progress_.open(text); }
    ~ProgressScope() { close(); }
    void close() {
        if (!closed_) {
            closed_ = true;
            progress_.close();
        }
    }
    ProgressScope(const ProgressScope&) = delete;
    ProgressScope& operator=(const ProgressScope&) = delete;

private:
    DownloadProgress& progress_;
    bool closed_ = false;
};

// A download that could not be completed; the message says why in words the cashier can act on.
// The local tables are left as they were before the download started.
class DownloadError : public std::runtime_error {
public:
    explicit DownloadError(const QString& message) : std::runtime_error(message.toStdString()) {}
    QString text() const { return QString::fromUtf8(what()); }
};
