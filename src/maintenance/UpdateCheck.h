#pragma once

#include <QByteArray>
#include <QList>
#include <QSslCertificate>
#include <QSslConfiguration>
#include <QString>
#include <QUrl>
#include <chrono>
#include <functional>
#include <optional>
#include <qcoro/qcorotask.h>
#include <stdexcept>

// The installer a signed feed vouches for: its exact size and SHA-256.
struct SignedInstaller {
    qint64 size = 0;
    QByteArray sha256; // 32 bytes
};

// What the update feed announces (the four fields are text in the feed). installer is set when the feed was
// checked against the configured update key.
struct ReleaseInfo {
    QString version;
    QString downloadUrl;
    QString releaseDate;
    QString releaseNotes;
    std::optional<SignedInstaller> installer;
};

// A failed check or download; the text names the cause (HTTP status, TLS, JSON, file, signature).
class UpdateError : public std::runtime_error {
public:
    explicit UpdateError(const std::string& message, int httpStatus = 0)
        : std::runtime_error(message), httpStatus_(httpStatus) {}
    // A feed or installer that arrived but cannot be trusted: unsigned or wrongly signed while an update key is set,
    // an installer that does not match its signed size and SHA-256, a body over its size limit, JSON nested too deep.
    static UpdateError refused(const std::string& message) {
        UpdateError error(message);
        error.refused_ = true;
        return error;
    }
    // The HTTP status when the server answered with one other than 200; 0 otherwise.
    int httpStatus() const { return httpStatus_; }
    bool isRefused() const { return refused_; }

private:
    int httpStatus_;
    bool refused_ = false;
};

// The outcome of asking the feed: a newer release to offer, or nothing newer.
struct UpdateCheckResult {
    bool newer = false;
    ReleaseInfo release;
};

// The update check: asks the feed at siteUrl + "/AppDownload/windows/release/release.json" for the latest release
// and downloads its installer into the temporary folder. Both requests go over HTTPS only, trusting the system's
// certificate authorities plus, when given, the authorities of an extra PEM file; a redirect to a scheme other
// than https is refused. Both bodies have a size limit and are aborted while they download once they pass it. It
// never installs anything.
//
// With an update key (Ed25519 public key, [update] publicKey) the feed must also carry the installer's size and
// SHA-256 and a signature over them (see signedMessage); a feed without them or with a signature that does not
// verify is refused, never announced, and the downloaded installer must match them exactly, or it is deleted and
// refused.
class UpdateChecker {
public:
    static constexpr const char* feedPath = "/AppDownload/windows/release/release.json";
    static constexpr const char* installerName = "update_installer.exe";
    static constexpr qint64 defaultFeedLimit = qint64(1) * 1024 * 1024;
    static constexpr qint64 defaultInstallerLimit = qint64(1024) * 1024 * 1024;

    // siteUrl: the maker's web site; extraCaFile: "" for the system's authorities only. currentVersion is the
    // running program's version. publicKey: the update key as base64 of its 32 bytes, "" for none.
    UpdateChecker(QString siteUrl, QString extraCaFile, QString currentVersion, QString publicKey = {});

    // Compares dotted versions part by part as decimal integers; a part the current version lacks counts as 0.
    // Throws UpdateError on a part that is not a decimal integer.
    static bool isNewerVersion(const QString& current, const QString& latest);

    // The text the maker signs for a release, in UTF-8, each line ending in "\n":
    //   quillmart-update-v1
    //   version=<the feed's "version", as it stands>
    //   size=<the installer's size in bytes, decimal>
    //   sha256=<the installer's SHA-256, 64 lowercase hex digits>
    static QByteArray signedMessage(const QString& version, qint64 size, const QByteArray& sha256);

    // Reads a feed body (decoded in the charset of contentType) and, with a public key (32 bytes), checks its
    // signature. Throws UpdateError: a failure for JSON that is broken or misses a field, refused for JSON nested
    // too deep and for a missing, malformed or wrong signature.
    static ReleaseInfo readFeed(const QByteArray& body, const QByteArray& contentType,
                                const std::optional<QByteArray>& publicKey);

    // Reads the feed. Throws UpdateError on any failure (no site configured, an unusable update key, network, TLS,
    // a status other than 200, a body over the feed limit, broken JSON, a missing or non-text field, a
    // non-numeric version part, a signature that is missing or does not verify).
    QCoro::Task<UpdateCheckResult> checkForUpdate();

    // Downloads the release's installer to folder + "/update_installer.exe" (folder "" = the temporary folder),
    // replacing an earlier one only once the whole file has arrived and matched; returns the path. Throws
    // UpdateError on a status other than 200 (httpStatus() tells it) or any other failure, refused when the file
    // is larger than the installer limit or, with an update key, does not match the release's signed size and
    // SHA-256; a failed download leaves no file of its own.
    QCoro::Task<QString> downloadInstaller(ReleaseInfo release, QString folder = {});

    // Longest silence of a connection before it is given up.
    void setTransferTimeout(std::chrono::milliseconds timeout) { timeout_ = timeout; }
    void setFeedLimit(qint64 bytes) { feedLimit_ = bytes; }
    void setInstallerLimit(qint64 bytes) { installerLimit_ = bytes; }

private:
    QSslConfiguration sslConfiguration() const;
    // The update key, or nothing when none is set; throws UpdateError when the setting is not a key.
    std::optional<QByteArray> publicKey() const;
    // GETs url and hands each piece of a 200 answer's body to take; a body over limit (announced or arriving) is
    // aborted and refused. Returns true once the whole body was taken, false when take refused a piece (a write
    // failure; the download is aborted). Throws UpdateError; contentType receives the answer's Content-Type.
    QCoro::Task<bool> fetch(QUrl url, qint64 limit, std::function<bool(const QByteArray&)> take, std::string what,
                            QByteArray* contentType = nullptr);

    QString siteUrl_;
    QString extraCaFile_;
    QString currentVersion_;
    QString publicKey_;
    std::chrono::milliseconds timeout_ = std::chrono::seconds(30);
    qint64 feedLimit_ = defaultFeedLimit;
    qint64 installerLimit_ = defaultInstallerLimit;
};
