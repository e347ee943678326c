/*
 * Exercises the back-office HTTP clients over real HTTPS against the suite's simulator: how
 * certificates are trusted, which HTTP statuses count as answers, and how a missing or unreachable
 * host is reported. The fixture's helpers build a fresh client for every call, each trusting only
 * the given CA file. Authentication failures come back as a JSON reply with status "error" and an
 * error_type. A failed invoice post yields an empty optional. The parameterised suite arms one
 * fault set in the simulator and then checks both clients under it.
 */
#include "BackofficeFixture.h"
#include "backoffice/ApiService.h"
#include "backoffice/CustomHttpClient.h"

#include <QCoroTask>

using nlohmann::ordered_json;

namespace {

class ApiClientTest : public BackofficeTest {
protected:
    // Each call builds its own AuthenticationAPI, so the CA file passed in is the only authority
    // that client trusts.
    ordered_json authenticate(const QString& caFile, const QString& host, const char* password = "demo1234") {
        AuthenticationAPI api(endpoints::auth(host), CustomHttpClient::createCustomHttpClient(caFile));
        return awaitTask(api.authentication(
            ordered_json{{"command", "authenticate"}, {"username", "demo"}, {"password", password}}));
    }
    std::optional<ordered_json> postInvoice(const QString& caFile, const QString& host) {
        InvoiceAPI api(endpoints::posApi(host), CustomHttpClient::createCustomHttpClient(caFile));
        // The simulator's API key goes into the "api" field, so a rejection here comes from the
        // transport or the status code, not the key.
        const ordered_json doc{{"command", "makeinvoice"}, {"api", sim().apiKey().toStdString()}, {"filename", "X1"}};
        return awaitTask(api.postInvoice(doc));
    }
    // A test passes an empty QString instead of this when it needs a host that is not configured.
    QString host() const { return sim().baseUrl().toString(); }
};

TEST_F(ApiClientTest, TrustsOnlyTheConfiguredAuthority) {
    const ordered_json trusted = authenticate(sim().caFile(), host());
    EXPECT_EQ(trusted["status"], "approved");
    EXPECT_EQ(trusted["api"], sim().apiKey().toStdString());

    // The simulator's certificate does not chain to this authority: refused, although the request is otherwise fine.
    const ordered_json refused = authenticate(sim().wrongCaFile(), host());
    EXPECT_EQ(refused["status"], "error");
    EXPECT_EQ(refused["error_type"], "HandshakeException");
    EXPECT_FALSE(postInvoice(sim().wrongCaFile(), host()).has_value());
    // Three calls were made, but only the trusted authentication may be counted; the two refused
    // handshakes must never reach the simulator as requests.
    EXPECT_EQ(sim().stats().value("requests", 1), 1) << sim().stats().dump();
}

struct StatusCase {
    const char* name;
    ordered_json faults;
    bool invoiceReply;    // InvoiceAPI returns the reply
    const char* authText; // expected in the authentication error reply's message, "" when it is answered
};

class ApiStatusTest : public ApiClientTest, public ::testing::WithParamInterface<StatusCase> {};

TEST_P(ApiStatusTest, OnlyTwoHundredAndTwoHundredOneAreAnswers) {
    // The same faults stay armed for both the invoice post and the authentication that follows.
    sim().setFaults(GetParam().faults);
    const std::optional<ordered_json> reply = postInvoice(sim().caFile(), host());
    EXPECT_EQ(reply.has_value(), GetParam().invoiceReply);
    const ordered_json auth = authenticate(sim().caFile(), host());
    // This tests the first character, so an empty string means the authentication should be
    // answered. For connectionClosed the expected text is a single space, so any message
    // containing a space passes.
    if (*GetParam().authText) {
        EXPECT_EQ(auth["status"], "error");
        EXPECT_NE(auth["message"].get<std::string>().find(GetParam().authText), std::string::npos) << auth.dump();
    } else {
        EXPECT_NE(auth["status"], "error") << auth.dump();
    }
}

// A 201 counts as an answer. A 404 is not an answer even when its body reports success. The name
// lambda makes each case's name the test's suffix, for example Replies/ApiStatusTest.created201.
INSTANTIATE_TEST_SUITE_P(
    Replies, ApiStatusTest,
    ::testing::Values(StatusCase{"created201",
                                 {{"status", 201}, {"body", R"({"data":{"status":"success"},"status":"approved"})"}},
                                 true,
                                 ""},
                      StatusCase{"serverError500", {{"status", 500}}, false, "Failed to post data"},
                      StatusCase{"notFound404",
                                 {{"status", 404}, {"body", R"({"data":{"status":"success"}})"}},
                                 false,
                                 "Failed to post data"},
                      StatusCase{"htmlBody", {{"nonJson", true}}, false, "FormatException"},
                      StatusCase{"truncatedJson", {{"body", R"({"data":{"status":"succ)"}}, false, "FormatException"},
                      StatusCase{"connectionClosed", {{"close", true}}, false, " "}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(ApiClientTest, AMissingHostIsAClearErrorNotACrash) {
    EXPECT_FALSE(postInvoice(sim().caFile(), QString()).has_value());
    const ordered_json auth = authenticate(sim().caFile(), QString());
    EXPECT_EQ(auth["status"], "error");
    EXPECT_EQ(auth["message"], "No back-office address is configured");
    EXPECT_EQ(auth["error_type"], "ConfigurationException");
}

TEST_F(ApiClientTest, UnreachableHostIsASocketError) {
    // The next SetUp sees the simulator is not running and starts it again, so stopping it here
    // does not leak into later tests.
    sim().stop();
    const ordered_json auth = authenticate(sim().caFile(), host());
    EXPECT_EQ(auth["status"], "error");
    EXPECT_EQ(auth["error_type"], "SocketException");
    EXPECT_FALSE(postInvoice(sim().caFile(), host()).has_value());
}

} // namespace
