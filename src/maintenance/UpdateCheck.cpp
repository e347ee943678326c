/*
 * Checks an https update site's JSON feed for a newer release and downloads that release's
 * installer, optionally proving both with an Ed25519 update key. checkForUpdate builds the feed
 * address, fetches the feed, parses it with readFeed and compares versions; downloadInstaller
 * streams the installer into a save file while hashing it, and keeps the file only if it matches
 * the signed size and SHA-256. Both go through fetch, which owns the network reply, counts every
 * received byte against a limit and hands only a 200 answer's body to a caller's callback.
 * Failures are thrown as UpdateError; the refused kind carries translated text.
 */
#include "maintenance/UpdateCheck.h"

#include "common/InputLimits.h"

#include <QCoreApplication>
#include <QCoroNetworkReply>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QRegularExpression>
#include <QSaveFile>
#include <QStringDecoder>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <memory>
#include <sodium.h>

namespace {

// The refusals are told to the cashier; the other failures only reach the diagnostic log.
struct Texts {
    // Gives Texts a static tr() in the "UpdateCheck" context, which the refusal messages use.
    Q_DECLARE_TR_FUNCTIONS(UpdateCheck)
};

using ReplyPtr = std::unique_ptr<QNetworkReply, void (*)(QNetworkReply*)>;

// The reply is released with deleteLater when its owner leaves scope, including when fetch throws
// after its co_await, so deletion happens from the event loop.
ReplyPtr own(QNetworkReply* reply) {
    return ReplyPtr(reply, [](QNetworkReply* r) { r->deleteLater(); });
}

// Turns "1.10.2" into [1, 10, 2]. Each dot-separated part must be plain digits that fit an int, so
// an empty part (as in "1..2" or ""), a sign or letters throw.
QList<int> versionParts(const QString& version) {
    static const QRegularExpression digits(QStringLiteral("^[0-9]+$"));
    QList<int> parts;
    for (const QString& part : version.split(QLatin1Char('.'))) {
        bool ok = false;
        const int value = part.toInt(&ok);
        if (!ok || !digits.match(part).hasMatch())
            throw UpdateError("version \"" + version.toStdString() + "\" has a part that is not a number: \"" +
                              part.toStdString() + "\"");
        parts << value;
    }
    return parts;
}

// Redirects stay on https; anything else ends the request.
void allowOnlyHttpsRedirects(QNetworkReply* reply, bool& refused) {
    // refused is captured by reference, so it must outlive the reply; fetch keeps it on its
    // coroutine frame until the reply is finished. Under the user-verified redirect policy, a
    // redirect is followed only once redirectAllowed is emitted.
    QObject::connect(reply, &QNetworkReply::redirected, reply, [reply, &refused](const QUrl& target) {
        if (target.scheme() == QLatin1String("https")) {
            emit reply->redirectAllowed();
        } else {
            refused = true;
            reply->abort();
        }
    });
}

// User info is removed from the address before it goes into the error text.
void requireHttps(const QUrl& url, const char* what) {
    if (!url.isValid() || url.scheme() != QLatin1String("https") || url.host().isEmpty())
        throw UpdateError(std::string(what) +
                          " is not an https address: " + url.toString(QUrl::RemoveUserInfo).toStdString());
}

// A number or other non-text value is refused rather than converted.
std::string textField(const nlohmann::json& doc, const char* key) {
    const auto it = doc.find(key);
    if (it == doc.end())
        throw UpdateError(std::string("the feed has no \"") + key + "\"");
    if (!it->is_string())
        throw UpdateError(std::string("the feed's \"") + key + "\" is not text");
    return it->get<std::string>();
}

// For example, "application/json; charset=ISO-8859-1" is decoded as Latin-1. Without a charset, or
// with one QStringDecoder does not know, the body is read as UTF-8.
QString bodyText(const QByteArray& body, const QByteArray& contentType) {
    static const QRegularExpression charsetPattern(QStringLiteral("charset\\s*=\\s*\"?([^\";\\s]+)"),
                                                   QRegularExpression::CaseInsensitiveOption);
    const auto match = charsetPattern.match(QString::fromLatin1(contentType));
    if (match.hasMatch()) {
        QStringDecoder decoder(match.captured(1).toLatin1().constData());
        if (decoder.isValid())
            return decoder.decode(body);
    }
    return QString::fromUtf8(body);
}

// The signed members of a feed, checked against the update key. Every gap is a refusal: with a key set, a feed
// that cannot prove its installer is never announced.
SignedInstaller verifiedInstaller(const nlohmann::json& doc, const QString& version, const QByteArray& key) {
    const auto size = doc.find("installerSize");
    const auto sha = doc.find("installerSha256");
    const auto signature = doc.find("signature");
    if (size == doc.end() || sha == doc.end() || signature == doc.end())
        throw UpdateError::refused(Texts::tr("the update feed is not signed (it needs \"installerSize\", "
                                             "\"installerSha256\" and \"signature\" while an update key is set)")
                                       .toStdString());
    // The size must be a non-negative integer; a fractional number such as 12.0 is refused.
    if (!size->is_number_integer() || size->get<qint64>() < 0)
        throw UpdateError::refused(
            Texts::tr("the update feed's \"installerSize\" is not a whole number of bytes").toStdString());
    static const QRegularExpression hex64(QStringLiteral("^[0-9A-Fa-f]{64}$"));
    if (!sha->is_string() || !hex64.match(QString::fromStdString(sha->get<std::string>())).hasMatch())
        throw UpdateError::refused(
            Texts::tr("the update feed's \"installerSha256\" is not 64 hex digits").toStdString());
    // A signature that is not text gives an empty FromBase64Result, which tests false and so ends
    // in the same refusal as bad base64.
    const auto decoded = signature->is_string()
                             ? QByteArray::fromBase64Encoding(QByteArray::fromStdString(signature->get<std::string>()),
                                                              QByteArray::AbortOnBase64DecodingErrors)
                             : QByteArray::FromBase64Result{};
    if (!decoded || decoded.decoded.size() != crypto_sign_BYTES)
        throw UpdateError::refused(
            Texts::tr("the update feed's \"signature\" is not a base64 Ed25519 signature").toStdString());

    SignedInstaller installer;
    installer.size = size->get<qint64>();
    // The pattern check above guarantees 64 hex digits, so this is always 32 bytes.
    installer.sha256 = QByteArray::fromHex(QByteArray::fromStdString(sha->get<std::string>()));
    // The signature covers the version together with the size and hash, so a signed pair cannot be
    // announced under another version.
    const QByteArray message = UpdateChecker::signedMessage(version, installer.size, installer.sha256);
    if (crypto_sign_verify_detached(reinterpret_cast<const unsigned char*>(decoded.decoded.constData()),
                                    reinterpret_cast<const unsigned char*>(message.constData()),
                                    static_cast<unsigned long long>(message.size()),
                                    reinterpret_cast<const unsigned char*>(key.constData())) != 0)
        throw UpdateError::refused(
            Texts::tr("the update feed's signature does not verify with the update key").toStdString());
    return installer;
}

} // namespace

UpdateChecker::UpdateChecker(QString siteUrl, QString extraCaFile, QString currentVersion, QString publicKey)
    : siteUrl_(std::move(siteUrl)), extraCaFile_(std::move(extraCaFile)), currentVersion_(std::move(currentVersion)),
      publicKey_(std::move(publicKey)) {}

// Missing parts of current count as 0. For example, current "1.2" and latest "1.2.1" differ at
// index 2 (1 > 0), giving true. Current "1.2.1" and latest "1.2" give false, because only latest's
// parts are walked. "1.2.0" against "1.2" is equal and also gives false.
bool UpdateChecker::isNewerVersion(const QString& current, const QString& latest) {
    const QList<int> now = versionParts(current);
    const QList<int> next = versionParts(latest);
    for (qsizetype i = 0; i < next.size(); ++i) {
        const int mine = i < now.size() ? now[i] : 0;
        if (next[i] != mine)
            return next[i] > mine;
    }
    return false;
}

// The hash is written as lowercase hex from the raw bytes, so the feed's hex case does not change
// the signed text; the size is in decimal. The leading line fixes the message's format.
QByteArray UpdateChecker::signedMessage(const QString& version, qint64 size, const QByteArray& sha256) {
    return "quillmart-update-v1\nversion=" + version.toUtf8() + "\nsize=" + QByteArray::number(size) +
           "\nsha256=" + sha256.toHex() + '\n';
}

// An empty or blank setting means no key, and every signature check is then skipped. libsodium is
// initialised here, so this must run before verifiedInstaller is called.
std::optional<QByteArray> UpdateChecker::publicKey() const {
    const QString text = publicKey_.trimmed();
    if (text.isEmpty())
        return std::nullopt;
    const auto decoded = QByteArray::fromBase64Encoding(text.toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
    if (!decoded || decoded.decoded.size() != crypto_sign_PUBLICKEYBYTES)
        throw UpdateError("the update key ([update] publicKey) is not an Ed25519 public key in base64");
    if (sodium_init() < 0)
        throw UpdateError("libsodium could not be initialised");
    return decoded.decoded;
}

// The extra PEM certificates are added to the system's CAs and do not replace them; a file with no
// certificate is an error.
QSslConfiguration UpdateChecker::sslConfiguration() const {
    QSslConfiguration ssl = QSslConfiguration::defaultConfiguration();
    ssl.setPeerVerifyMode(QSslSocket::VerifyPeer);
    if (!extraCaFile_.isEmpty()) {
        QFile file(extraCaFile_);
        if (!file.open(QIODevice::ReadOnly))
            throw UpdateError("cannot read the update CA file " + extraCaFile_.toStdString());
        const QList<QSslCertificate> extra = QSslCertificate::fromData(file.readAll(), QSsl::Pem);
        if (extra.isEmpty())
            throw UpdateError("no certificate in the update CA file " + extraCaFile_.toStdString());
        ssl.addCaCertificates(extra);
    }
    return ssl;
}

// Returns false only when take refuses a chunk. Every other failure throws, and contentType is
// filled only on success.
QCoro::Task<bool> UpdateChecker::fetch(QUrl url, qint64 limit, std::function<bool(const QByteArray&)> take,
                                       std::string what, QByteArray* contentType) {
    QNetworkAccessManager manager;
    QNetworkRequest request(url);
    request.setSslConfiguration(sslConfiguration());
    // The transfer time-out aborts a reply that makes no progress for that long.
    request.setTransferTimeout(static_cast<int>(timeout_.count()));
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::UserVerifiedRedirectPolicy);
    bool redirectRefused = false;
    bool tooLarge = false;
    bool takeFailed = false;
    qint64 received = 0;
    ReplyPtr reply = own(manager.get(request));
    allowOnlyHttpsRedirects(reply.get(), redirectRefused);
    // Every byte counts towards the limit, an error page's as well; only a 200 answer's body is taken.
    const auto consume = [&, r = reply.get()] {
        if (tooLarge || takeFailed)
            return;
        // Only what is there: read() would first make room for all it is allowed.
        const QByteArray chunk = r->read(std::min(r->bytesAvailable(), limit + 1 - received));
        received += chunk.size();
        if (received > limit) {
            tooLarge = true;
            r->abort();
        } else if (r->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt() == 200 && !take(chunk)) {
            takeFailed = true;
            r->abort();
        }
    };
    QObject::connect(reply.get(), &QNetworkReply::metaDataChanged, reply.get(), [&, r = reply.get()] {
        const QVariant announced = r->header(QNetworkRequest::ContentLengthHeader);
        // An announced Content-Length above the limit aborts the reply before any of the body is
        // read.
        if (announced.isValid() && announced.toLongLong() > limit) {
            tooLarge = true;
            r->abort();
        }
    });
    QObject::connect(reply.get(), &QNetworkReply::readyRead, reply.get(), consume);
    if (!reply->isFinished())
        co_await qCoro(reply.get()).waitForFinished();
    // Reads whatever was still buffered when the reply finished, with no further readyRead to
    // trigger it.
    consume();

    // These are checked before the reply's error because each of these cases ended in abort(),
    // which sets an error of its own.
    if (redirectRefused)
        throw UpdateError("the " + what + " redirected to a non-https address");
    if (tooLarge)
        throw UpdateError::refused(Texts::tr("the %1 was not read: %2")
                                       .arg(Texts::tr(what.c_str()), inputlimits::tooLargeReason(limit))
                                       .toStdString());
    if (takeFailed)
        co_return false;
    const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    // No status means no HTTP answer came at all, as with a connection, TLS or time-out failure.
    if (!status.isValid())
        throw UpdateError(reply->errorString().toStdString());
    if (status.toInt() != 200)
        throw UpdateError("the " + what + " answered HTTP " + std::to_string(status.toInt()), status.toInt());
    // A 200 answer can still end in error, for example when the body is cut off midway.
    if (reply->error() != QNetworkReply::NoError)
        throw UpdateError(reply->errorString().toStdString());
    if (contentType)
        *contentType = reply->rawHeader("Content-Type");
    co_return true;
}

ReleaseInfo UpdateChecker::readFeed(const QByteArray& body, const QByteArray& contentType,
                                    const std::optional<QByteArray>& publicKey) {
    const std::string text = bodyText(body, contentType).toStdString();
    // The nesting depth is checked on the raw text before it is parsed.
    if (!inputlimits::jsonDepthWithin(text))
        throw UpdateError::refused(
            Texts::tr("the update feed was not read: %1").arg(inputlimits::tooDeepReason()).toStdString());
    nlohmann::json doc;
    try {
        doc = nlohmann::json::parse(text);
    } catch (const nlohmann::json::exception& e) {
        throw UpdateError("the update feed is not valid JSON: " +
                          inputlimits::excerpt(QString::fromUtf8(e.what())).toStdString());
    }
    if (!doc.is_object())
        throw UpdateError("the update feed is not a JSON object");

    ReleaseInfo release;
    release.version = QString::fromStdString(textField(doc, "version"));
    release.downloadUrl = QString::fromStdString(textField(doc, "downloadUrl"));
    release.releaseDate = QString::fromStdString(textField(doc, "releaseDate"));
    release.releaseNotes = QString::fromStdString(textField(doc, "releaseNotes"));
    // installer is filled only when a key is set; without one, the release carries no installer
    // proof.
    if (publicKey)
        release.installer = verifiedInstaller(doc, release.version, *publicKey);
    return release;
}

QCoro::Task<UpdateCheckResult> UpdateChecker::checkForUpdate() {
    if (siteUrl_.trimmed().isEmpty())
        throw UpdateError("no update site is configured ([update] siteUrl)");
    const std::optional<QByteArray> key = publicKey();
    QString base = siteUrl_.trimmed();
    // Trailing slashes are removed so that feedPath joins the base with exactly one separator.
    while (base.endsWith(QLatin1Char('/')))
        base.chop(1);
    const QUrl url(base + QLatin1String(feedPath));
    requireHttps(url, "the update site");

    QByteArray body;
    QByteArray contentType;
    co_await fetch(
        url, feedLimit_,
        [&body](const QByteArray& chunk) {
            body += chunk;
            return true;
        },
        QT_TRANSLATE_NOOP("UpdateCheck", "update feed"), &contentType);
    UpdateCheckResult result;
    result.release = readFeed(body, contentType, key);
    // A malformed version on either side throws here.
    result.newer = isNewerVersion(currentVersion_, result.release.version);
    co_return result;
}

QCoro::Task<QString> UpdateChecker::downloadInstaller(ReleaseInfo release, QString folder) {
    const QUrl url(release.downloadUrl);
    requireHttps(url, "the installer");
    const std::optional<QByteArray> key = publicKey();
    // With a key set, a release read without one (or unsigned) is never downloaded.
    if (key && !release.installer)
        throw UpdateError::refused(Texts::tr("the release is not signed with the update key").toStdString());
    // A signed size above installerLimit_ is refused before any byte is fetched.
    if (key && release.installer->size > installerLimit_)
        throw UpdateError::refused(Texts::tr("the signed installer was not downloaded: %1")
                                       .arg(inputlimits::tooLargeReason(installerLimit_))
                                       .toStdString());
    // A signed installer may not grow past its signed size by a single byte.
    const qint64 limit = key ? release.installer->size : installerLimit_;
    if (folder.isEmpty())
        folder = QDir::tempPath();
    const QString path = folder + QLatin1Char('/') + QLatin1String(installerName);

    // The earlier installer is replaced only when the new one has arrived whole (and matched its signature); an
    // unfinished or refused one is discarded with the save file.
    QSaveFile file(path);
    // QSaveFile writes to a temporary file; the target path is only replaced at commit.
    if (!file.open(QIODevice::WriteOnly))
        throw UpdateError("cannot write " + path.toStdString() + ": " + file.errorString().toStdString());
    QCryptographicHash sha256(QCryptographicHash::Sha256);
    qint64 size = 0;
    const bool taken = co_await fetch(
        url, limit,
        [&](const QByteArray& chunk) {
            sha256.addData(chunk);
            size += chunk.size();
            // A short write makes take return false, so fetch aborts and returns false and the
            // write error is reported below.
            return file.write(chunk) == chunk.size();
        },
        QT_TRANSLATE_NOOP("UpdateCheck", "installer download"));
    if (!taken) {
        const QString error = file.errorString();
        file.cancelWriting();
        throw UpdateError("cannot write " + path.toStdString() + ": " + error.toStdString());
    }
    // The size is compared as well, because a shorter file stays within the limit and would
    // otherwise pass.
    if (key && (size != release.installer->size || sha256.result() != release.installer->sha256)) {
        file.cancelWriting();
        throw UpdateError::refused(
            Texts::tr("the downloaded installer (%1 bytes, SHA-256 %2) does not match the signed release (%3 "
                      "bytes, SHA-256 %4); it was deleted")
                .arg(size)
                .arg(QString::fromLatin1(sha256.result().toHex()))
                .arg(release.installer->size)
                .arg(QString::fromLatin1(release.installer->sha256.toHex()))
                .toStdString());
    }
    // The earlier installer at path is replaced only here, after every check has passed.
    if (!file.commit())
        throw UpdateError("cannot write " + path.toStdString() + ": " + file.errorString().toStdString());
    co_return path;
}
