#include "maintenance/UpdateCheck.h"

#include <QCoroNetworkReply>
#include <QDir>
#include <QFile>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QRegularExpression>
#include <QSaveFile>
#include <QStringDecoder>
#include <nlohmann/json.hpp>

#include <memory>

namespace {

using ReplyPtr = std::unique_ptr<QNetworkReply, void (*)(QNetworkReply*)>;

ReplyPtr own(QNetworkReply* reply) {
    return ReplyPtr(reply, [](QNetworkReply* r) { r->deleteLater(); });
}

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
    QObject::connect(reply, &QNetworkReply::redirected, reply, [reply, &refused](const QUrl& target) {
        if (target.scheme() == QLatin1String("https")) {
            emit reply->redirectAllowed();
        } else {
            refused = true;
            reply->abort();
        }
    });
}

void requireHttps(const QUrl& url, const char* what) {
    if (!url.isValid() || url.scheme() != QLatin1String("https") || url.host().isEmpty())
        throw UpdateError(std::string(what) +
                          " is not an https address: " + url.toString(QUrl::RemoveUserInfo).toStdString());
}

std::string textField(const nlohmann::json& doc, const char* key) {
    const auto it = doc.find(key);
    if (it == doc.end())
        throw UpdateError(std::string("the feed has no \"") + key + "\"");
    if (!it->is_string())
        throw UpdateError(std::string("the feed's \"") + key + "\" is not text");
    return it->get<std::string>();
}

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

} // namespace

UpdateChecker::UpdateChecker(QString siteUrl, QString extraCaFile, QString currentVersion)
    : siteUrl_(std::move(siteUrl)), extraCaFile_(std::move(extraCaFile)), currentVersion_(std::move(currentVersion)) {}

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

QCoro::Task<UpdateCheckResult> UpdateChecker::checkForUpdate() {
    if (siteUrl_.trimmed().isEmpty())
        throw UpdateError("no update site is configured ([update] siteUrl)");
    QString base = siteUrl_.trimmed();
    while (base.endsWith(QLatin1Char('/')))
        base.chop(1);
    const QUrl url(base + QLatin1String(feedPath));
    requireHttps(url, "the update site");

    QNetworkAccessManager manager;
    QNetworkRequest request(url);
    request.setSslConfiguration(sslConfiguration());
    request.setTransferTimeout(static_cast<int>(timeout_.count()));
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::UserVerifiedRedirectPolicy);
    bool redirectRefused = false;
    ReplyPtr reply = own(manager.get(request));
    allowOnlyHttpsRedirects(reply.get(), redirectRefused);
    if (!reply->isFinished())
        co_await qCoro(reply.get()).waitForFinished();

    if (redirectRefused)
        throw UpdateError("the update feed redirected to a non-https address");
    const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    if (!status.isValid())
        throw UpdateError(reply->errorString().toStdString());
    if (status.toInt() != 200)
        throw UpdateError("the update feed answered HTTP " + std::to_string(status.toInt()), status.toInt());

    const QString text = bodyText(reply->readAll(), reply->rawHeader("Content-Type"));
    nlohmann::json doc;
    try {
        doc = nlohmann::json::parse(text.toStdString());
    } catch (const nlohmann::json::exception& e) {
        throw UpdateError(std::string("the update feed is not valid JSON: ") + e.what());
    }
    if (!doc.is_object())
        throw UpdateError("the update feed is not a JSON object");

    UpdateCheckResult result;
    result.release.version = QString::fromStdString(textField(doc, "version"));
    result.release.downloadUrl = QString::fromStdString(textField(doc, "downloadUrl"));
    result.release.releaseDate = QString::fromStdString(textField(doc, "releaseDate"));
    result.release.releaseNotes = QString::fromStdString(textField(doc, "releaseNotes"));
    result.newer = isNewerVersion(currentVersion_, result.release.version);
    co_return result;
}

QCoro::Task<QString> UpdateChecker::downloadInstaller(QUrl url, QString folder) {
    requireHttps(url, "the installer");
    if (folder.isEmpty())
        folder = QDir::tempPath();
    const QString path = folder + QLatin1Char('/') + QLatin1String(installerName);

    // The earlier installer is replaced only when the new one has arrived whole.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        throw UpdateError("cannot write " + path.toStdString() + ": " + file.errorString().toStdString());

    QNetworkAccessManager manager;
    QNetworkRequest request(url);
    request.setSslConfiguration(sslConfiguration());
    request.setTransferTimeout(static_cast<int>(timeout_.count()));
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::UserVerifiedRedirectPolicy);
    bool redirectRefused = false;
    bool writeFailed = false;
    ReplyPtr reply = own(manager.get(request));
    allowOnlyHttpsRedirects(reply.get(), redirectRefused);
    QObject::connect(reply.get(), &QNetworkReply::readyRead, reply.get(), [&file, &writeFailed, r = reply.get()] {
        if (r->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt() != 200)
            return; // an error page is not an installer
        const QByteArray chunk = r->readAll();
        if (!writeFailed && file.write(chunk) != chunk.size()) {
            writeFailed = true;
            r->abort();
        }
    });
    if (!reply->isFinished())
        co_await qCoro(reply.get()).waitForFinished();

    if (redirectRefused) {
        file.cancelWriting();
        throw UpdateError("the installer download redirected to a non-https address");
    }
    if (writeFailed) {
        const QString error = file.errorString();
        file.cancelWriting();
        throw UpdateError("cannot write " + path.toStdString() + ": " + error.toStdString());
    }
    const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    if (!status.isValid()) {
        file.cancelWriting();
        throw UpdateError(reply->errorString().toStdString());
    }
    if (status.toInt() != 200) {
        file.cancelWriting();
        throw UpdateError("HTTP " + std::to_string(status.toInt()), status.toInt());
    }
    if (reply->error() != QNetworkReply::NoError) {
        file.cancelWriting();
        throw UpdateError(reply->errorString().toStdString());
    }
    const QByteArray rest = reply->readAll();
    if (file.write(rest) != rest.size() || !file.commit())
        throw UpdateError("cannot write " + path.toStdString() + ": " + file.errorString().toStdString());
    co_return path;
}
