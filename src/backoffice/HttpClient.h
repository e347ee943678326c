#pragma once

#include "common/InputLimits.h"

#include <QByteArray>
#include <QCoroTask>
#include <QNetworkAccessManager>
#include <QSslConfiguration>
#include <QUrl>
#include <chrono>
#include <memory>

// One HTTP reply as the callers need it: any status code the server sent, the raw body and its Content-Type.
struct HttpResponse {
    int status = 0;
    QByteArray body;
    QByteArray contentType;
};

// A small HTTPS client: one QNetworkAccessManager with one TLS configuration. Certificates that fail
// verification are always rejected (nothing here ignores TLS errors). Transport failures surface as ApiError
// (Socket, Timeout, Handshake, Other) that says whether the request may have reached the server; a reply with
// any HTTP status is returned, not thrown.
//
// A reply body is read up to replyLimit() (64 MiB): a larger one, announced or arriving, is aborted while it
// downloads and fails as ApiError(Format), so no server can fill the till's memory.
//
// A post is sent at most once. Qt's HTTP layer, when a connection closes before the answer, sends the request
// again on a new connection by itself (several times, within milliseconds); for a sale that is a duplicate the
// back office cannot tell apart. The body is therefore handed over as a device that can be read only once: any
// attempt to send it a second time fails (ContentReSendError) and the caller decides, instead of Qt.
//
// A command that only reads (a catalogue page) may be sent twice without harm; its body goes to Qt whole
// (Resend::Harmless), which lets Qt's network thread send it without waiting for the program's own thread to hand
// the body over piece by piece, so a request made while that thread is busy goes out at once.
class HttpClient {
public:
    enum class Resend { Never, Harmless };

    // Trusts exactly the given authorities.
    explicit HttpClient(const QList<QSslCertificate>& trustedAuthorities);
    // Trusts the platform's usual authorities.
    HttpClient();
    ~HttpClient();

    HttpClient(const HttpClient&) = delete;
    HttpClient& operator=(const HttpClient&) = delete;

    // Posts a JSON text ("Content-Type: application/json; charset=utf-8") once. A zero limit means only the
    // client's own idle limit applies (no data received for idleLimit()).
    QCoro::Task<HttpResponse> postJson(QUrl url, QByteArray body,
                                       std::chrono::milliseconds limit = std::chrono::milliseconds::zero(),
                                       Resend resend = Resend::Never);
    QCoro::Task<HttpResponse> get(QUrl url, std::chrono::milliseconds limit = std::chrono::milliseconds::zero());

    // A connection that stays silent this long is given up; without it a hung server would hold an upload
    // tick, and with it every later tick, for ever.
    std::chrono::milliseconds idleLimit() const { return idleLimit_; }
    void setIdleLimit(std::chrono::milliseconds limit) { idleLimit_ = limit; }

    // The largest reply body read; a larger one is aborted while it downloads.
    qint64 replyLimit() const { return replyLimit_; }
    void setReplyLimit(qint64 bytes) { replyLimit_ = bytes; }

    bool usesPlatformAuthorities() const { return platformAuthorities_; }
    const QSslConfiguration& sslConfiguration() const { return ssl_; }

private:
    QCoro::Task<HttpResponse> finish(QNetworkReply* reply, std::chrono::milliseconds limit);
    QNetworkRequest request(const QUrl& url) const;

    std::unique_ptr<QNetworkAccessManager> manager_;
    QSslConfiguration ssl_;
    bool platformAuthorities_ = false;
    std::chrono::milliseconds idleLimit_ = std::chrono::seconds(120);
    qint64 replyLimit_ = inputlimits::maxReplyBytes;
};
