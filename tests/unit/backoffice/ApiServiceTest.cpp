/*
 * Tests how back-office replies become JSON and how back-office addresses are built and checked.
 * decodeReply gets the same text in UTF-8 or Latin-1 bytes with assorted Content-Type headers and
 * must always produce UTF-8; a body that is not JSON must raise an ApiError of kind Format. The
 * endpoints helpers join a tidied host with fixed paths, and checkedUrl must turn each unusable
 * address into a Config error. A last test checks that a client built from an empty, missing or
 * unreadable CA file path falls back to the platform's certificate authorities.
 */
#include "backoffice/ApiService.h"
#include "backoffice/ApiError.h"
#include "backoffice/CustomHttpClient.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

using nlohmann::ordered_json;

namespace {

// One row of the parameterised decode test: name becomes the test's suffix through the lambda
// given to INSTANTIATE_TEST_SUITE_P, body holds the raw reply bytes, contentType holds the header
// value (which may be empty), and expectedName is the "name" member as UTF-8 bytes.
struct DecodeCase {
    const char* name;
    QByteArray body;
    QByteArray contentType;
    std::string expectedName;
};

class DecodeReplyTest : public ::testing::TestWithParam<DecodeCase> {};

TEST_P(DecodeReplyTest, DecodesInTheNamedCharset) {
    const DecodeCase& c = GetParam();
    // decodeReply is static, so no service or network is involved. The charset parameter is
    // matched regardless of case and quotes, and an unknown charset is handled as if none were
    // given.
    const ordered_json reply = ApiService::decodeReply(c.body, c.contentType);
    EXPECT_EQ(reply["name"].get<std::string>(), c.expectedName);
}

// "Café" as UTF-8 bytes and as Latin-1 bytes; without a (known) charset the bytes are read as UTF-8, and as
// Latin-1 only when they are not valid UTF-8.
INSTANTIATE_TEST_SUITE_P(
    Charsets, DecodeReplyTest,
    ::testing::Values(DecodeCase{"utf8", QByteArray("{\"name\":\"Caf\xc3\xa9\"}"), "application/json; charset=utf-8",
                                 "Caf\xc3\xa9"},
                      DecodeCase{"quotedUpperCase", QByteArray("{\"name\":\"Caf\xc3\xa9\"}"),
                                 "application/json; Charset=\"UTF-8\"", "Caf\xc3\xa9"},
                      DecodeCase{"latin1Named", QByteArray("{\"name\":\"Caf\xe9\"}"),
                                 "application/json; charset=iso-8859-1", "Caf\xc3\xa9"},
                      DecodeCase{"noCharsetIsUtf8", QByteArray("{\"name\":\"Caf\xc3\xa9 cr\xc3\xa8me\"}"),
                                 "application/json", "Caf\xc3\xa9 cr\xc3\xa8me"},
                      DecodeCase{"noHeaderIsUtf8", QByteArray("{\"name\":\"Caf\xc3\xa9\"}"), "", "Caf\xc3\xa9"},
                      DecodeCase{"noCharsetInvalidUtf8IsLatin1", QByteArray("{\"name\":\"Caf\xe9\"}"),
                                 "application/json", "Caf\xc3\xa9"},
                      DecodeCase{"unknownCharsetIsUtf8", QByteArray("{\"name\":\"Caf\xc3\xa9\"}"),
                                 "application/json; charset=klingon", "Caf\xc3\xa9"},
                      DecodeCase{"unknownCharsetInvalidUtf8IsLatin1", QByteArray("{\"name\":\"Caf\xe9\"}"),
                                 "application/json; charset=klingon", "Caf\xc3\xa9"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(DecodeReply, ScalarsAndListsAreReplies) {
    // A reply need not be an object: a top-level array or string is returned as it is.
    EXPECT_TRUE(ApiService::decodeReply("[1,2]", "application/json").is_array());
    EXPECT_EQ(ApiService::decodeReply("\"ok\"", "application/json").get<std::string>(), "ok");
}

TEST(DecodeReply, TextThatIsNotJsonIsAFormatError) {
    // The three bodies are HTML, JSON cut off in the middle of a string, and an empty body. Each
    // must throw, so reaching ADD_FAILURE means the body was accepted.
    for (const QByteArray& body :
         {QByteArray("<html>busy</html>"), QByteArray("{\"data\": {\"status\": \"succ"), QByteArray()}) {
        try {
            ApiService::decodeReply(body, "text/html");
            ADD_FAILURE() << "accepted " << body.constData();
        } catch (const ApiError& e) {
            EXPECT_EQ(e.kind(), ApiError::Kind::Format);
            // Besides the enum, the error carries a text name of its kind, "FormatException" for a
            // format error.
            EXPECT_EQ(e.kindName(), QStringLiteral("FormatException"));
        }
    }
}

TEST(Endpoints, PathsJoinTheConfiguredHost) {
    EXPECT_EQ(endpoints::posApi(QStringLiteral("https://pos.example.com")),
              QStringLiteral("https://pos.example.com/api/v2/posapi"));
    // Spaces around the host and extra trailing slashes are dropped before the path is added, so
    // both spellings give the same address.
    EXPECT_EQ(endpoints::posApi(QStringLiteral(" https://pos.example.com// ")),
              QStringLiteral("https://pos.example.com/api/v2/posapi"));
    EXPECT_EQ(endpoints::configApi(QStringLiteral("https://pos.example.com")),
              QStringLiteral("https://pos.example.com/api/v2/basicconfigapi/"));
    EXPECT_EQ(endpoints::auth(QStringLiteral("https://auth.example.com:8443")),
              QStringLiteral("https://auth.example.com:8443/VuzaRovuzaRizaridAdu/Services/restfulservices"));
    // An empty host gives an empty address, not a bare path.
    EXPECT_TRUE(endpoints::posApi(QString()).isEmpty());

    // The POS API is posted to its base address with one "/" appended.
    InvoiceAPI api(endpoints::posApi(QStringLiteral("https://pos.example.com")), nullptr);
    EXPECT_EQ(api.postAddress(), QStringLiteral("https://pos.example.com/api/v2/posapi/"));
}

TEST(Endpoints, UnusableAddressesAreConfigurationErrors) {
    // The five addresses are empty, without a scheme, plain http, https with no host, and ftp.
    // Each must be rejected with Kind::Config, while the https address checked below passes.
    for (const char* address :
         {"", "pos.example.com/api", "http://pos.example.com/api/v2/posapi/", "https:///x", "ftp://pos.example.com/"}) {
        try {
            endpoints::checkedUrl(QString::fromLatin1(address));
            ADD_FAILURE() << "accepted " << address;
        } catch (const ApiError& e) {
            EXPECT_EQ(e.kind(), ApiError::Kind::Config) << address;
        }
    }
    // A numeric host with an explicit port is accepted, and the port survives in the returned URL:
    // 4431.
    EXPECT_EQ(endpoints::checkedUrl(QStringLiteral("https://127.0.0.1:4431/api/v2/posapi/")).port(), 4431);
}

TEST(CustomHttpClient, FallsBackToThePlatformStoreWithoutAUsableCaFile) {
    // The three paths tried are an empty path, a file that does not exist, and a file whose text
    // is no certificate. QTemporaryDir removes the folder when the test ends.
    QTemporaryDir dir;
    const QString garbage = dir.filePath(QStringLiteral("garbage.pem"));
    QFile file(garbage);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("not a certificate");
    file.close();
    for (const QString& path : {QString(), dir.filePath(QStringLiteral("missing.pem")), garbage})
        EXPECT_TRUE(CustomHttpClient::createCustomHttpClient(path)->usesPlatformAuthorities()) << path.toStdString();
}

} // namespace
