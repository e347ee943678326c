// A back-office reply body to an upload, as it arrives, through the decoding and the upload rules: the verdict of
// an invoice or till-log post, of a customer post (with an accepting and a failing HTTP status), and the time of a
// till log. A body that is not JSON must end in an ApiError; every verdict must be one the uploader can act on.
#include "FuzzSupport.h"

#include "backoffice/ApiError.h"
#include "backoffice/ApiService.h"
#include "backoffice/UploadRules.h"

using nlohmann::ordered_json;
using uploadrules::Outcome;

namespace {

void judge(const ordered_json& reply) {
    const QString shown = QString::fromStdString(reply.dump(-1, ' ', false, ordered_json::error_handler_t::replace));

    const uploadrules::Verdict document = uploadrules::judgeDocumentReply(reply);
    FUZZ_CHECK((document.outcome == Outcome::Sent) == uploadrules::isAccepted(reply), shown);
    FUZZ_CHECK((document.outcome == Outcome::Waiting) == !reply.is_object(), shown);
    FUZZ_CHECK(document.outcome == Outcome::Sent || !document.message.isEmpty(), shown);
    if (uploadrules::isAccepted(reply))
        FUZZ_CHECK(uploadrules::hasDataObject(reply), shown);

    const uploadrules::Verdict accepted = uploadrules::judgeCustomerReply(200, reply);
    FUZZ_CHECK(accepted.outcome != Outcome::Waiting, shown);
    FUZZ_CHECK(accepted.outcome == Outcome::Sent || !accepted.message.isEmpty(), shown);
    const uploadrules::Verdict failed = uploadrules::judgeCustomerReply(500, reply);
    FUZZ_CHECK(failed.outcome == Outcome::Failed && !failed.message.isEmpty(), shown);

    if (const auto time = uploadrules::logTimeOf(reply))
        FUZZ_CHECK(time->isValid(), shown);

    // The API key never reaches a log line.
    const QString text = replyText(reply);
    if (reply.is_object() && reply.contains("api"))
        FUZZ_CHECK(text.contains(QLatin1String("\"api\":\"***\"")), text);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QByteArray body(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    for (const char* contentType : {"application/json", "application/json; charset=ISO-8859-1",
                                    "application/json; charset=\"utf-16\"", "text/plain; charset=nonsense"}) {
        try {
            judge(ApiService::decodeReply(body, QByteArray(contentType)));
        } catch (const ApiError& e) {
            FUZZ_CHECK(e.kind() == ApiError::Kind::Format, e.text());
        }
    }
    return 0;
}
