// The back-office simulator over real HTTPS on 127.0.0.1, with a client that trusts only the test CA.
#include "backoffice-sim/testing/SimProcess.h"
#include "support/Simulator.h"
#include "support/TestSupport.h"

#include <QElapsedTimer>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QSslCertificate>
#include <functional>
#include <gtest/gtest.h>
#include <memory>
#include <optional>
#include <set>
#include <vector>

using nlohmann::ordered_json;
using simtesting::SimProcess;

namespace {

// Holds one finished exchange. status stays 0 when no HTTP answer arrived, as with a refused
// connection or a failed handshake; error then tells which of these happened.
struct Http {
    int status = 0;
    QNetworkReply::NetworkError error = QNetworkReply::NoError;
    QByteArray body;
    QByteArray contentType;
    // Parsing with exceptions turned off makes a body that is not JSON come back as a discarded
    // value, which tests check with is_discarded, instead of throwing.
    ordered_json json() const { return ordered_json::parse(body.toStdString(), nullptr, false); }
};

// Sends a POST with the JSON body when one is given, otherwise a GET, using the given TLS settings
// so that only the chosen CA is trusted. Everything is copied out of the reply before returning,
// because the local manager ends with the function.
Http send(const QUrl& url, const QSslConfiguration& ssl, const std::optional<ordered_json>& body) {
    QNetworkAccessManager nam;
    QNetworkRequest request(url);
    request.setSslConfiguration(ssl);
    QNetworkReply* reply = nullptr;
    if (body) {
        request.setHeader(QNetworkRequest::ContentTypeHeader, QStringLiteral("application/json; charset=utf-8"));
        reply = nam.post(request, QByteArray::fromStdString(body->dump()));
    } else {
        reply = nam.get(request);
    }
    // A timeout is recorded but not fatal, so the fields below are still read from whatever the
    // reply holds.
    EXPECT_TRUE(testsupport::waitUntil([reply] { return reply->isFinished(); }));
    Http out;
    // A reply without an HTTP status gives 0 here.
    out.status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    out.error = reply->error();
    out.body = reply->readAll();
    out.contentType = reply->header(QNetworkRequest::ContentTypeHeader).toByteArray();
    reply->deleteLater();
    return out;
}

// Builds a sale upload of 3 items at 2.0 each, paid with 10.0 cash. The filename is the key the
// simulator stores and counts uploads under, and it is also used as the payment reference. api
// defaults to the key the demo sign-in returns.
ordered_json invoice(const std::string& filename, const std::string& api = "demo-api-key") {
    return {{"param", ordered_json::array({{{"orderlines", ordered_json::array({{{"price", 2.0},
                                                                                 {"Qty", 3.0},
                                                                                 {"description", "Latte"},
                                                                                 {"stockid", "P0001"},
                                                                                 {"discountAmount", 0.0}}})},
                                            {"custName", "CASH"},
                                            {"notes", ""}}})},
            {"command", "makeinvoice"},
            {"api", api},
            {"username", "demo"},
            {"payment",
             ordered_json::array({{{"type", "CASH"}, {"refno", filename}, {"cashTendered", 10.0}, {"amount", 6.0}}})},
            {"filename", filename},
            {"tranDateTime", "2025-03-07T09:05:03.412"}};
}

// Unlike the sale, the refund carries its filename inside param, so tests that remove it must
// remove it there.
ordered_json refund(const std::string& filename, const std::string& api = "demo-api-key") {
    return {
        {"param",
         {{"customercode", "CASH"},
          {"phoneNo", ""},
          {"email", ""},
          {"customername", "Cash Customer"},
          {"notes", ""},
          {"saleperson", "demo"},
          {"reason", "Expired"},
          {"bankaccountno", "1000"},
          {"AmountPaid", 15.0},
          {"payment", ordered_json::array()},
          {"orderlines",
           ordered_json::array(
               {{{"ProductID", "P0005"}, {"ProductName", "Sourdough Loaf"}, {"UnitPrice", 7.5}, {"Quantity", 2.0}}})},
          {"invoiceno", filename},
          {"filename", filename},
          {"productName", "pos"}}},
        {"command", "newposrefund"},
        {"api", api},
        {"username", "demo"}};
}

// The API key is carried twice, at the top level and inside param. The refusal test nulls only the
// inner one to show that both are checked.
ordered_json tillLog(const std::string& filename, const std::string& api = "demo-api-key") {
    return {{"param",
             {{"company_name", ordered_json::array()},
              {"date", "2026-12-14 10:15:30"},
              {"opening_cash", 100.0},
              {"cash", 20.0},
              {"difference", 0.0},
              {"username", "demo"},
              {"api", api}}},
            {"api", api},
            {"command", "posopencloselog"},
            {"username", "demo"},
            {"filename", filename}};
}

// Customers are added through the config endpoint, not the POS one, and the simulator assigns the
// customer code.
ordered_json customer(const std::string& api = "demo-api-key") {
    return {{"api", api},
            {"command", "addcustomer"},
            {"username", "demo"},
            {"param",
             {{"customerName", "Ivy Newcomer"},
              {"customerEmail", "ivy@example.test"},
              {"customerPhone", "07700 900777"},
              {"customerStreet1", "5 Quay Street"},
              {"customerStreet2", ""},
              {"customerZipcode", ""},
              {"customerState", ""},
              {"customerCountry", ""},
              {"customerCity", ""},
              {"taxreference", ""}}}};
}

// Requests come in three shapes. The catalogue asks for the first page of 100; the two directory
// lookups send an empty phone, which lists everyone; the rest carry only command, key and user
// name.
ordered_json command(const std::string& name, const std::string& api = "demo-api-key") {
    if (name == "listitemsbylimit")
        return {{"command", name}, {"api", api}, {"username", "demo"}, {"limit", 100}, {"offset", 0}};
    if (name == "getDebtorsListbyMobile" || name == "getContactList")
        return {{"command", name}, {"api", api}, {"phone", ""}};
    return {{"command", name}, {"api", api}, {"username", "demo"}};
}

// One simulator process serves the whole suite. SetUp resets it before each test, so stored
// uploads, faults and counters from an earlier test never show up in a later one.
class BackofficeSimTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        sim = std::make_unique<SimProcess>(testsupport::sampleCatalogueSimulator());
        // A start-up failure is reported with the simulator's own error text.
        ASSERT_TRUE(sim->start()) << sim->lastError().toStdString();
    }
    static void TearDownTestSuite() { sim.reset(); }
    void SetUp() override {
        ASSERT_TRUE(sim && sim->isRunning());
        sim->reset();
    }

    // Builds an address on the simulator's own host and port by appending the path to the base URL
    // text.
    static QUrl url(const char* path) { return QUrl(sim->baseUrl().toString() + QLatin1String(path)); }
    static Http pos(const ordered_json& body) { return send(url("/api/v2/posapi/"), sim->sslConfiguration(), body); }
    static Http config(const ordered_json& body) {
        return send(url("/api/v2/basicconfigapi/"), sim->sslConfiguration(), body);
    }
    static Http auth(const ordered_json& body) {
        return send(url("/VuzaRovuzaRizaridAdu/Services/restfulservices/"), sim->sslConfiguration(), body);
    }

    // Static, so the single process outlives each test object; it is destroyed in
    // TearDownTestSuite once all tests have run.
    static inline std::unique_ptr<SimProcess> sim;
};

TEST_F(BackofficeSimTest, AuthenticateApprovesTheDemoAccountAndRefusesAWrongPassword) {
    // A successful sign-in hands back the API key that every other request in these tests uses.
    const auto ok = auth({{"command", "authenticate"}, {"username", "demo"}, {"password", "demo1234"}});
    ASSERT_EQ(ok.status, 200);
    // The content type must name UTF-8 explicitly.
    EXPECT_TRUE(ok.contentType.contains("charset=utf-8"));
    const auto j = ok.json();
    EXPECT_EQ(j["status"], "approved");
    EXPECT_EQ(j["message"], "success");
    EXPECT_EQ(j["api"], "demo-api-key");
    EXPECT_EQ(j["username"], "demo");
    EXPECT_TRUE(j["useremail"].is_string() && j["companyemail"].is_string());
    EXPECT_TRUE(j.contains("expensemodule") && j.contains("expensescreditlimit"));

    const auto bad = auth({{"command", "authenticate"}, {"username", "demo"}, {"password", "nope"}}).json();
    EXPECT_EQ(bad["status"], "error");
    // A refused sign-in must not include any API key.
    EXPECT_FALSE(bad.contains("api"));
}

TEST_F(BackofficeSimTest, FirstCataloguePageCarriesTheShopDataAndProductsInWireForm) {
    // The sample catalogue has 42 products, so one page of 100 holds all of them together with the
    // shop data.
    const auto reply = pos(command("listitemsbylimit"));
    ASSERT_EQ(reply.status, 200);
    const auto data = reply.json()["data"];
    EXPECT_EQ(data["numberofproducts"], 42);
    ASSERT_EQ(data["items"].size(), 42u);
    EXPECT_EQ(data["companyname"], "Pennywell Corner Shop");
    for (const char* key : {"address1", "address2", "email", "phone", "companyno", "taxno", "returnpolicy", "facebook",
                            "instagram", "defaultcurrency", "restrictOversell", "homedelivery"})
        EXPECT_TRUE(data.contains(key)) << key;
    EXPECT_EQ(data["Category"].size(), 6u);
    EXPECT_EQ(data["salescategory"].size(), 1u);
    // Sales categories come as objects keyed by numeric text, here "3".
    EXPECT_EQ(data["salescategory"][0]["3"], "Weighed");
    // Cashier users travel with their PIN; sign-in passwords never leave the back office.
    EXPECT_EQ(data["users"][0]["pin"], "1234");
    for (const auto& user : data["users"])
        EXPECT_FALSE(user.contains("password"));

    // Returns a null JSON value when the code is absent, so the checks below fail on a missing
    // product instead of crashing.
    const auto find = [&](const std::string& code) {
        for (const auto& item : data["items"])
            if (item["productCode"] == code)
                return item;
        return ordered_json();
    };
    EXPECT_EQ(find("P0018")["productBarcode"], "40213");
    // Quantity breaks are sent as text while rates are numbers. A product without tiers carries an
    // empty string instead of an array, as P0002 shows.
    const auto tiers = find("P0007")["discountMatrix"];
    ASSERT_EQ(tiers.size(), 2u);
    EXPECT_EQ(tiers[0]["quantitybreak"], "5"); // a JSON text, as the till requires
    EXPECT_EQ(tiers[0]["discountrate"], 10);
    EXPECT_EQ(tiers[1]["quantitybreak"], "10");
    EXPECT_EQ(tiers[1]["discountrate"], 15);
    // Sales options are sent as one bracketed, comma-separated text, not as a JSON array.
    EXPECT_EQ(find("P0001")["salesoptionName"], "[OPT01, OPT02]");
    EXPECT_EQ(find("P0002")["discountMatrix"], "");
}

TEST_F(BackofficeSimTest, DirectoriesAndLocationsAnswerInTheShapesTheTillReads) {
    // Each directory answers in its own envelope: customers under data.data, contacts under
    // data.contactList, and locations under data with an upper-case Status of SUCCESS.
    const auto customers = pos(command("getDebtorsListbyMobile")).json();
    EXPECT_EQ(customers["data"]["status"], "success");
    ASSERT_TRUE(customers["data"]["data"].is_array());
    EXPECT_EQ(customers["data"]["data"][0]["customerCode"], "CASH");

    auto byPhone = command("getDebtorsListbyMobile");
    // A phone number without spaces narrows the list to the one matching customer.
    byPhone["phone"] = "07700900303";
    const auto one = pos(byPhone).json()["data"]["data"];
    ASSERT_EQ(one.size(), 1u);
    EXPECT_EQ(one[0]["customerName"], "Noah Patel");

    const auto contacts = pos(command("getContactList")).json();
    EXPECT_EQ(contacts["data"]["status"], "success");
    EXPECT_EQ(contacts["data"]["contactList"].size(), 3u);

    const auto locations = pos(command("locationlist")).json();
    EXPECT_EQ(locations["Status"], "SUCCESS");
    EXPECT_EQ(locations["data"]["locationlist"].size(), 2u);
    EXPECT_EQ(locations["data"]["locationlist"][1]["locatCode"], "HARB");
}

TEST_F(BackofficeSimTest, UploadsAreAcceptedAndKeptWithoutTheApiKey) {
    // Each case pairs a request with the group it must be stored under and the filename that
    // identifies it.
    struct Case {
        const char* name;
        ordered_json body;
        const char* group;
        const char* filename;
    };
    const Case cases[] = {
        {"sale", invoice("20250307090503"), "invoices", "20250307090503"},
        {"refund", refund("20250307091000"), "refunds", "20250307091000"},
        {"till log", tillLog("14122026101530.ocr"), "tillLogs", "14122026101530.ocr"},
    };
    for (const auto& c : cases) {
        const auto reply = pos(c.body);
        EXPECT_EQ(reply.status, 200) << c.name;
        const auto j = reply.json();
        EXPECT_EQ(j["data"]["status"], "success") << c.name;
        // Only the instatus fault adds a member whose key begins with a quote character, so with
        // no faults set it must be absent.
        EXPECT_FALSE(j["data"].contains("\"instatus")) << c.name;
    }
    auto added = config(customer()).json();
    EXPECT_EQ(added["data"]["status"], "success");
    // The code comes from the simulator, so it is only known once the reply has been read.
    const auto code = added["data"]["data"]["customerCode"].get<std::string>();
    EXPECT_FALSE(code.empty());

    // received() reports stored uploads grouped by kind; each entry has its filename and the
    // document as stored.
    const auto got = sim->received();
    for (const auto& c : cases) {
        ASSERT_EQ(got[c.group].size(), 1u) << c.name;
        const auto& entry = got[c.group][0];
        EXPECT_EQ(entry["filename"], c.filename);
        // The stored document must equal the request with every API key replaced by null, at the
        // top level and, where present, inside param. Comparing dumps of ordered_json also checks
        // that key order is kept.
        auto expected = c.body;
        expected["api"] = nullptr;
        if (expected["param"].is_object() && expected["param"].contains("api"))
            expected["param"]["api"] = nullptr;
        EXPECT_EQ(entry["document"].dump(), expected.dump()) << c.name << ": stored as received, key order kept";
    }
    ASSERT_EQ(got["customers"].size(), 1u);
    EXPECT_EQ(got["customers"][0]["customerCode"], code);

    // A customer added on the till is part of the directory from then on.
    const auto directory = pos(command("getDebtorsListbyMobile")).json()["data"]["data"];
    // The new customer is appended, so it is the last directory entry.
    EXPECT_EQ(directory.back()["customerCode"], code);
    EXPECT_EQ(directory.back()["customerName"], "Ivy Newcomer");
}

TEST_F(BackofficeSimTest, RepeatedPostsAreAcceptedButStoredOnceAndCounted) {
    // Posting each upload twice under the same filename must succeed both times, yet leave one
    // stored entry with a post count of 2. A sale under a second filename then makes a second
    // entry with a count of 1.
    for (int i = 0; i < 2; ++i) {
        EXPECT_EQ(pos(invoice("20250307090503")).json()["data"]["status"], "success");
        EXPECT_EQ(pos(refund("20250307091000")).json()["data"]["status"], "success");
        EXPECT_EQ(pos(tillLog("14122026101530.ocr")).json()["data"]["status"], "success");
    }
    EXPECT_EQ(pos(invoice("20250307090504")).json()["data"]["status"], "success");
    // Adding the same customer twice returns the same code and keeps a single entry.
    const auto firstCode = config(customer()).json()["data"]["data"]["customerCode"];
    EXPECT_EQ(config(customer()).json()["data"]["data"]["customerCode"], firstCode);

    const auto got = sim->received();
    EXPECT_EQ(got["invoices"].size(), 2u);
    EXPECT_EQ(got["invoices"][0]["posts"], 2);
    EXPECT_EQ(got["invoices"][1]["posts"], 1);
    EXPECT_EQ(got["refunds"].size(), 1u);
    EXPECT_EQ(got["tillLogs"].size(), 1u);
    EXPECT_EQ(got["customers"].size(), 1u);
    EXPECT_EQ(got["customers"][0]["posts"], 2);
    // postCount counts by filename across every request, and is 0 for a filename never sent.
    EXPECT_EQ(sim->postCount(QStringLiteral("20250307090503")), 2);
    EXPECT_EQ(sim->postCount(QStringLiteral("20250307090504")), 1);
    EXPECT_EQ(sim->postCount(QStringLiteral("never-posted")), 0);
}

TEST_F(BackofficeSimTest, AWrongApiKeyIsRefusedInEachCommandsShapeAndNothingIsStored) {
    const std::string wrong = "stolen-key";
    // This till log keeps a valid top-level key but has a null key inside param, and it must still
    // be refused.
    auto logWithGoodTopKeyOnly = tillLog("15122026101530.ocr");
    logWithGoodTopKeyOnly["param"]["api"] = nullptr;
    struct Case {
        ordered_json body;
        bool viaConfig;
        const char* check; // which member carries the refusal
    };
    // The third field names where each command's reply reports the refusal: the catalogue uses
    // top-level status, the location list uses upper-case Status with ERROR, and every other
    // command uses data.status.
    const Case cases[] = {
        {command("listitemsbylimit", wrong), false, "status"},
        {command("getDebtorsListbyMobile", wrong), false, "data.status"},
        {command("getContactList", wrong), false, "data.status"},
        {command("locationlist", wrong), false, "Status"},
        {invoice("20250307090503", wrong), false, "data.status"},
        {refund("20250307091000", wrong), false, "data.status"},
        {tillLog("14122026101530.ocr", wrong), false, "data.status"},
        {logWithGoodTopKeyOnly, false, "data.status"},
        {customer(wrong), true, "data.status"},
    };
    for (const auto& c : cases) {
        const auto name = c.body["command"].get<std::string>();
        const auto reply = c.viaConfig ? config(c.body) : pos(c.body);
        // Refusals still come with HTTP 200; only the body says no.
        EXPECT_EQ(reply.status, 200) << name;
        const auto j = reply.json();
        EXPECT_EQ(j["message"], "Invalid API key") << name;
        const std::string check = c.check;
        if (check == "status") {
            EXPECT_EQ(j["status"], "error") << name;
            // A refused catalogue must carry no data member, so the till cannot read it as a shop
            // with no products.
            EXPECT_FALSE(j.contains("data")) << name << ": must not look like an empty catalogue";
        } else if (check == "Status") {
            EXPECT_EQ(j["Status"], "ERROR") << name;
        } else {
            EXPECT_EQ(j["data"]["status"], "error") << name;
        }
    }
    const auto got = sim->received();
    EXPECT_TRUE(got["invoices"].empty());
    EXPECT_TRUE(got["refunds"].empty());
    EXPECT_TRUE(got["tillLogs"].empty());
    EXPECT_TRUE(got["customers"].empty());
    // The sale filename was posted once and refused, yet it is counted, so postCount measures
    // attempts, not stored documents.
    EXPECT_EQ(sim->postCount(QStringLiteral("20250307090503")), 1) << "refused posts are still counted";
}

TEST_F(BackofficeSimTest, InvalidDocumentsAndRequestsAreRefusedClearly) {
    // Each broken document lacks the field its kind depends on: the sale its top-level filename,
    // the refund the filename inside param, and the till log its date. All are answered with a
    // data.status of error, not an HTTP error.
    auto noFilename = invoice("x");
    noFilename.erase("filename");
    EXPECT_EQ(pos(noFilename).json()["data"]["status"], "error");
    auto refundWithoutFilename = refund("x");
    refundWithoutFilename["param"].erase("filename");
    EXPECT_EQ(pos(refundWithoutFilename).json()["data"]["status"], "error");
    auto logWithoutDate = tillLog("16122026101530.ocr");
    logWithoutDate["param"].erase("date");
    EXPECT_EQ(pos(logWithoutDate).json()["data"]["status"], "error");
    // An unknown command gets HTTP 400.
    EXPECT_EQ(pos(command("nosuchcommand")).status, 400);

    // The body is sent by hand because send() always serializes valid JSON. A body that does not
    // parse gets HTTP 400.
    QNetworkAccessManager nam;
    QNetworkRequest request(url("/api/v2/posapi/"));
    request.setSslConfiguration(sim->sslConfiguration());
    request.setHeader(QNetworkRequest::ContentTypeHeader, QStringLiteral("application/json"));
    auto* reply = nam.post(request, QByteArray("{not json"));
    ASSERT_TRUE(testsupport::waitUntil([reply] { return reply->isFinished(); }));
    EXPECT_EQ(reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(), 400);
    delete reply;

    // None of the refused documents may be stored.
    EXPECT_TRUE(sim->received()["invoices"].empty());
}

TEST_F(BackofficeSimTest, UpdateFeedPointsAtADownloadableInstaller) {
    // Passing no body makes send() issue a GET.
    const auto feed = send(url("/AppDownload/windows/release/release.json"), sim->sslConfiguration(), {});
    ASSERT_EQ(feed.status, 200);
    const auto j = feed.json();
    for (const char* key : {"version", "downloadUrl", "releaseDate", "releaseNotes"})
        EXPECT_TRUE(j[key].is_string()) << key;
    const QUrl download(QString::fromStdString(j["downloadUrl"].get<std::string>()));
    // The download address points back at the simulator's own port, so the installer is fetched
    // from the same server.
    EXPECT_EQ(download.port(), sim->port());
    const auto installer = send(download, sim->sslConfiguration(), {});
    EXPECT_EQ(installer.status, 200);
    EXPECT_FALSE(installer.body.isEmpty());

    EXPECT_EQ(send(url("/"), sim->sslConfiguration(), {}).status, 200) << "the connectivity probe";
}

TEST_F(BackofficeSimTest, AServerCertificateFromAnotherAuthorityIsRefused) {
    // This configuration trusts only a different authority, so the simulator's certificate cannot
    // be verified. The handshake fails before any HTTP exchange, which leaves status at 0.
    auto wrong = QSslConfiguration::defaultConfiguration();
    wrong.setCaCertificates(QSslCertificate::fromPath(sim->wrongCaFile()));
    const auto reply = send(url("/"), wrong, {});
    EXPECT_EQ(reply.error, QNetworkReply::SslHandshakeFailedError);
    EXPECT_EQ(reply.status, 0);
}

TEST_F(BackofficeSimTest, EachFaultKindIsObservableAndScopedToItsCommands) {
    // Each case gives the fault settings, a check of the reply to a sale upload scoped by those
    // faults, and whether that upload is still stored; only instatus stores it.
    struct Case {
        const char* name;
        ordered_json faults;
        std::function<void(const Http&)> check;
        bool stored;
    };
    const std::vector<Case> cases = {
        {"status", {{"status", 500}}, [](const Http& r) { EXPECT_EQ(r.status, 500); }, false},
        {"non-JSON body",
         {{"nonJson", true}},
         [](const Http& r) {
             EXPECT_EQ(r.status, 200);
             EXPECT_TRUE(r.json().is_discarded());
         },
         false},
        {"refusal", {{"refuse", true}}, [](const Http& r) { EXPECT_EQ(r.json()["data"]["status"], "error"); }, false},
        {"instatus",
         {{"instatus", true}},
         [](const Http& r) {
             const auto j = r.json();
             EXPECT_EQ(j["data"]["status"], "success");
             EXPECT_TRUE(j["data"].contains("\"instatus"));
         },
         true},
        {"exact body",
         {{"status", 201}, {"body", "{\"data\":{\"status\":\"SUCCESS\"}}"}},
         [](const Http& r) {
             EXPECT_EQ(r.status, 201);
             EXPECT_EQ(r.body, QByteArray("{\"data\":{\"status\":\"SUCCESS\"}}"));
         },
         false},
        {"closed connection",
         {{"close", true}},
         [](const Http& r) {
             EXPECT_NE(r.error, QNetworkReply::NoError);
             EXPECT_EQ(r.status, 0);
         },
         false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Resetting first clears the previous case's faults, stored uploads and fault counter, so
        // each case starts from nothing.
        sim->reset();
        auto faults = c.faults;
        // Scoping every fault to makeinvoice lets the location request below show that other
        // commands are untouched.
        faults["commands"] = {"makeinvoice"};
        sim->setFaults(faults);
        c.check(pos(invoice("20250307090503")));
        EXPECT_EQ(sim->received()["invoices"].size(), c.stored ? 1u : 0u);
        // Other commands are untouched by a fault scoped to makeinvoice.
        EXPECT_EQ(pos(command("locationlist")).json()["Status"], "SUCCESS");
        // Qt's client sends a request once more when the connection closes before any answer, so a closed
        // connection may be seen twice; every other fault is seen exactly once.
        if (c.faults.contains("close"))
            EXPECT_GE(sim->stats()["faulted"].get<int>(), 1);
        else
            EXPECT_EQ(sim->stats()["faulted"], 1);
    }
}

TEST_F(BackofficeSimTest, DelayEveryNthLimitAndAfterShapeWhenFaultsHappen) {
    // A 300 ms delay must make the request take at least that long while still answering it
    // normally.
    sim->setFaults({{"delayMs", 300}});
    QElapsedTimer timer;
    timer.start();
    const auto slow = pos(command("locationlist"));
    EXPECT_GE(timer.elapsed(), 300);
    EXPECT_EQ(slow.json()["Status"], "SUCCESS") << "a delayed request is still answered normally";

    // Each setFaults call replaces the previous settings and starts counting again. everyNth 2
    // faults the 2nd and 4th of four requests, limit 2 faults only the first two, and after 2 lets
    // two through before faulting all the rest.
    sim->setFaults({{"status", 503}, {"everyNth", 2}});
    std::vector<int> statuses;
    for (int i = 0; i < 4; ++i)
        statuses.push_back(pos(command("locationlist")).status);
    EXPECT_EQ(statuses, (std::vector<int>{200, 503, 200, 503}));

    sim->setFaults({{"status", 500}, {"limit", 2}});
    statuses.clear();
    for (int i = 0; i < 3; ++i)
        statuses.push_back(pos(command("locationlist")).status);
    EXPECT_EQ(statuses, (std::vector<int>{500, 500, 200}));

    sim->setFaults({{"status", 500}, {"after", 2}});
    statuses.clear();
    for (int i = 0; i < 4; ++i)
        statuses.push_back(pos(command("locationlist")).status);
    EXPECT_EQ(statuses, (std::vector<int>{200, 200, 500, 500}));

    sim->clearFaults();
    EXPECT_EQ(pos(command("locationlist")).status, 200);
    // The control endpoint rejects a fault setting of the wrong type with HTTP 400.
    EXPECT_EQ(sim->control("POST", QStringLiteral("/sim/faults"), "{\"status\": \"high\"}").status, 400);
}

TEST(BackofficeSimPaging, TwoHundredFiftyProductsComeInPagesAtOffsets0_100_200) {
    // Uses its own simulator with a generated catalogue of 250 products rather than the suite's
    // shared one.
    simtesting::SimOptions options;
    options.products = 250;
    SimProcess sim(options);
    ASSERT_TRUE(sim.start()) << sim.lastError().toStdString();
    const QUrl posUrl(sim.baseUrl().toString() + QStringLiteral("/api/v2/posapi/"));

    std::set<std::string> codes;
    long long offset = 0;
    std::vector<long long> offsets;
    // The offset advances by the number of items actually received, as a paging client would.
    // Pages of 100, 100 and 50 give offsets 0, 100 and 200 before reaching 250. An empty page also
    // ends the loop, so a short catalogue cannot loop forever.
    while (true) {
        offsets.push_back(offset);
        const auto page = send(posUrl, sim.sslConfiguration(),
                               ordered_json{{"command", "listitemsbylimit"},
                                            {"api", "demo-api-key"},
                                            {"username", "demo"},
                                            {"limit", 100},
                                            {"offset", offset}})
                              .json()["data"];
        ASSERT_EQ(page["numberofproducts"], 250);
        EXPECT_EQ(page.contains("companyname"), offset == 0) << "shop data only on the first page";
        for (const auto& item : page["items"])
            codes.insert(item["productCode"].get<std::string>());
        offset += static_cast<long long>(page["items"].size());
        if (offset >= 250 || page["items"].empty())
            break;
    }
    EXPECT_EQ(offsets, (std::vector<long long>{0, 100, 200}));
    EXPECT_EQ(codes.size(), 250u) << "no product repeated or skipped across pages";
    // Exactly three catalogue requests must have been needed.
    EXPECT_EQ(sim.stats()["commands"]["listitemsbylimit"], 3);
}

TEST(BackofficeSimGenerated, GeneratedCatalogueHasWeighedItemsOptionsAndTiers) {
    simtesting::SimOptions options;
    options.products = 120;
    SimProcess sim(options);
    ASSERT_TRUE(sim.start()) << sim.lastError().toStdString();
    // A limit of 1000 exceeds the 120 products, so one page holds all of them.
    const auto data = send(QUrl(sim.baseUrl().toString() + QStringLiteral("/api/v2/posapi/")), sim.sslConfiguration(),
                           ordered_json{{"command", "listitemsbylimit"},
                                        {"api", "demo-api-key"},
                                        {"username", "demo"},
                                        {"limit", 1000},
                                        {"offset", 0}})
                          .json()["data"];
    ASSERT_EQ(data["items"].size(), 120u);
    std::set<std::string> codes, barcodes, categoryCodes;
    for (const auto& c : data["Category"])
        categoryCodes.insert(c["categoryCode"].get<std::string>());
    int weighed = 0, withOptions = 0, withTiers = 0;
    for (const auto& item : data["items"]) {
        codes.insert(item["productCode"].get<std::string>());
        const auto barcode = item["productBarcode"].get<std::string>();
        barcodes.insert(barcode);
        // Barcodes are either 5 or 13 characters long, and the 5-character ones are counted as
        // weighed items.
        EXPECT_TRUE(barcode.size() == 5 || barcode.size() == 13) << barcode;
        weighed += barcode.size() == 5;
        withOptions += !item["salesoptionName"].get<std::string>().empty();
        // A product has tiers only when discountMatrix is an array; otherwise it is the empty
        // string.
        withTiers += item["discountMatrix"].is_array();
        // Every item's category must appear in the category list, and its colour code must be six
        // characters long.
        EXPECT_TRUE(categoryCodes.count(item["productCategory"].get<std::string>()));
        EXPECT_EQ(item["productCategorybgColorCode"].get<std::string>().size(), 6u);
    }
    EXPECT_EQ(codes.size(), 120u);
    EXPECT_EQ(barcodes.size(), 120u);
    EXPECT_GT(weighed, 0);
    EXPECT_GT(withOptions, 0);
    EXPECT_GT(withTiers, 0);
    EXPECT_FALSE(data["salescategory"][0].empty());
}

TEST(BackofficeSimRestart, ComesBackOnTheSamePortWithWhatItReceivedAndDumpsIt) {
    simtesting::SimOptions options;
    // Faults passed as command-line flags refuse every second request, scoped to refunds and till
    // logs, so the sale uploads here are unaffected.
    options.extraArgs = {QStringLiteral("--refuse"), QStringLiteral("--every-nth"), QStringLiteral("2"),
                         QStringLiteral("--fault-commands"), QStringLiteral("newposrefund,posopencloselog")};
    SimProcess sim(options);
    ASSERT_TRUE(sim.start()) << sim.lastError().toStdString();
    const auto port = sim.port();
    const auto faultsAtStart =
        ordered_json::parse(sim.control("GET", QStringLiteral("/sim/faults")).body.toStdString());
    EXPECT_EQ(faultsAtStart["refuse"], true) << "faults given as flags are active from the start";
    EXPECT_EQ(faultsAtStart["everyNth"], 2);
    EXPECT_EQ(faultsAtStart["commands"], (ordered_json{"newposrefund", "posopencloselog"}));
    const QUrl posUrl(sim.baseUrl().toString() + QStringLiteral("/api/v2/posapi/"));
    EXPECT_EQ(send(posUrl, sim.sslConfiguration(), invoice("20250307090503")).json()["data"]["status"], "success");

    // After stop() the port no longer accepts connections, which the next send reports as a
    // refused connection.
    sim.stop();
    const auto down = send(posUrl, sim.sslConfiguration(), invoice("20250307090504"));
    EXPECT_EQ(down.error, QNetworkReply::ConnectionRefusedError) << "network down";

    // dump() still returns what the stopped simulator received, with the API key nulled in the
    // stored document.
    const auto dumped = sim.dump();
    ASSERT_EQ(dumped["invoices"].size(), 1u);
    EXPECT_EQ(dumped["invoices"][0]["filename"], "20250307090503");
    EXPECT_EQ(dumped["invoices"][0]["document"]["api"], nullptr);

    // Restarting keeps both the port and what was received. Reposting the first filename adds no
    // entry but raises its count to 2, while the new filename makes the second entry.
    ASSERT_TRUE(sim.start()) << sim.lastError().toStdString();
    EXPECT_EQ(sim.port(), port);
    EXPECT_EQ(send(posUrl, sim.sslConfiguration(), invoice("20250307090503")).json()["data"]["status"], "success");
    EXPECT_EQ(send(posUrl, sim.sslConfiguration(), invoice("20250307090504")).json()["data"]["status"], "success");
    EXPECT_EQ(sim.received()["invoices"].size(), 2u);
    EXPECT_EQ(sim.postCount(QStringLiteral("20250307090503")), 2);
}

} // namespace
