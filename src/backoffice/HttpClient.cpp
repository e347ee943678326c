#include "backoffice/HttpClient.h"

#include "backoffice/ApiError.h"

#include <QCoroNetworkReply>
#include <QNetworkReply>
#include <QPointer>
#include <QTimer>

namespace {

ApiError::Kind kindOf(QNetworkReply::NetworkError error) {
    switch (error) {
    case QNetworkReply::ConnectionRefusedError:
    case QNetworkReply::RemoteHostClosedError:
    case QNetworkReply::HostNotFoundError:
    case QNetworkReply::TimeoutError:
    case QNetworkReply::TemporaryNetworkFailureError:
    case QNetworkReply::NetworkSessionFailedError:
    case QNetworkReply::UnknownNetworkError:
    case QNetworkReply::ProxyConnectionRefusedError:
    case QNetworkReply::ProxyConnectionClosedError:
    case QNetworkReply::ProxyNotFoundError:
    case QNetworkReply::ProxyTimeoutError:
        return ApiError::Kind::Socket;
    case QNetworkReply::SslHandshakeFailedError:
        return ApiError::Kind::Handshake;
    case QNetworkReply::OperationCanceledError:
        return ApiError::Kind::Timeout;
    default:
        return ApiError::Kind::Other;
    }
}

QString durationText(std::chrono::milliseconds limit) {
    return QStringLiteral("0:00:%1.%2")
        .arg(limit.count() / 1000, 2, 10, QLatin1Char('0'))
        .arg(limit.count() % 1000, 3, 10, QLatin1Char('0'));
}

} // namespace

HttpClient::HttpClient(const QList<QSslCertificate>& trustedAuthorities)
    : manager_(std::make_unique<QNetworkAccessManager>()), ssl_(QSslConfiguration::defaultConfiguration()) {
    // Only these authorities: the platform store is not consulted at all.
    ssl_.setCaCertificates(trustedAuthorities);
    ssl_.setPeerVerifyMode(QSslSocket::VerifyPeer);
}

HttpClient::HttpClient()
    : manager_(std::make_unique<QNetworkAccessManager>()), ssl_(QSslConfiguration::defaultConfiguration()),
      platformAuthorities_(true) {
    ssl_.setPeerVerifyMode(QSslSocket::VerifyPeer);
}

HttpClient::~HttpClient() = default;

QNetworkRequest HttpClient::request(const QUrl& url) const {
    QNetworkRequest request(url);
    request.setSslConfiguration(ssl_);
    request.setTransferTimeout(static_cast<int>(idleLimit_.count()));
    // Plain HTTP/1.1 keeps the exchange predictable for simple back-office servers.
    request.setAttribute(QNetworkRequest::Http2AllowedAttribute, false);
    return request;
}

QCoro::Task<HttpResponse> HttpClient::postJson(QUrl url, QByteArray body, std::chrono::milliseconds limit) {
    QNetworkRequest req = request(url);
    req.setHeader(QNetworkRequest::ContentTypeHeader, QByteArrayLiteral("application/json; charset=utf-8"));
    co_return co_await finish(manager_->post(req, body), limit);
}

QCoro::Task<HttpResponse> HttpClient::get(QUrl url, std::chrono::milliseconds limit) {
    co_return co_await finish(manager_->get(request(url)), limit);
}

QCoro::Task<HttpResponse> HttpClient::finish(QNetworkReply* rawReply, std::chrono::milliseconds limit) {
    std::unique_ptr<QNetworkReply, void (*)(QNetworkReply*)> reply(rawReply,
                                                                   [](QNetworkReply* r) { r->deleteLater(); });
    bool ownLimitElapsed = false;
    QTimer limitTimer;
    if (limit > std::chrono::milliseconds::zero()) {
        limitTimer.setSingleShot(true);
        QObject::connect(&limitTimer, &QTimer::timeout, reply.get(), [&ownLimitElapsed, r = reply.get()] {
            ownLimitElapsed = true;
            r->abort();
        });
        limitTimer.start(limit);
    }
    if (!reply->isFinished())
        co_await qCoro(reply.get()).waitForFinished();
    limitTimer.stop();

    const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    if (status.isValid() && !ownLimitElapsed) {
        HttpResponse response;
        response.status = status.toInt();
        response.body = reply->readAll();
        response.contentType = reply->rawHeader("Content-Type");
        co_return response;
    }
    if (ownLimitElapsed)
        throw ApiError(ApiError::Kind::Timeout,
                       QStringLiteral("TimeoutException after %1: no reply from %2")
                           .arg(durationText(limit), reply->url().toString(QUrl::RemoveUserInfo | QUrl::RemoveQuery)));
    const ApiError::Kind kind = kindOf(reply->error());
    if (kind == ApiError::Kind::Timeout)
        throw ApiError(kind,
                       QStringLiteral("TimeoutException after %1: no data received").arg(durationText(idleLimit_)));
    throw ApiError(kind, reply->errorString());
}
