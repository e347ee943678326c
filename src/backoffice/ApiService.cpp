/*
 * Posts JSON commands to the back office over https and turns each reply into JSON or an ApiError.
 * A command goes through bodyText to postText, which checks the address, sends it through the
 * shared HttpClient, accepts only status 200 or 201 and decodes the body with decodeReply.
 * postOrNothing and authentication wrap that path for callers that must not see an exception,
 * recording the failure text instead. endpoints builds and checks the addresses. replyText masks a
 * top-level API key before a reply is logged.
 */
#include "backoffice/ApiService.h"

#include "backoffice/ApiError.h"
#include "common/InputLimits.h"
#include "common/Log.h"

#include <QStringDecoder>

using nlohmann::ordered_json;

namespace endpoints {

QString join(const QString& host, const char* path) {
    QString base = host.trimmed();
    if (base.isEmpty())
        return {};
    while (base.endsWith(QLatin1Char('/')))
        base.chop(1);
    return base + QLatin1String(path);
}

QUrl checkedUrl(const QString& address) {
    if (address.isEmpty())
        throw ApiError(ApiError::Kind::Config, QStringLiteral("No back-office address is configured"));
    const QUrl url(address, QUrl::StrictMode);
    if (!url.isValid() || url.host().isEmpty())
        throw ApiError(ApiError::Kind::Config, QStringLiteral("Invalid back-office address: ") + address);
    // The API key travels in every command, so it never goes out unencrypted.
    if (url.scheme() != QLatin1String("https"))
        throw ApiError(ApiError::Kind::Config, QStringLiteral("The back-office address must use https: ") + address);
    return url;
}

} // namespace endpoints

namespace {

// ": " + the message a refusing server put in its body, when it sent one (JSON "message", else short plain text).
QString serverMessage(const QByteArray& body) {
    // A body nested too deeply yields no message, rather than being parsed.
    if (!inputlimits::jsonDepthWithin(std::string_view(body.constData(), size_t(body.size()))))
        return {};
    // With exceptions off, bad JSON comes back as a discarded value, so plain text falls through
    // to the text branch. An object without a string "message" adds nothing.
    const ordered_json reply = ordered_json::parse(body.begin(), body.end(), nullptr, false);
    if (!reply.is_discarded() && reply.is_object()) {
        const auto message = reply.find("message");
        if (message != reply.end() && message->is_string())
            return QStringLiteral(": ") + inputlimits::excerpt(QString::fromStdString(message->get<std::string>()));
        return {};
    }
    const QString text = QString::fromUtf8(body).simplified();
    // Text longer than 200 characters, or markup such as an HTML error page starting with '<', is
    // left out. A body of "Forbidden" adds ": Forbidden".
    if (text.isEmpty() || text.size() > 200 || text.startsWith(QLatin1Char('<')))
        return {};
    return QStringLiteral(": ") + text;
}

} // namespace

ApiService::ApiService(QString baseAddress, std::shared_ptr<HttpClient> client)
    : baseAddress_(std::move(baseAddress)), client_(std::move(client)) {}

namespace {

// Parses a reply already in UTF-8. Nesting beyond the limit is refused before the parser (or anything that walks
// or writes the parsed value) sees it.
ordered_json parseReply(const QByteArray& utf8) {
    if (!inputlimits::jsonDepthWithin(std::string_view(utf8.constData(), size_t(utf8.size()))))
        throw ApiError(ApiError::Kind::Format,
                       QStringLiteral("FormatException: the reply was not read: ") + inputlimits::tooDeepReason());
    try {
        // This throwing parse is used so the error carries the parser's own reason, shortened by
        // excerpt.
        return ordered_json::parse(utf8.begin(), utf8.end());
    } catch (const ordered_json::exception& e) {
        throw ApiError(ApiError::Kind::Format, QStringLiteral("FormatException: the reply is not JSON (%1)")
                                                   .arg(inputlimits::excerpt(QString::fromUtf8(e.what()))));
    }
}

} // namespace

ordered_json ApiService::decodeReply(const QByteArray& body, const QByteArray& contentType) {
    QByteArray charset;
    // For "application/json; charset=\"ISO-8859-1\"" this yields ISO-8859-1 with the quotes
    // stripped. The prefix test ignores case, and a later charset= part overrides an earlier one.
    for (const QByteArray& part : contentType.split(';')) {
        const QByteArray item = part.trimmed();
        if (item.toLower().startsWith("charset=")) {
            charset = item.mid(8).trimmed();
            if (charset.size() >= 2 && charset.startsWith('"') && charset.endsWith('"'))
                charset = charset.mid(1, charset.size() - 2);
        }
    }
    if (charset.isEmpty() || charset.compare("utf-8", Qt::CaseInsensitive) == 0) {
        // Most replies are plain UTF-8: parsed as they are, without a round trip through QString. The parser accepts
        // only well-formed UTF-8, so whatever it takes reads the same as below; anything else goes the long way.
        if (!inputlimits::jsonDepthWithin(std::string_view(body.constData(), size_t(body.size()))))
            return parseReply(body); // refused with its reason
        ordered_json direct = ordered_json::parse(body.begin(), body.end(), nullptr, false);
        if (!direct.is_discarded())
            return direct;
    }
    QString text;
    // A charset name the decoder does not know is invalid, so its bytes take the UTF-8, then
    // Latin-1, path below.
    QStringDecoder named(charset.isEmpty() ? QByteArray() : charset);
    if (!charset.isEmpty() && named.isValid()) {
        text = named.decode(body);
    } else {
        // JSON is UTF-8 unless the server names another charset; bytes that are not valid UTF-8 are read as
        // Latin-1, the way older servers send them.
        QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
        text = utf8.decode(body);
        if (utf8.hasError())
            text = QString::fromLatin1(body);
    }
    // The decoded text is written back as UTF-8, so parseReply sees UTF-8 whatever the original
    // charset was.
    return parseReply(text.toUtf8());
}

QByteArray ApiService::bodyText(const ordered_json& body) {
    // Compact output with no indentation. ensure_ascii is off, so non-ASCII stays UTF-8. Invalid
    // UTF-8 in strings is replaced instead of throwing.
    return QByteArray::fromStdString(body.dump(-1, ' ', false, ordered_json::error_handler_t::replace));
}

QCoro::Task<ordered_json> ApiService::post(ordered_json body) {
    co_return co_await postText(bodyText(body));
}

QCoro::Task<ordered_json> ApiService::postText(QByteArray body) {
    // An empty base address is passed as "" so the error reads "No back-office address is
    // configured". postAddress() would give "/", which would be reported as an invalid address.
    const QUrl url = endpoints::checkedUrl(baseAddress_.isEmpty() ? QString() : postAddress());
    const HttpResponse response =
        co_await client_->postJson(url, std::move(body), std::chrono::milliseconds::zero(), resend_);
    // A 404 with body {"message":"no such till"} becomes "Failed to post data (HTTP 404: no such
    // till)".
    if (response.status != 200 && response.status != 201)
        throw ApiError(
            ApiError::Kind::Http,
            QStringLiteral("Failed to post data (HTTP %1%2)").arg(response.status).arg(serverMessage(response.body)));
    co_return decodeReply(response.body, response.contentType);
}

QCoro::Task<std::optional<ordered_json>> ApiService::postOrNothing(ordered_json body) {
    // Cleared first, so a successful call leaves lastFailure empty.
    lastFailure_.clear();
    try {
        // Success returns from inside the try; only a caught std::exception reaches the logging
        // below. Other exceptions propagate.
        co_return co_await post(std::move(body));
    } catch (const std::exception& e) {
        lastFailure_ = QString::fromUtf8(e.what());
    }
    // The console line for developers, the cause in the diagnostic log for whoever looks after the till.
    cl(QStringLiteral("[NetworkCheckerService] Error checking Internet: ") + lastFailure_);
    diagnostic(
        QStringLiteral("Back-office request to %1 failed: %2").arg(postAddress(), inputlimits::excerpt(lastFailure_)));
    co_return std::nullopt;
}

QString replyText(const ordered_json& reply) {
    if (reply.is_object() && reply.contains("api")) {
        // Only a top-level "api" member is masked, and only in a copy; the caller's reply is
        // unchanged.
        ordered_json copy = reply;
        copy["api"] = "***";
        return QString::fromStdString(copy.dump(-1, ' ', false, ordered_json::error_handler_t::replace));
    }
    return QString::fromStdString(reply.dump(-1, ' ', false, ordered_json::error_handler_t::replace));
}

QString replyExcerpt(const ordered_json& reply) {
    return inputlimits::excerpt(replyText(reply));
}

QCoro::Task<ordered_json> AuthenticationAPI::authentication(ordered_json body) {
    QString message;
    QString kind;
    try {
        co_return co_await post(std::move(body));
    } catch (const ApiError& e) {
        message = e.text();
        kind = e.kindName();
    } catch (const std::exception& e) {
        message = QString::fromUtf8(e.what());
        kind = QStringLiteral("Exception");
    }
    cl(QStringLiteral("[NetworkCheckerService] Error checking Internet: ") + message);
    diagnostic(QStringLiteral("API call log ") + inputlimits::excerpt(message));
    // With no address configured, for example, this gives message "No back-office address is
    // configured" and error_type "ConfigurationException".
    co_return ordered_json{{"status", "error"}, {"message", message.toStdString()}, {"error_type", kind.toStdString()}};
}

QCoro::Task<std::optional<ordered_json>> ProductsAPI::fetchallProducts(ordered_json body) {
    co_return co_await postOrNothing(std::move(body));
}

QCoro::Task<std::optional<ordered_json>> CustomersAPI::fetchallCustomers(ordered_json body) {
    co_return co_await postOrNothing(std::move(body));
}

QCoro::Task<std::optional<ordered_json>> LocationsAPI::fetchallLocations(ordered_json body) {
    co_return co_await postOrNothing(std::move(body));
}

QCoro::Task<std::optional<ordered_json>> InvoiceAPI::postInvoice(ordered_json body) {
    co_return co_await postOrNothing(std::move(body));
}

QCoro::Task<std::optional<ordered_json>> OpenCloseLogAPI::postInvoice(ordered_json body) {
    auto reply = co_await postOrNothing(std::move(body));
    // The reply is logged through replyExcerpt, so a top-level API key in it is masked and the
    // text is shortened.
    if (reply)
        diagnostic(QStringLiteral("Openclose api call : ") + replyExcerpt(*reply));
    co_return reply;
}
