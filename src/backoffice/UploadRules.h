#pragma once

#include <QDateTime>
#include <QString>
#include <exception>
#include <nlohmann/json.hpp>
#include <optional>

// The rules that decide what becomes of an uploaded row, free of any network or database: a reply (or a failure)
// in, the row's new state out.
namespace uploadrules {

// What happens to the row after one post.
enum class Outcome {
    Sent,    // accepted: isSent / isSynced 1
    Failed,  // refused, or failed in a way that must not be repeated blindly: isSent / isSynced -1 with the message
    Waiting, // no answer that decides anything: the row stays waiting for the next tick, the cause goes to the log
};

struct Verdict {
    Outcome outcome = Outcome::Waiting;
    QString message;      // Failed: the row's errorMessage; Waiting: the cause for the log
    QString customerCode; // Sent customer: the code the back office gave it (may be empty)
};

// An invoice or till-log reply is accepted when data is an object whose status reads "success" in any case and
// data has no member "instatus" (neither spelled with a leading double quote nor without).
bool isAccepted(const nlohmann::ordered_json& reply);
bool hasDataObject(const nlohmann::ordered_json& reply);

// A decoded reply to an invoice or till-log post: accepted -> Sent; an object with a data object that is not
// accepted -> Failed with the reply's text; an object without a data object -> Failed ("Other Error: ...");
// anything that is not an object -> Waiting.
Verdict judgeDocumentReply(const nlohmann::ordered_json& reply);
// A post of a document that got no usable reply (transport failure, TLS refusal, status other than 200/201,
// body that is not JSON, no address configured) -> Waiting with the cause.
Verdict judgeDocumentPostFailure(const std::exception& error);

// The customer upload's answer: status 200..299 with data.status "success" (any case) -> Sent with
// data.data.customerCode; anything else -> Failed with the reply's message ("Unknown error" when it has none).
Verdict judgeCustomerReply(int status, const nlohmann::ordered_json& reply);
// A customer post that failed: Waiting only when nothing can have reached the back office (no address, refused
// connection, unknown host, TLS handshake); otherwise Failed with "Network Error: ", "Timeout Error: " or
// "Other Error: " and the cause, since the back office may have added the customer already and "addcustomer"
// carries nothing that lets it recognise a repeat.
Verdict judgeCustomerFailure(const std::exception& error);

// The text a failed row keeps for an error of its own steps, by kind: "Network Error: ", "Timeout Error: " or
// "Other Error: " + the error's text.
QString failureText(const std::exception& error);

// A till log's own time: its param.date ("yyyy-MM-dd HH:mm:ss", ISO-8601 also read).
std::optional<QDateTime> logTimeOf(const nlohmann::ordered_json& document);

} // namespace uploadrules
