/*
 * Performs HTTPS posts and gets over one QNetworkAccessManager with a fixed TLS configuration,
 * awaiting each reply in a coroutine. postJson() and get() build the request through request(),
 * which sets TLS, the idle transfer timeout and HTTP/1.1 only, and then hand the reply to
 * finish(). finish() enforces the optional overall limit and the reply size limit by aborting the
 * reply. It returns any HTTP status as a response and turns every other outcome into ApiError. A
 * post that must not be repeated is uploaded from OnceOnlyBody, so Qt cannot replay it. The error
 * also judges whether the server may have received the request.
 */
#include "backoffice/HttpClient.h"

#include "backoffice/ApiError.h"

#include <algorithm>
#include <cstring>

#include <QCoroNetworkReply>
#include <QIODevice>
#include <QNetworkReply>
#include <QPointer>
#include <QTimer>

namespace {

// A request body that can be read once. Before the first byte is read it may be rewound (Qt does so when it
// prepares the request); once reading has begun, rewinding fails, so Qt cannot send the same body again on its
// own after a dropped connection: it reports ContentReSendError instead.
class OnceOnlyBody : public QIODevice {
public:
    // Opened read-only at once, so Qt can read the device without opening it itself.
    explicit OnceOnlyBody(QByteArray data) : data_(std::move(data)) { open(QIODevice::ReadOnly); }
    // Sequential tells Qt it cannot seek, so the only way back to the start is reset().
    bool isSequential() const override { return true; }
    qint64 size() const override { return data_.size(); }
    // Adds the bytes QIODevice has already buffered to the bytes readData() has not yet handed
    // out.
    qint64 bytesAvailable() const override { return data_.size() - offset_ + QIODevice::bytesAvailable(); }
    bool atEnd() const override { return offset_ >= data_.size() && QIODevice::bytesAvailable() == 0; }
    // Rewinding succeeds only while nothing has been read, so a second send after partial reading
    // fails with ContentReSendError.
    bool reset() override { return offset_ == 0; }

protected:
    // With a 10-byte body and offset 10, n is 0 and -1 signals the end. When max is 0 with data
    // left, 0 is returned instead.
    qint64 readData(char* out, qint64 max) override {
        const qint64 n = std::min<qint64>(max, data_.size() - offset_);
        if (n <= 0)
            return offset_ >= data_.size() ? -1 : 0;
        std::memcpy(out, data_.constData() + offset_, static_cast<size_t>(n));
        offset_ += n;
        return n;
    }
    qint64 writeData(const char*, qint64) override { return -1; }

private:
    QByteArray data_;
    qint64 offset_ = 0;
};

// OperationCanceledError maps to Timeout because finish() only reaches this after excluding its
// own aborts (overall limit, size), leaving the transfer timeout set in request().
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
    case QNetworkReply::ContentReSendError:
        // The connection closed after the request went out and Qt wanted to send it again.
        return ApiError::Kind::Socket;
    case QNetworkReply::OperationCanceledError:
        return ApiError::Kind::Timeout;
    default:
        return ApiError::Kind::Other;
    }
}

// Errors that happen before a request can have been written: the server has not seen it.
bool failsBeforeSending(QNetworkReply::NetworkError error) {
    switch (error) {
    case QNetworkReply::ConnectionRefusedError:
    case QNetworkReply::HostNotFoundError:
    case QNetworkReply::SslHandshakeFailedError:
    case QNetworkReply::ProxyConnectionRefusedError:
    case QNetworkReply::ProxyNotFoundError:
    case QNetworkReply::ProtocolUnknownError:
    case QNetworkReply::ProtocolInvalidOperationError:
        return true;
    default:
        return false;
    }
}

// Pads seconds to two and milliseconds to three digits: 5000 ms gives "0:00:05.000", 90500 ms
// gives "0:00:90.500".
QString durationText(std::chrono::milliseconds limit) {
    return QStringLiteral("0:00:%1.%2")
        .arg(limit.count() / 1000, 2, 10, QLatin1Char('0'))
        .arg(limit.count() % 1000, 3, 10, QLatin1Char('0'));
}

// The URL is shown without user info or query.
ApiError tooLargeError(const QUrl& url, qint64 limit) {
    return ApiError(ApiError::Kind::Format, QStringLiteral("FormatException: the reply of %1 was not read: %2")
                                                .arg(url.toString(QUrl::RemoveUserInfo | QUrl::RemoveQuery),
                                                     inputlimits::tooLargeReason(limit)));
}

} // namespace

// Replacing the CA list means verification uses only the given authorities.
HttpClient::HttpClient(const QList<QSslCertificate>& trustedAuthorities)
    : manager_(std::make_unique<QNetworkAccessManager>()), ssl_(QSslConfiguration::defaultConfiguration()) {
    // Only these authorities: the platform store is not consulted at all.
    ssl_.setCaCertificates(trustedAuthorities);
    ssl_.setPeerVerifyMode(QSslSocket::VerifyPeer);
}

// Keeps the default configuration's CA list and only forces peer verification.
HttpClient::HttpClient()
    : manager_(std::make_unique<QNetworkAccessManager>()), ssl_(QSslConfiguration::defaultConfiguration()),
      platformAuthorities_(true) {
    ssl_.setPeerVerifyMode(QSslSocket::VerifyPeer);
}

HttpClient::~HttpClient() = default;

// The idle limit is copied into each request as it is built, so setIdleLimit() affects only later
// requests.
QNetworkRequest HttpClient::request(const QUrl& url) const {
    QNetworkRequest request(url);
    request.setSslConfiguration(ssl_);
    request.setTransferTimeout(static_cast<int>(idleLimit_.count()));
    // Plain HTTP/1.1 keeps the exchange predictable for simple back-office servers.
    request.setAttribute(QNetworkRequest::Http2AllowedAttribute, false);
    return request;
}

// Content-Length is set explicitly because Qt needs it to upload from a sequential device of
// unknown remaining size.
QCoro::Task<HttpResponse> HttpClient::postJson(QUrl url, QByteArray body, std::chrono::milliseconds limit,
                                               Resend resend) {
    QNetworkRequest req = request(url);
    req.setHeader(QNetworkRequest::ContentTypeHeader, QByteArrayLiteral("application/json; charset=utf-8"));
    req.setHeader(QNetworkRequest::ContentLengthHeader, body.size());
    // A whole QByteArray is kept by Qt and may be resent after a dropped connection, which this
    // path accepts.
    if (resend == Resend::Harmless)
        co_return co_await finish(manager_->post(req, body), limit);
    // Upload straight from the once-only body (no copy Qt could replay).
    req.setAttribute(QNetworkRequest::DoNotBufferUploadDataAttribute, true);
    auto* device = new OnceOnlyBody(std::move(body));
    QNetworkReply* reply = manager_->post(req, device);
    // Parenting to the reply frees the device together with the reply, which finish() deletes
    // later.
    device->setParent(reply);
    co_return co_await finish(reply, limit);
}

QCoro::Task<HttpResponse> HttpClient::get(QUrl url, std::chrono::milliseconds limit) {
    co_return co_await finish(manager_->get(request(url)), limit);
}

// The lambdas capture locals of this coroutine frame by reference; they are connected to the reply
// or the timer, and both are stopped or finished before the frame ends.
QCoro::Task<HttpResponse> HttpClient::finish(QNetworkReply* rawReply, std::chrono::milliseconds limit) {
    std::unique_ptr<QNetworkReply, void (*)(QNetworkReply*)> reply(rawReply,
                                                                   [](QNetworkReply* r) { r->deleteLater(); });
    // Whether any of the request has gone out: after that, a failure may follow a request the server received.
    bool wroteRequest = false;
    // Any uploaded byte counts as the request having gone out.
    QObject::connect(reply.get(), &QNetworkReply::uploadProgress, reply.get(),
                     [&wroteRequest](qint64 sent, qint64) { wroteRequest = wroteRequest || sent > 0; });
    bool ownLimitElapsed = false;
    QTimer limitTimer;
    // A zero or negative limit starts no timer, leaving only the transfer timeout.
    if (limit > std::chrono::milliseconds::zero()) {
        limitTimer.setSingleShot(true);
        QObject::connect(&limitTimer, &QTimer::timeout, reply.get(), [&ownLimitElapsed, r = reply.get()] {
            ownLimitElapsed = true;
            r->abort();
        });
        limitTimer.start(limit);
    }
    // The body is taken as it arrives, so that one over the limit is stopped there and never held whole.
    QByteArray body;
    bool tooLarge = false;
    // Copied so that the checks below use the limit in force when the request started.
    const qint64 replyLimit = replyLimit_;
    QObject::connect(reply.get(), &QNetworkReply::metaDataChanged, reply.get(),
                     [&tooLarge, replyLimit, r = reply.get()] {
                         const QVariant announced = r->header(QNetworkRequest::ContentLengthHeader);
                         // An announced length over the limit aborts before any body arrives.
                         if (announced.isValid() && announced.toLongLong() > replyLimit) {
                             tooLarge = true;
                             r->abort();
                         }
                     });
    QObject::connect(reply.get(), &QNetworkReply::readyRead, reply.get(),
                     [&body, &tooLarge, replyLimit, r = reply.get()] {
                         if (tooLarge)
                             return;
                         // Reading at most limit+1 bytes in total detects excess with one extra
                         // byte. At a 100-byte limit with 100 held, one more byte makes 101, so
                         // the body is dropped and the reply aborted.
                         body += r->read(std::min(r->bytesAvailable(), replyLimit + 1 - body.size()));
                         if (body.size() > replyLimit) {
                             tooLarge = true;
                             body.clear();
                             r->abort();
                         }
                     });
    // A reply that failed at once may already be finished, and waiting on it then would never
    // resume.
    if (!reply->isFinished())
        co_await qCoro(reply.get()).waitForFinished();
    limitTimer.stop();

    // Checked before the status because the abort for size can leave a status attribute set.
    if (tooLarge)
        throw tooLargeError(reply->url(), replyLimit);
    const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    // A status counts as a reply unless the overall limit aborted it. The remaining buffered bytes
    // are read with the same cap, and data still unread means the body exceeded the limit.
    if (status.isValid() && !ownLimitElapsed) {
        HttpResponse response;
        response.status = status.toInt();
        body += reply->read(std::min(reply->bytesAvailable(), replyLimit + 1 - body.size()));
        if (body.size() > replyLimit || !reply->atEnd())
            throw tooLargeError(reply->url(), replyLimit);
        response.body = std::move(body);
        response.contentType = reply->rawHeader("Content-Type");
        co_return response;
    }
    const QNetworkReply::NetworkError error = reply->error();
    const bool sendingBegan =
        wroteRequest || error == QNetworkReply::ContentReSendError || error == QNetworkReply::RemoteHostClosedError;
    // A pre-send error is NotSent unless the overall limit fired first. Otherwise any sign of
    // sending is MaybeSent. A post that uploaded no byte is NotSent, while a get, which uploads no
    // body to prove anything, stays MaybeSent.
    const ApiError::Delivery delivery = !ownLimitElapsed && failsBeforeSending(error) ? ApiError::Delivery::NotSent
                                        : sendingBegan                                ? ApiError::Delivery::MaybeSent
                                        : reply->operation() == QNetworkAccessManager::PostOperation
                                            ? ApiError::Delivery::NotSent
                                            : ApiError::Delivery::MaybeSent;
    if (ownLimitElapsed)
        throw ApiError(ApiError::Kind::Timeout,
                       QStringLiteral("TimeoutException after %1: no reply from %2")
                           .arg(durationText(limit), reply->url().toString(QUrl::RemoveUserInfo | QUrl::RemoveQuery)),
                       delivery);
    const ApiError::Kind kind = kindOf(error);
    // This timeout comes from the idle transfer timeout, so the message names idleLimit_ rather
    // than the overall limit.
    if (kind == ApiError::Kind::Timeout)
        throw ApiError(kind,
                       QStringLiteral("TimeoutException after %1: no data received").arg(durationText(idleLimit_)),
                       delivery);
    // Qt's text for a refused resend is replaced by one saying the connection closed before an
    // answer.
    if (error == QNetworkReply::ContentReSendError)
        throw ApiError(
            kind,
            QStringLiteral("the connection closed before the back office answered (%1)").arg(reply->errorString()),
            delivery);
    throw ApiError(kind, reply->errorString(), delivery);
}
