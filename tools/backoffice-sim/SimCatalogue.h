#pragma once

#include <QString>
#include <functional>
#include <nlohmann/json.hpp>

// The back office's master data: company details, categories, sales categories, cashier users, sign-in
// accounts, products, customers, contacts and locations. Products, categories, customers, contacts and
// locations are kept in the wire form the till reads, so they are served as they are.
//
// File layout (see tests/fixtures/backoffice-sim/catalogue.json):
//   {"company": {companyname, address1, ...}, "categories": [...], "salescategories": {"id": "name", ...},
//    "users": [{username, Blocked, realname, pin}], "accounts": [{username, password, useremail, companyemail,
//    expensemodule, expensescreditlimit}], "products": [...], "customers": [...], "contacts": [...],
//    "locations": [...]}
struct SimCatalogue {
    nlohmann::ordered_json company = nlohmann::ordered_json::object();
    nlohmann::ordered_json categories = nlohmann::ordered_json::array();
    nlohmann::ordered_json salescategories = nlohmann::ordered_json::object();
    nlohmann::ordered_json users = nlohmann::ordered_json::array();
    nlohmann::ordered_json accounts = nlohmann::ordered_json::array();
    nlohmann::ordered_json products = nlohmann::ordered_json::array();
    // A generated catalogue makes its products on demand (100,000 products start instantly); when set, these
    // replace `products`.
    long long generatedCount = 0;
    std::function<nlohmann::ordered_json(long long)> generatedProduct;
    nlohmann::ordered_json customers = nlohmann::ordered_json::array();
    nlohmann::ordered_json contacts = nlohmann::ordered_json::array();
    nlohmann::ordered_json locations = nlohmann::ordered_json::array();

    // Reads a catalogue file; throws std::runtime_error naming the problem.
    static SimCatalogue fromFile(const QString& path);
    static SimCatalogue fromJson(const nlohmann::ordered_json& json);

    long long productCount() const;
    nlohmann::ordered_json productAt(long long index) const;

    // One page of "listitemsbylimit": the "data" object. The first page (offset 0) also carries the company
    // members, "Category", "users" and "salescategory".
    nlohmann::ordered_json productPage(long long limit, long long offset) const;

    // The account with this user name and password, or null.
    const nlohmann::ordered_json* findAccount(const std::string& username, const std::string& password) const;
};

// The documented demo sign-in, always present in a generated catalogue.
inline constexpr const char* kDemoUser = "demo";
inline constexpr const char* kDemoPassword = "demo1234";
inline constexpr const char* kDemoPin = "1234";
