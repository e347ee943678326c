/*
 * Loads the catalogue from a JSON file or object, serves products by index from either the stored
 * array or a generator function, builds paged product answers and looks up sign-in accounts.
 * fromFile reads and parses the file, then hands the result to fromJson, which copies each known
 * top-level member after checking its kind. Members it does not find keep the empty defaults from
 * the header. productPage goes only through productCount and productAt, so it works the same for
 * stored and generated products.
 */
#include "SimCatalogue.h"

#include <QFile>
#include <algorithm>
#include <stdexcept>

using nlohmann::ordered_json;

SimCatalogue SimCatalogue::fromFile(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw std::runtime_error("cannot read catalogue " + path.toStdString() + ": " +
                                 file.errorString().toStdString());
    // Parsing with exceptions off yields a discarded value instead of throwing, so malformed text
    // becomes the runtime_error below, which names the file.
    const auto json = ordered_json::parse(file.readAll().toStdString(), nullptr, false);
    if (json.is_discarded())
        throw std::runtime_error("catalogue " + path.toStdString() + " is not valid JSON");
    return fromJson(json);
}

SimCatalogue SimCatalogue::fromJson(const ordered_json& json) {
    if (!json.is_object())
        throw std::runtime_error("a catalogue must be a JSON object");
    SimCatalogue c;
    // An absent key leaves the default empty value. A present key of the wrong kind throws, so
    // "products": {} is rejected rather than served as an empty list. Keys not taken here are
    // ignored.
    auto take = [&json](const char* key, ordered_json& into, bool wantArray) {
        if (!json.contains(key))
            return;
        const auto& value = json.at(key);
        if (wantArray ? !value.is_array() : !value.is_object())
            throw std::runtime_error(std::string("catalogue member \"") + key + "\" must be " +
                                     (wantArray ? "an array" : "an object"));
        into = value;
    };
    take("company", c.company, false);
    take("categories", c.categories, true);
    take("salescategories", c.salescategories, false);
    take("users", c.users, true);
    take("accounts", c.accounts, true);
    take("products", c.products, true);
    take("customers", c.customers, true);
    take("contacts", c.contacts, true);
    take("locations", c.locations, true);
    return c;
}

long long SimCatalogue::productCount() const {
    // A set generator wins over the stored array, and generatedCount is then the only source of
    // the total.
    return generatedProduct ? generatedCount : static_cast<long long>(products.size());
}

ordered_json SimCatalogue::productAt(long long index) const {
    // There is no bounds check here; callers must keep index within [0, productCount()).
    return generatedProduct ? generatedProduct(index) : products[static_cast<size_t>(index)];
}

ordered_json SimCatalogue::productPage(long long limit, long long offset) const {
    const auto total = productCount();
    // Both ends are clamped into [0, total], so any limit and offset give a valid, possibly empty
    // range. Example: with total 250, limit 100 and offset 200, begin is 200 and end is 250,
    // giving 50 items. With offset 300, begin and end are both 250 and there are no items. A
    // negative limit counts as 0.
    const auto begin = std::clamp(offset, 0LL, total);
    const auto end = std::clamp(begin + std::max(limit, 0LL), begin, total);

    ordered_json data;
    data["numberofproducts"] = total;
    ordered_json items = ordered_json::array();
    for (auto i = begin; i < end; ++i)
        items.push_back(productAt(i));
    data["items"] = std::move(items);
    // Only a request whose offset is exactly 0 gets the extras. A negative offset is clamped to
    // page from 0 but does not get them.
    if (offset == 0) {
        for (const char* key :
             {"companyname", "address1", "address2", "email", "phone", "companyno", "taxno", "returnpolicy", "facebook",
              "instagram", "defaultcurrency", "restrictOversell", "homedelivery"})
            data[key] = company.contains(key) ? company.at(key) : ordered_json();
        data["Category"] = categories;
        // The PIN travels (the till stores only its hash); sign-in passwords never do.
        ordered_json tillUsers = ordered_json::array();
        // Each user is copied by value, so erasing "password" leaves the stored users unchanged.
        for (auto user : users) {
            user.erase("password");
            tillUsers.push_back(std::move(user));
        }
        data["users"] = std::move(tillUsers);
        // The sales category object is sent as the single element of an array.
        data["salescategory"] = ordered_json::array({salescategories});
    }
    return data;
}

const ordered_json* SimCatalogue::findAccount(const std::string& username, const std::string& password) const {
    // A linear scan where the first account matching both fields wins; a member missing from an
    // account reads as an empty string. The returned pointer points into accounts and is valid
    // only while that array is unchanged.
    for (const auto& account : accounts) {
        if (account.value("username", std::string()) == username &&
            account.value("password", std::string()) == password)
            return &account;
    }
    return nullptr;
}
