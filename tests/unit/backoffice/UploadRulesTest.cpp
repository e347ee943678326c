/*
 * Tests the rules that turn a back-office reply, or a failure to get one, into the state of an
 * uploaded row: Sent, Failed or Waiting. isAccepted looks for a "status" of success, in any letter
 * case, inside the "data" object, and does not accept a row whose data also holds an instatus key.
 * judgeCustomerReply adds the HTTP status and picks out either the customer code or a message.
 * judgeCustomerFailure decides from an ApiError whether a customer may be offered again, and
 * judgeDocumentReply does the same kind of judging for document rows. The catalogue progress text
 * is checked at the end.
 */
#include "backoffice/UploadRules.h"
#include "backoffice/ApiError.h"
#include "backoffice/CatalogueDownload.h"

#include <gtest/gtest.h>

using nlohmann::ordered_json;

namespace {

// name is the test suffix, reply is JSON text parsed inside the test, and accepted is the expected
// verdict.
struct AcceptCase {
    const char* name;
    const char* reply;
    bool accepted;
};

class AcceptRuleTest : public ::testing::TestWithParam<AcceptCase> {};

TEST_P(AcceptRuleTest, DecidesWhetherTheBackOfficeTookTheRow) {
    // ordered_json::parse throws on malformed text, so every reply listed here must be valid JSON.
    EXPECT_EQ(uploadrules::isAccepted(ordered_json::parse(GetParam().reply)), GetParam().accepted);
}

INSTANTIATE_TEST_SUITE_P(
    Replies, AcceptRuleTest,
    ::testing::Values(AcceptCase{"lower", R"({"data":{"status":"success"}})", true},
                      AcceptCase{"capitals", R"({"data":{"status":"SUCCESS"}})", true},
                      AcceptCase{"mixedWithMore", R"({"data":{"status":"Success","invoiceno":"1"},"message":"x"})",
                                 true},
                      AcceptCase{"quotedInstatus", R"({"data":{"status":"success","\"instatus":"duplicate"}})", false},
                      AcceptCase{"plainInstatus", R"({"data":{"status":"success","instatus":"duplicate"}})", false},
                      AcceptCase{"error", R"({"data":{"status":"error","message":"Invalid API key"}})", false},
                      AcceptCase{"noStatus", R"({"data":{"message":"success"}})", false},
                      AcceptCase{"topLevelStatusOnly", R"({"status":"success"})", false},
                      AcceptCase{"dataIsAList", R"({"data":[{"status":"success"}]})", false},
                      AcceptCase{"replyIsAList", R"([{"data":{"status":"success"}}])", false},
                      AcceptCase{"statusIsANumber", R"({"data":{"status":1}})", false}),
    [](const auto& info) { return std::string(info.param.name); });

using uploadrules::Outcome;

struct CustomerReplyCase {
    const char* name;
    int status;
    const char* reply;
    Outcome outcome;
    const char* text; // customer code when Sent, row message when Failed
};

class CustomerReplyTest : public ::testing::TestWithParam<CustomerReplyCase> {};

TEST_P(CustomerReplyTest, DecidesTheCustomerState) {
    const auto& c = GetParam();
    // status is the HTTP status code. 201 counts as success like 200, while 500 fails the row even
    // though data.status says success, and the top-level message ("busy") becomes the row message.
    const auto verdict = uploadrules::judgeCustomerReply(c.status, ordered_json::parse(c.reply));
    EXPECT_EQ(verdict.outcome, c.outcome);
    EXPECT_EQ((c.outcome == Outcome::Sent ? verdict.customerCode : verdict.message).toStdString(), c.text);
}

// When the reply gives no usable message (none at all, a blank " ", or a reply that is not an
// object), the row message is "Unknown error". An accepted reply without data.data.customerCode is
// still Sent, with an empty code.
INSTANTIATE_TEST_SUITE_P(
    Replies, CustomerReplyTest,
    ::testing::Values(
        CustomerReplyCase{"accepted", 200, R"({"data":{"status":"Success","data":{"customerCode":"C9"}}})",
                          Outcome::Sent, "C9"},
        CustomerReplyCase{"acceptedWithoutCode", 201, R"({"data":{"status":"success"}})", Outcome::Sent, ""},
        CustomerReplyCase{"refused", 200, R"({"data":{"status":"error"},"message":"Invalid API key"})", Outcome::Failed,
                          "Invalid API key"},
        CustomerReplyCase{"refusedWithoutMessage", 200, R"({"data":{"status":"error"}})", Outcome::Failed,
                          "Unknown error"},
        CustomerReplyCase{"serverError", 500, R"({"data":{"status":"success"},"message":"busy"})", Outcome::Failed,
                          "busy"},
        CustomerReplyCase{"refusedWithABlankMessage", 200, R"({"data":{"ssage":"name missing"},"message":" "})",
                          Outcome::Failed, "Unknown error"},
        CustomerReplyCase{"notAnObject", 200, R"(["success"])", Outcome::Failed, "Unknown error"}),
    [](const auto& info) { return std::string(info.param.name); });

// A customer is offered again only when the back office cannot have seen it: "addcustomer" has no key that would
// let the back office recognise a repeat.
TEST(CustomerFailure, RetriedOnlyWhenNothingCanHaveReachedTheServer) {
    using D = ApiError::Delivery;
    // Each case pairs an error with the expected outcome and the prefix that the row message must
    // start with. Only a configuration error, a handshake error and a socket error marked NotSent
    // leave the customer Waiting. A MaybeSent socket error, a timeout and a format error fail the
    // row.
    const struct {
        ApiError error;
        Outcome outcome;
        const char* prefix;
    } cases[] = {
        {ApiError(ApiError::Kind::Config, QStringLiteral("No back-office address is configured")), Outcome::Waiting,
         ""},
        {ApiError(ApiError::Kind::Handshake, QStringLiteral("certificate refused")), Outcome::Waiting, ""},
        {ApiError(ApiError::Kind::Socket, QStringLiteral("Connection refused"), D::NotSent), Outcome::Waiting, ""},
        {ApiError(ApiError::Kind::Socket, QStringLiteral("closed"), D::MaybeSent), Outcome::Failed, "Network Error: "},
        {ApiError(ApiError::Kind::Timeout, QStringLiteral("TimeoutException after 0:00:10.000"), D::MaybeSent),
         Outcome::Failed, "Timeout Error: "},
        {ApiError(ApiError::Kind::Format, QStringLiteral("not JSON")), Outcome::Failed, "Other Error: "},
    };
    // For the Waiting cases the prefix is empty, so startsWith always holds and only the check
    // that the error's own text is kept applies.
    for (const auto& c : cases) {
        const auto verdict = uploadrules::judgeCustomerFailure(c.error);
        EXPECT_EQ(verdict.outcome, c.outcome) << c.error.what();
        EXPECT_TRUE(verdict.message.startsWith(QString::fromLatin1(c.prefix))) << verdict.message.toStdString();
        EXPECT_TRUE(verdict.message.contains(c.error.text())) << verdict.message.toStdString();
    }
}

TEST(DocumentReply, ShapesDecideTheRowState) {
    EXPECT_EQ(uploadrules::judgeDocumentReply(ordered_json::parse(R"({"data":{"status":"success"}})")).outcome,
              Outcome::Sent);
    const auto refused = uploadrules::judgeDocumentReply(ordered_json::parse(R"({"data":{"status":"error"}})"));
    EXPECT_EQ(refused.outcome, Outcome::Failed);
    // A refused document row keeps the whole reply, written back as compact JSON, as its message.
    // ordered_json keeps member order, so here the message equals the input text.
    EXPECT_EQ(refused.message, QStringLiteral(R"({"data":{"status":"error"}})"));
    // A reply without data.status fails the row, while a bare JSON string leaves it Waiting.
    EXPECT_EQ(uploadrules::judgeDocumentReply(ordered_json::parse(R"({"message":"ok"})")).outcome, Outcome::Failed);
    EXPECT_EQ(uploadrules::judgeDocumentReply(ordered_json::parse(R"("success")")).outcome, Outcome::Waiting);
}

// The percentage is always printed with one decimal place, for 0 and 100 as well.
TEST(CatalogueProgress, ShowsOneDecimal) {
    EXPECT_EQ(catalogueProgressText(0), QStringLiteral("Fetching products 0.0%"));
    EXPECT_EQ(catalogueProgressText(40), QStringLiteral("Fetching products 40.0%"));
    EXPECT_EQ(catalogueProgressText(100), QStringLiteral("Fetching products 100.0%"));
}

} // namespace
