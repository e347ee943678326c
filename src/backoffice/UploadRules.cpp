/*
 * Turns upload replies and failures into a Verdict. judgeDocumentReply and
 * judgeDocumentPostFailure serve invoices and till logs, judgeCustomerReply and
 * judgeCustomerFailure serve customers, and they share hasDataObject, isAccepted and failureText.
 * Each function reads only its arguments, so a post's outcome can be checked without a network or
 * a database. logTimeOf reads a till log's own time from its document.
 */
#include "backoffice/UploadRules.h"

#include "backoffice/ApiError.h"
#include "backoffice/ApiService.h"

using nlohmann::ordered_json;

namespace uploadrules {

namespace {

// Strings come out unquoted. Any other value is dumped compactly, with invalid UTF-8 replaced
// rather than thrown on, so a message given as a number or an object still yields text.
QString textOf(const ordered_json& value) {
    return value.is_string()
               ? QString::fromStdString(value.get<std::string>())
               : QString::fromStdString(value.dump(-1, ' ', false, ordered_json::error_handler_t::replace));
}

} // namespace

bool hasDataObject(const ordered_json& reply) {
    return reply.is_object() && reply.contains("data") && reply["data"].is_object();
}

bool isAccepted(const ordered_json& reply) {
    if (!hasDataObject(reply))
        return false;
    const ordered_json& data = reply["data"];
    const auto status = data.find("status");
    if (status == data.end() || !status->is_string())
        return false;
    if (textOf(*status).compare(QLatin1String("success"), Qt::CaseInsensitive) != 0)
        return false;
    // Any instatus member, whatever its value, vetoes acceptance even when status reads success.
    return !data.contains("\"instatus") && !data.contains("instatus");
}

Verdict judgeDocumentReply(const ordered_json& reply) {
    // A top-level array, string or number decides nothing, so the row waits for the next tick
    // instead of being marked failed.
    if (!reply.is_object())
        return {
            Outcome::Waiting, QStringLiteral("Unexpected response type: ") + QString::fromUtf8(reply.type_name()), {}};
    if (!hasDataObject(reply))
        return {Outcome::Failed, QStringLiteral("Other Error: reply without a data object: ") + replyText(reply), {}};
    if (isAccepted(reply))
        return {Outcome::Sent, {}, {}};
    return {Outcome::Failed, replyText(reply), {}};
}

Verdict judgeDocumentPostFailure(const std::exception& error) {
    return {Outcome::Waiting, QString::fromUtf8(error.what()), {}};
}

Verdict judgeCustomerReply(int status, const ordered_json& reply) {
    // Both conditions must hold: a 404 whose data.status says success still fails, and a 200
    // without a data object falls through to the message.
    if (status >= 200 && status <= 299 && hasDataObject(reply)) {
        const ordered_json& data = reply["data"];
        const auto flag = data.find("status");
        if (flag != data.end() && flag->is_string() &&
            textOf(*flag).compare(QLatin1String("success"), Qt::CaseInsensitive) == 0) {
            Verdict verdict{Outcome::Sent, {}, {}};
            const auto inner = data.find("data");
            if (inner != data.end() && inner->is_object()) {
                const auto code = inner->find("customerCode");
                // A missing or non-text customerCode still counts as Sent, with an empty code.
                if (code != inner->end() && code->is_string())
                    verdict.customerCode = QString::fromStdString(code->get<std::string>());
            }
            return verdict;
        }
    }
    // A failed customer always says why: a blank message from the back office counts as none.
    QString message;
    // A message of only spaces trims to empty and becomes "Unknown error"; a numeric message 42
    // becomes "42".
    if (reply.is_object() && reply.contains("message") && !reply["message"].is_null())
        message = textOf(reply["message"]).trimmed();
    if (message.isEmpty())
        message = QStringLiteral("Unknown error");
    return {Outcome::Failed, message, {}};
}

Verdict judgeCustomerFailure(const std::exception& error) {
    const auto* api = dynamic_cast<const ApiError*>(&error);
    // Only an ApiError that reports nothingSent may wait; any other exception type is treated as
    // possibly delivered.
    if (api && api->nothingSent())
        return {Outcome::Waiting, api->text(), {}};
    return {Outcome::Failed, failureText(error), {}};
}

QString failureText(const std::exception& error) {
    const auto* api = dynamic_cast<const ApiError*>(&error);
    const QString text = QString::fromUtf8(error.what());
    if (api && api->kind() == ApiError::Kind::Socket)
        return QStringLiteral("Network Error: ") + text;
    if (api && api->kind() == ApiError::Kind::Timeout)
        return QStringLiteral("Timeout Error: ") + text;
    return QStringLiteral("Other Error: ") + text;
}

std::optional<QDateTime> logTimeOf(const ordered_json& doc) {
    const auto param = doc.find("param");
    if (param == doc.end() || !param->is_object())
        return std::nullopt;
    const auto date = param->find("date");
    if (date == param->end() || !date->is_string())
        return std::nullopt;
    const QString text = QString::fromStdString(date->get<std::string>());
    // The space-separated log form is tried first, then ISO-8601 with milliseconds. Text matching
    // neither gives nullopt rather than an invalid time.
    QDateTime time = QDateTime::fromString(text, QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    if (!time.isValid())
        time = QDateTime::fromString(text, Qt::ISODateWithMs);
    if (!time.isValid())
        return std::nullopt;
    return time;
}

} // namespace uploadrules
