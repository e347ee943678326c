// A back-office reply body to an upload, as it arrives, through the decoding and the upload rules: the verdict of
// an invoice or till-log post, of a customer post (with an accepting and a failing HTTP status), and the time of a
// till log. A body that is not JSON, or nests deeper than the limit, must end in an ApiError (so nothing that walks
// the value recursively ever meets a deep one); every verdict must be one the uploader can act on, and the text a
// log line gets of a reply stays short.
#include "FuzzSupport.h"

#include "backoffice/ApiError.h"
#include "backoffice/ApiService.h"
#include "backoffice/UploadRules.h"
#include "common/InputLimits.h"

#include <algorithm>
#include <utility>
#include <vector>

using nlohmann::ordered_json;
using uploadrules::Outcome;

namespace {

// The nesting of a parsed value, walked without recursion.
int depthOf(const ordered_json& root) {
    int deepest = 0;
    std::vector<std::pair<const ordered_json*, int>> pending{{&root, 0}};
    while (!pending.empty()) {
        const auto [value, depth] = pending.back();
        pending.pop_back();
        if (!value->is_structured())
            continue;
        deepest = std::max(deepest, depth + 1);
        for (const ordered_json& child : *value)
            pending.emplace_back(&child, depth + 1);
    }
    return deepest;
}

void judge(const ordered_json& reply) {
    FUZZ_CHECK(depthOf(reply) <= inputlimits::maxJsonDepth, QStringLiteral("a reply nested too deep was accepted"));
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

    // The API key never reaches a log line, and a log line never gets a long reply whole.
    const QString text = replyText(reply);
    if (reply.is_object() && reply.contains("api"))
        FUZZ_CHECK(text.contains(QLatin1String("\"api\":\"***\"")), text);
    FUZZ_CHECK(replyExcerpt(reply).size() <= inputlimits::maxExcerptChars + 40, text);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QByteArray body(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    const bool withinDepth = inputlimits::jsonDepthWithin(std::string_view(body.constData(), size));
    for (const char* contentType : {"application/json", "application/json; charset=ISO-8859-1",
                                    "application/json; charset=\"utf-16\"", "text/plain; charset=nonsense"}) {
        try {
            judge(ApiService::decodeReply(body, QByteArray(contentType)));
            // Read as UTF-8, the bytes are what the parser saw: too deep there is refused.
            FUZZ_CHECK(withinDepth || QByteArray(contentType) != "application/json", QString::fromLatin1(body));
        } catch (const ApiError& e) {
            FUZZ_CHECK(e.kind() == ApiError::Kind::Format, e.text());
        }
    }
    return 0;
}
