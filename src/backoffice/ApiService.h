#pragma once

#include "backoffice/HttpClient.h"

#include <QCoroTask>
#include <QString>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>

// The paths of the back-office services; the host comes from the till's configuration.
namespace endpoints {
inline constexpr const char* posApiPath = "/api/v2/posapi";
inline constexpr const char* configApiPath = "/api/v2/basicconfigapi/";
inline constexpr const char* authPath = "/VuzaRovuzaRizaridAdu/Services/restfulservices";

// host + path, or the empty text when no host is configured (the request then fails with a clear error).
QString join(const QString& host, const char* path);
inline QString posApi(const QString& host) {
    return join(host, posApiPath);
}
inline QString configApi(const QString& host) {
    return join(host, configApiPath);
}
inline QString auth(const QString& host) {
    return join(host, authPath);
}

// Checks an address before anything is sent: it must be a valid https:// address with a host.
// Throws ApiError(Config) otherwise.
QUrl checkedUrl(const QString& address);
} // namespace endpoints

// The base of every command caller: posts a JSON command to base address + "/" and returns the decoded reply.
class ApiService {
public:
    ApiService(QString baseAddress, std::shared_ptr<HttpClient> client);
    virtual ~ApiService() = default;

    // Only 200 and 201 count as answered; anything else fails with "Failed to post data" (the status and the
    // server's message are added for the log). The body is decoded in the reply's charset (UTF-8 when none or an
    // unknown one is named, Latin-1 when those bytes are not valid UTF-8) and parsed as JSON (object, list or
    // scalar). A body over the client's reply limit or nested deeper than inputlimits::maxJsonDepth is refused.
    // Failures are ApiError.
    QCoro::Task<nlohmann::ordered_json> post(nlohmann::ordered_json body);
    // post() of a body already written out (bodyText).
    QCoro::Task<nlohmann::ordered_json> postText(QByteArray body);
    // The text a command is posted as.
    static QByteArray bodyText(const nlohmann::ordered_json& body);

    const QString& baseAddress() const { return baseAddress_; }
    QString postAddress() const { return baseAddress_ + QLatin1Char('/'); }

    // Reads a reply body in the character set its Content-Type names. Throws ApiError(Format) when it is not JSON or
    // nests deeper than inputlimits::maxJsonDepth (checked before it is parsed).
    static nlohmann::ordered_json decodeReply(const QByteArray& body, const QByteArray& contentType);

    // Why the last command call of this caller returned nothing ("" when it was answered).
    const QString& lastFailure() const { return lastFailure_; }

protected:
    // For the commands that only read: a request Qt sends again after a dropped connection does no harm there
    // (HttpClient::Resend::Harmless), and it goes out without waiting for this thread.
    void onlyReads() { resend_ = HttpClient::Resend::Harmless; }

    // post(), with any failure written to the console logger and the diagnostic log and turned into "no reply".
    QCoro::Task<std::optional<nlohmann::ordered_json>> postOrNothing(nlohmann::ordered_json body);

    QString lastFailure_;
    QString baseAddress_;
    std::shared_ptr<HttpClient> client_;
    HttpClient::Resend resend_ = HttpClient::Resend::Never;
};

// Writes a reply for a log line or a message without the account's API key in it.
QString replyText(const nlohmann::ordered_json& reply);
// replyText shortened for a log line or a message (inputlimits::excerpt): a reply is never written out whole there.
QString replyExcerpt(const nlohmann::ordered_json& reply);

class AuthenticationAPI : public ApiService {
public:
    using ApiService::ApiService;
    // Never fails: a failed post gives {"status":"error","message":<error>,"error_type":<kind>}.
    QCoro::Task<nlohmann::ordered_json> authentication(nlohmann::ordered_json body);
};

class ProductsAPI : public ApiService {
public:
    ProductsAPI(QString baseAddress, std::shared_ptr<HttpClient> client)
        : ApiService(std::move(baseAddress), std::move(client)) {
        onlyReads();
    }
    QCoro::Task<std::optional<nlohmann::ordered_json>> fetchallProducts(nlohmann::ordered_json body);
};

class CustomersAPI : public ApiService {
public:
    CustomersAPI(QString baseAddress, std::shared_ptr<HttpClient> client)
        : ApiService(std::move(baseAddress), std::move(client)) {
        onlyReads();
    }
    QCoro::Task<std::optional<nlohmann::ordered_json>> fetchallCustomers(nlohmann::ordered_json body);
};

class LocationsAPI : public ApiService {
public:
    LocationsAPI(QString baseAddress, std::shared_ptr<HttpClient> client)
        : ApiService(std::move(baseAddress), std::move(client)) {
        onlyReads();
    }
    QCoro::Task<std::optional<nlohmann::ordered_json>> fetchallLocations(nlohmann::ordered_json body);
};

class InvoiceAPI : public ApiService {
public:
    using ApiService::ApiService;
    QCoro::Task<std::optional<nlohmann::ordered_json>> postInvoice(nlohmann::ordered_json body);
};

class OpenCloseLogAPI : public ApiService {
public:
    using ApiService::ApiService;
    // Also writes the diagnostic line "Openclose api call : " + the reply when one came.
    QCoro::Task<std::optional<nlohmann::ordered_json>> postInvoice(nlohmann::ordered_json body);
};
