#pragma once

#include <QByteArray>
#include <QProcess>
#include <QString>
#include <QTemporaryDir>
#include <QUrl>
#include <QWebSocket>
#include <memory>
#include <nlohmann/json.hpp>

// Debian's chromium, headless, driven over its DevTools protocol: one browser process with a fresh profile, pages
// opened by address, JavaScript evaluated in them, screenshots taken. Flags as this machine needs them (no
// sandbox as root, no background networking on a closed network).
class Chromium {
public:
    // The chromium program (QUILLMART_CHROMIUM overrides); empty when it is not installed.
    static QString executable();

    Chromium();
    ~Chromium();
    // Starts the browser; false with lastError() on failure.
    bool start();
    QString lastError() const { return error_; }

    class Page {
    public:
        // Evaluates expression in the page and returns its value (JSON), or null on failure.
        nlohmann::json eval(const QString& expression);
        // Runs the event loop until expression is truthy in the page.
        bool waitFor(const QString& expression, int timeoutMs = 30000);
        QByteArray screenshotPng();

    private:
        friend class Chromium;
        nlohmann::json call(const std::string& method, const nlohmann::json& params);
        QWebSocket socket_;
        int nextId_ = 1;
        std::map<int, nlohmann::json> replies_;
    };

    // Opens a new page at url (width x height CSS pixels); null on failure.
    std::unique_ptr<Page> open(const QUrl& url, int width = 1280, int height = 800);

private:
    QTemporaryDir profile_;
    QProcess process_;
    quint16 port_ = 0;
    QString error_;
};
