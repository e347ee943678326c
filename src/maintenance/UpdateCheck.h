#pragma once

#include <QList>
#include <QSslCertificate>
#include <QSslConfiguration>
#include <QString>
#include <QUrl>
#include <chrono>
#include <qcoro/qcorotask.h>
#include <stdexcept>

// What the update feed announces (all four fields are text in the feed).
struct ReleaseInfo {
    QString version;
    QString downloadUrl;
    QString releaseDate;
    QString releaseNotes;
};

// A failed check or download; the text names the cause (HTTP status, TLS, JSON, file).
class UpdateError : public std::runtime_error {
public:
    explicit UpdateError(const std::string& message, int httpStatus = 0)
        : std::runtime_error(message), httpStatus_(httpStatus) {}
    // The HTTP status when the server answered with one other than 200; 0 otherwise.
    int httpStatus() const { return httpStatus_; }

private:
    int httpStatus_;
};

// The outcome of asking the feed: a newer release to offer, or nothing newer.
struct UpdateCheckResult {
    bool newer = false;
    ReleaseInfo release;
};

// The update check: asks the feed at siteUrl + "/AppDownload/windows/release/release.json" for the latest release
// and downloads its installer into the temporary folder. Both requests go over HTTPS only, trusting the system's
// certificate authorities plus, when given, the authorities of an extra PEM file; a redirect to a scheme other
// than https is refused. It never installs anything.
class UpdateChecker {
public:
    static constexpr const char* feedPath = "/AppDownload/windows/release/release.json";
    static constexpr const char* installerName = "update_installer.exe";

    // siteUrl: the maker's web site; extraCaFile: "" for the system's authorities only. currentVersion is the
    // running program's version.
    UpdateChecker(QString siteUrl, QString extraCaFile, QString currentVersion);

    // Compares dotted versions part by part as decimal integers; a part the current version lacks counts as 0.
    // Throws UpdateError on a part that is not a decimal integer.
    static bool isNewerVersion(const QString& current, const QString& latest);

    // Reads the feed. Throws UpdateError on any failure (no site configured, network, TLS, a status other than
    // 200, broken JSON, a missing or non-text field, a non-numeric version part).
    QCoro::Task<UpdateCheckResult> checkForUpdate();

    // Downloads the installer to folder + "/update_installer.exe" (folder "" = the temporary folder), replacing
    // an earlier one only once the whole file has arrived; returns the path. Throws UpdateError on a status
    // other than 200 (text "HTTP <status>") or any other failure; a failed download leaves no partial file.
    QCoro::Task<QString> downloadInstaller(QUrl url, QString folder = {});

    // Longest silence of a connection before it is given up.
    void setTransferTimeout(std::chrono::milliseconds timeout) { timeout_ = timeout; }

private:
    QSslConfiguration sslConfiguration() const;

    QString siteUrl_;
    QString extraCaFile_;
    QString currentVersion_;
    std::chrono::milliseconds timeout_ = std::chrono::seconds(30);
};
