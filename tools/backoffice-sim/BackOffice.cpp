/*
 * Answers back-office simulator requests without HTTP. handle checks that the body is a JSON
 * object, routes by endpoint and command text and compares the API key, then dispatches to
 * authenticate, addCustomer or pos. pos serves catalogue pages, customer and contact lists and
 * locations from the SimCatalogue, and passes document posts to upload. upload validates them with
 * documentProblem, names them with documentIdentity and keeps a key-free copy in the shared
 * SimStore. Refusals go through refusal so that each command's error matches the shape of its
 * success reply.
 */
#include "BackOffice.h"

#include <algorithm>
#include <utility>

using nlohmann::ordered_json;

namespace {

// Refusal text for an API key that does not match, shared by the configuration and POS paths.
const std::string kWrongKey = "Invalid API key";

// True only when j is an object holding key as a string; a number or null under that key counts as
// absent.
bool isText(const ordered_json& j, const char* key) {
    return j.is_object() && j.contains(key) && j.at(key).is_string();
}

// Gives the fallback, empty by default, for anything isText rejects, so callers test presence by
// comparing with empty.
std::string textOr(const ordered_json& j, const char* key, const std::string& fallback = {}) {
    return isText(j, key) ? j.at(key).get<std::string>() : fallback;
}

// limit/offset arrive as integers; a numeric text is accepted as a lenient server would.
long long integerMember(const ordered_json& body, const char* key, long long fallback) {
    // An absent key gives the fallback; a present one is read according to its JSON type.
    if (!body.contains(key))
        return fallback;
    const auto& v = body.at(key);
    if (v.is_number_integer())
        return v.get<long long>();
    // A floating value is truncated toward zero by the cast, so 2.9 gives 2 and -2.9 gives -2.
    if (v.is_number())
        return static_cast<long long>(v.get<double>());
    // Text is trimmed before parsing, so " 50 " gives 50, while "50 items" fails and gives the
    // fallback. Any other type, such as null or an array, also gives the fallback.
    if (v.is_string()) {
        bool ok = false;
        const auto n = QString::fromStdString(v.get<std::string>()).trimmed().toLongLong(&ok);
        return ok ? n : fallback;
    }
    return fallback;
}

// Keeps only ASCII digits, so "07700 900137" becomes "07700900137"; phone numbers are compared
// this way regardless of spacing.
std::string digitsOnly(const std::string& s) {
    std::string out;
    std::copy_if(s.begin(), s.end(), std::back_inserter(out), [](char c) { return c >= '0' && c <= '9'; });
    return out;
}

// The stored copy never holds the API key, just as the till's own stored documents do not.
ordered_json withoutKey(ordered_json doc) {
    // The member is kept but set to null, so the stored document has the same keys as the one
    // posted.
    if (doc.contains("api"))
        doc["api"] = nullptr;
    if (doc.contains("param") && doc["param"].is_object() && doc["param"].contains("api"))
        doc["param"]["api"] = nullptr;
    return doc;
}

// Members of extra are copied into data after status and message. For example, {"refundno": "R1"}
// yields {"data": {"status": "success", "message": ..., "refundno": "R1"}, "message": "success"}.
ordered_json accepted(const std::string& message, ordered_json extra = ordered_json::object()) {
    ordered_json data = {{"status", "success"}, {"message", message}};
    for (auto& [k, v] : extra.items())
        data[k] = v;
    return {{"data", data}, {"message", "success"}};
}

// Why a delivered document cannot be accepted, or empty when it can.
std::string documentProblem(const std::string& command, const ordered_json& body) {
    // Checks run in order, and the first failure is returned. Invoices carry filename at the top
    // level and one order in a param list. Refunds carry filename inside a param object. Till logs
    // need a top-level filename plus param.date.
    if (command == "makeinvoice" || command == "makeinvoicewithserial") {
        if (textOr(body, "filename").empty())
            return "filename missing";
        if (!body.contains("param") || !body["param"].is_array() || body["param"].size() != 1 ||
            !body["param"][0].is_object())
            return "param must be a list holding one order";
        if (!body["param"][0].contains("orderlines") || !body["param"][0]["orderlines"].is_array())
            return "orderlines missing";
        if (!body.contains("payment") || !body["payment"].is_array())
            return "payment must be a list";
        return {};
    }
    if (command == "newposrefund") {
        if (!body.contains("param") || !body["param"].is_object())
            return "param must be an object";
        if (textOr(body["param"], "filename").empty())
            return "filename missing";
        if (!body["param"].contains("orderlines") || !body["param"]["orderlines"].is_array())
            return "orderlines missing";
        return {};
    }
    if (command == "posopencloselog") {
        if (textOr(body, "filename").empty())
            return "filename missing";
        if (!body.contains("param") || !body["param"].is_object())
            return "param must be an object";
        if (textOr(body["param"], "date").empty())
            return "param.date missing";
        return {};
    }
    // upload is reached only with the four upload command names, so this line is not hit from pos.
    return {};
}

} // namespace

// The catalogue is moved in and owned; the store is held by reference and must outlive this
// object.
BackOffice::BackOffice(SimCatalogue catalogue, SimStore& store, QString apiKey)
    : catalogue_(std::move(catalogue)), store_(store), apiKey_(std::move(apiKey)) {}

std::string BackOffice::commandOf(const ordered_json& body) {
    return textOr(body, "command");
}

// Uses the same filename locations as documentProblem, so a document that passed those checks has
// an identity; an empty filename or another command gives nullopt.
std::optional<std::pair<SimStore::Kind, QString>> BackOffice::documentIdentity(const ordered_json& body) {
    const auto command = commandOf(body);
    std::string filename;
    SimStore::Kind kind;
    if (command == "makeinvoice" || command == "makeinvoicewithserial") {
        kind = SimStore::Kind::Invoice;
        filename = textOr(body, "filename");
    } else if (command == "newposrefund") {
        kind = SimStore::Kind::Refund;
        filename = body.contains("param") ? textOr(body["param"], "filename") : std::string();
    } else if (command == "posopencloselog") {
        kind = SimStore::Kind::TillLog;
        filename = textOr(body, "filename");
    } else {
        return std::nullopt;
    }
    if (filename.empty())
        return std::nullopt;
    return std::make_pair(kind, QString::fromStdString(filename));
}

ordered_json BackOffice::refusal(const std::string& command, const std::string& message) {
    if (command == "authenticate" || command == "listitemsbylimit")
        return {{"status", "error"}, {"message", message}};
    if (command == "locationlist")
        return {{"Status", "ERROR"}, {"message", message}};
    return {{"data", {{"status", "error"}, {"message", message}}}, {"message", message}};
}

BackOffice::Result BackOffice::handle(Endpoint endpoint, const ordered_json& body) {
    // Malformed requests get HTTP 400, while key and content refusals below come back as 200 with
    // an error body.
    if (!body.is_object())
        return {400, {{"status", "error"}, {"message", "The request must be a JSON object"}}};
    const auto command = commandOf(body);
    switch (endpoint) {
    case Endpoint::Authentication:
        // The authentication endpoint needs no API key. An unknown command there gets a flat error
        // rather than refusal, which would nest it under data.
        if (command != "authenticate")
            return {400, {{"status", "error"}, {"message", "Unknown command: " + command}}};
        return authenticate(body);
    case Endpoint::Configuration:
        if (command != "addcustomer")
            return {400, refusal(command, "Unknown command: " + command)};
        // For addcustomer the key is compared after the command check, so an unknown command gets
        // 400 even when the key is wrong.
        if (textOr(body, "api") != apiKey_.toStdString())
            return {200, refusal(command, kWrongKey)};
        return addCustomer(body);
    case Endpoint::Pos:
        break;
    }
    // Only the POS endpoint reaches here. The command list is checked before the key, so an
    // unlisted name gets 400 whatever the key.
    static const char* known[] = {"listitemsbylimit", "getDebtorsListbyMobile", "getContactList", "locationlist",
                                  "makeinvoice",      "makeinvoicewithserial",  "newposrefund",   "posopencloselog"};
    if (std::find(std::begin(known), std::end(known), command) == std::end(known))
        return {400, refusal(command, "Unknown command: " + command)};
    bool keyOk = textOr(body, "api") == apiKey_.toStdString();
    // A till log carries the key twice; both copies must be filled in.
    if (command == "posopencloselog" && body.contains("param") && body["param"].is_object())
        keyOk = keyOk && textOr(body["param"], "api") == apiKey_.toStdString();
    if (!keyOk)
        return {200, refusal(command, kWrongKey)};
    return pos(command, body);
}

// findAccount is given the username and password text, with a missing member read as empty. On
// success the reply hands out apiKey_, which later commands must send back. Missing expense
// members read as 0; present ones pass through with their JSON type, so the demo account's "500"
// stays text.
BackOffice::Result BackOffice::authenticate(const ordered_json& body) const {
    const auto* account = catalogue_.findAccount(textOr(body, "username"), textOr(body, "password"));
    if (!account)
        return {200, refusal("authenticate", "Invalid username or password")};
    return {200,
            {{"status", "approved"},
             {"message", "success"},
             {"api", apiKey_.toStdString()},
             {"username", account->value("username", std::string())},
             {"useremail", account->value("useremail", std::string())},
             {"companyemail", account->value("companyemail", std::string())},
             {"expensemodule", account->contains("expensemodule") ? account->at("expensemodule") : ordered_json(0)},
             {"expensescreditlimit",
              account->contains("expensescreditlimit") ? account->at("expensescreditlimit") : ordered_json(0)}}};
}

BackOffice::Result BackOffice::pos(const std::string& command, const ordered_json& body) {
    if (command == "listitemsbylimit") {
        // limit defaults to 100 and is clamped to 1..maxPage_, so 0 becomes 1 and, with the
        // default page size, 5000 becomes 1000. A negative offset becomes 0.
        const auto limit = std::clamp(integerMember(body, "limit", 100), 1LL, static_cast<long long>(maxPage_));
        const auto offset = std::max(integerMember(body, "offset", 0), 0LL);
        return {200, {{"status", "success"}, {"data", catalogue_.productPage(limit, offset)}}};
    }
    if (command == "getDebtorsListbyMobile")
        return {200, {{"data", {{"status", "success"}, {"data", customerDirectory(textOr(body, "phone"))}}}}};
    if (command == "getContactList")
        return {200, {{"data", {{"status", "success"}, {"contactList", catalogue_.contacts}}}}};
    if (command == "locationlist")
        return {200, {{"Status", "SUCCESS"}, {"data", {{"locationlist", catalogue_.locations}}}}};
    // Only the four upload commands are left at this point, because handle filtered on its known
    // list.
    return upload(command, body);
}

BackOffice::Result BackOffice::upload(const std::string& command, const ordered_json& body) {
    // Validation comes first so that identity below is set: documentProblem refuses every empty
    // filename for which documentIdentity would return nullopt.
    if (const auto problem = documentProblem(command, body); !problem.empty())
        return {200, refusal(command, "Invalid document: " + problem)};
    const auto identity = documentIdentity(body);
    // storeDocument receives the key-free copy and reports whether the name was new for that kind.
    // A repeated post is still answered as success; only the message changes.
    const bool isNew =
        store_.storeDocument(identity->first, identity->second, QString::fromStdString(command), withoutKey(body));
    const auto name = identity->second.toStdString();
    // The file name is echoed back under a key that depends on the command: refundno, logfile, or
    // invoiceno for both invoice commands.
    if (command == "newposrefund")
        return {200, accepted(isNew ? "Refund saved" : "Refund already received", {{"refundno", name}})};
    if (command == "posopencloselog")
        return {200, accepted(isNew ? "Log saved" : "Log already received", {{"logfile", name}})};
    return {200, accepted(isNew ? "Invoice saved" : "Invoice already received", {{"invoiceno", name}})};
}

BackOffice::Result BackOffice::addCustomer(const ordered_json& body) {
    // customerName must be non-empty text. Email, phone and street may be absent and are passed on
    // as empty strings.
    if (!body.contains("param") || !body["param"].is_object() || textOr(body["param"], "customerName").empty())
        return {200, refusal("addcustomer", "Invalid customer: customerName missing")};
    const auto& p = body["param"];
    const auto added = store_.addCustomer(QString::fromStdString(textOr(p, "customerName")),
                                          QString::fromStdString(textOr(p, "customerEmail")),
                                          QString::fromStdString(textOr(p, "customerPhone")),
                                          QString::fromStdString(textOr(p, "customerStreet1")), withoutKey(body));
    // The store returns the customer code whether the customer is new or existing, and the message
    // tells which; the status is success in both cases.
    return {200,
            {{"data", {{"status", "success"}, {"data", {{"customerCode", added.customerCode.toStdString()}}}}},
             {"message", added.isNew ? "Customer added" : "Customer already exists"}}};
}

// Catalogue customers come first, followed by those the store has added, in the order the store
// lists them.
ordered_json BackOffice::customerDirectory(const std::string& phone) const {
    ordered_json all = catalogue_.customers;
    for (auto& c : store_.customerDirectoryEntries())
        all.push_back(std::move(c));
    const auto wanted = digitsOnly(phone);
    // wanted is empty when phone is absent or holds no digits, and then every customer is
    // returned.
    if (wanted.empty())
        return all;
    ordered_json matching = ordered_json::array();
    for (const auto& c : all) {
        // Both sides are reduced to digits, so "07700 900137" matches "07700900137". Entries
        // without phone text, such as the CASH customer's null, reduce to empty and cannot match a
        // non-empty wanted.
        if (digitsOnly(textOr(c, "customerPhone")) == wanted)
            matching.push_back(c);
    }
    return matching;
}
