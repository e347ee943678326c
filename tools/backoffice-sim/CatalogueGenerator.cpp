/*
 * Builds the simulator's demo catalogue from fixed tables. Company, users, one login account,
 * customers, contacts and two locations are stored as JSON, and product categories and sales
 * categories come from categorySpecs. Products are not stored as a list: generateProducts records
 * the count and a function that builds product i from i alone. That function picks the category by
 * i modulo the number of categories and draws prices and stock from a per-index hash. The first
 * kExtras indexes are coffee extras that coffee drinks list as options, and weighed categories
 * give some products five-digit scale codes instead of EAN-13 barcodes.
 */
#include "CatalogueGenerator.h"

#include <array>
#include <cmath>
#include <cstdio>
#include <vector>

using nlohmann::ordered_json;

namespace {

// code, name and the two colour fields become a category record and are copied onto each product.
// Prices are drawn between minPrice and maxPrice, and names join one of variants with one of
// items.
struct CategorySpec {
    const char* code;
    const char* name;
    const char* bg;
    const char* text;
    const char* salesCategory;
    double minPrice;
    double maxPrice;
    double taxRate;
    const char* weighPrefix; // first digit of the scale item codes of a weighed category, or null
    std::vector<const char*> items;
    std::vector<const char*> variants;
};

// Built once, on the first call. The order matters: generatedProduct maps an index to a category
// by position, and the last entry must be the coffee category that owns the extras and options.
const std::vector<CategorySpec>& categorySpecs() {
    static const std::vector<CategorySpec> specs = {
        {"BAK",
         "Bakery",
         "f4a261",
         "1d3557",
         "Food",
         0.6,
         6.5,
         0,
         nullptr,
         {"Sourdough Loaf", "Croissant", "Bagel", "Rye Bread", "Cinnamon Bun", "Baguette", "Muffin", "Scone", "Brioche",
          "Focaccia", "Pain au Chocolat", "Ciabatta"},
         {"Classic", "Wholemeal", "Seeded", "Mini", "Large", "Organic", "Rustic", "Farmhouse"}},
        {"DRK",
         "Drinks",
         "2a9d8f",
         "ffffff",
         "Beverages",
         0.8,
         4.5,
         20,
         nullptr,
         {"Sparkling Water", "Orange Juice", "Cola", "Lemonade", "Iced Tea", "Apple Juice", "Ginger Beer",
          "Still Water", "Energy Drink", "Tonic Water", "Smoothie", "Kombucha"},
         {"330ml", "500ml", "1L", "Zero", "Light", "Pressed", "Cloudy", "Sparkling"}},
        {"DEL",
         "Deli",
         "e76f51",
         "ffffff",
         "Weighed",
         1.5,
         28.0,
         0,
         "1",
         {"Cheddar", "Brie", "Salami", "Prosciutto", "Olives", "Hummus", "Smoked Ham", "Feta", "Chorizo", "Gouda",
          "Pastrami", "Stuffed Peppers"},
         {"Mature", "Mild", "Italian", "Spanish", "Greek", "Farmhouse", "Smoked", "Herbed"}},
        {"FRU",
         "Fruit & Veg",
         "8ab17d",
         "1d3557",
         "Weighed",
         0.3,
         7.5,
         0,
         "3",
         {"Apples", "Bananas", "Tomatoes", "Carrots", "Potatoes", "Onions", "Pears", "Grapes", "Lemons", "Courgettes",
          "Mushrooms", "Avocados"},
         {"Gala", "Loose", "Vine", "Baby", "Red", "Organic", "Local", "Sweet"}},
        {"DAI",
         "Dairy",
         "f1faee",
         "1d3557",
         "Food",
         0.5,
         5.0,
         0,
         nullptr,
         {"Whole Milk", "Butter", "Greek Yoghurt", "Double Cream", "Cream Cheese", "Free Range Eggs", "Skimmed Milk",
          "Creme Fraiche", "Oat Drink", "Cottage Cheese", "Kefir", "Custard"},
         {"1 pint", "2 pints", "250g", "500g", "Six", "Twelve", "Organic", "Light"}},
        {"SNK",
         "Snacks",
         "e9c46a",
         "264653",
         "Food",
         0.4,
         4.0,
         20,
         nullptr,
         {"Crisps", "Chocolate Bar", "Salted Nuts", "Flapjack", "Popcorn", "Pretzels", "Rice Cakes", "Biscuits",
          "Fruit Gums", "Cereal Bar", "Tortilla Chips", "Shortbread"},
         {"Sea Salt", "Cheese & Onion", "Dark", "Milk", "Honey", "Chilli", "Sharing", "Mini"}},
        {"HOU",
         "Household",
         "457b9d",
         "ffffff",
         "Non-Food",
         0.9,
         12.0,
         20,
         nullptr,
         {"Washing Up Liquid", "Kitchen Roll", "Bin Bags", "Light Bulb", "Batteries AA", "Sponges", "Toilet Roll",
          "Foil", "Cling Film", "Matches", "Candles", "Laundry Pods"},
         {"Eco", "Value", "Lemon", "Pack of 4", "Pack of 10", "Large", "Original", "Unscented"}},
        {"COF",
         "Coffee Bar",
         "6d4c41",
         "ffffff",
         "Beverages",
         1.8,
         4.2,
         20,
         nullptr,
         {"Latte", "Cappuccino", "Flat White", "Americano", "Espresso", "Mocha", "Hot Chocolate", "Chai Latte",
          "Macchiato", "Cortado", "Iced Latte", "Tea"},
         {"Regular", "Large", "Small", "Decaf", "Double", "Oat", "Vanilla", "Caramel"}},
    };
    return specs;
}

// Rounds to the nearest cent, so 3.14159 becomes 3.14.
double roundCents(double v) {
    return std::round(v * 100.0) / 100.0;
}

// Left-pads with zeros to width, and longer values are returned unchanged: pad(7, 3) is "007" and
// pad(12345, 3) is "12345".
std::string pad(long long value, int width) {
    std::string s = std::to_string(value);
    return s.size() < static_cast<size_t>(width) ? std::string(width - s.size(), '0') + s : s;
}

// Maps one product to the field names the till reads. Quantity breakup, serial count and the
// controlled and serialised flags are always 0, and every product is placed at location MAIN.
ordered_json product(const std::string& code, const std::string& barcode, const std::string& name,
                     const CategorySpec& cat, double price, double quantity, double discount,
                     const std::string& options, const ordered_json& tiers) {
    return {{"productCode", code},
            {"productBarcode", barcode},
            {"prodcutName", name},
            {"productDescription", name + " from the " + cat.name + " counter"},
            {"productPrice", price},
            {"productCategory", cat.code},
            {"productQuantity", quantity},
            {"productTaxRate", cat.taxRate},
            {"productLocationCode", "MAIN"},
            {"productDiscountPercent", discount},
            {"productQuantityBreakup", 0},
            {"productCategorybgColorCode", cat.bg},
            {"productCategorytextColorCode", cat.text},
            {"serialnumberscount", 0},
            {"controlled", 0},
            {"serialised", 0},
            {"salescategoryName", cat.salesCategory},
            {"salesoptionName", options},
            {"discountMatrix", tiers}};
}

// quantitybreak is passed as text, as in the two tiers built below.
ordered_json tier(const char* breakQty, double rate) {
    return {{"discountcategory", "QTY"}, {"quantitybreak", breakQty}, {"discountrate", rate}};
}

// A well-mixed 64-bit hash (splitmix64): product i's random draws depend on i alone, so any page can be
// made without making the ones before it.
double draw(long long index, int n) {
    // Each index owns eight consecutive hash inputs, so draws 0 to 7 of one index never share an
    // input with another index; the code uses n from 0 to 3.
    auto z = static_cast<unsigned long long>(index) * 8u + static_cast<unsigned>(n) + 0x9e3779b97f4a7c15ull;
    z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ull;
    z = (z ^ (z >> 27)) * 0x94d049bb133111ebull;
    z ^= z >> 31;
    // The top 53 bits divided by 2^53 give a double in [0, 1).
    return static_cast<double>(z >> 11) / static_cast<double>(1ull << 53);
}

// The extras take indexes 0 to 2, and every other product index is shifted down by kExtras before
// its category is picked.
constexpr int kExtras = 3;
const std::array<std::pair<const char*, double>, kExtras> kExtraItems = {
    {{"Extra Shot", 0.5}, {"Vanilla Syrup", 0.4}, {"Oat Milk", 0.35}}};

ordered_json generatedProduct(long long i, long long productCount) {
    const auto& specs = categorySpecs();
    const auto& coffee = specs.back();
    // Coffee extras come first so that every coffee drink can offer them as options.
    if (i < kExtras) {
        // Extras get codes OPT001 to OPT003 and EAN-13 barcodes starting 502, apart from the 501
        // range of ordinary products. Their stock is a fixed 500, and they take the coffee
        // category's tax and colours.
        const auto digits = "502" + pad(i, 9);
        return product("OPT" + pad(i + 1, 3), digits + std::to_string(ean13CheckDigit(digits)),
                       kExtraItems[static_cast<size_t>(i)].first, coffee, kExtraItems[static_cast<size_t>(i)].second,
                       500, 0, "", "");
    }
    const auto n = static_cast<long long>(specs.size());
    // Categories take turns. With eight categories, i = 3 is the first Bakery product, i = 10 the
    // first Coffee Bar product, and i = 11 the second Bakery product (k = 1).
    const auto& cat = specs[static_cast<size_t>((i - kExtras) % n)];
    const auto k = (i - kExtras) / n; // position within its category
    const auto items = static_cast<long long>(cat.items.size());
    const auto combos = items * static_cast<long long>(cat.variants.size());
    // The item changes fastest and the variant after each full pass of items. With 12 Bakery
    // items, k = 0 is "Classic Sourdough Loaf", k = 1 is "Classic Croissant" and k = 12 is
    // "Wholemeal Sourdough Loaf".
    std::string name =
        std::string(cat.variants[static_cast<size_t>((k / items) % static_cast<long long>(cat.variants.size()))]) +
        " " + cat.items[static_cast<size_t>(k % items)];
    // Once every variant and item pair is used, names repeat with a number: Bakery has 96 pairs,
    // so k = 96 is "Classic Sourdough Loaf No. 2".
    if (k >= combos)
        name += " No. " + std::to_string(k / combos + 1);

    // Weighed goods carry their 5-digit scale item code as barcode: the category's digit and a running number.
    const bool weighed = cat.weighPrefix != nullptr && k % 3 == 0 && k / 3 < 10000;
    std::string barcode;
    if (weighed) {
        // For example, Deli (prefix "1") at k = 6, which is i = 53, gets barcode "10002" and the
        // suffix " (per kg)".
        barcode = cat.weighPrefix + pad(k / 3, 4);
        name += " (per kg)";
    } else {
        // Twelve digits, 501 followed by the index padded to nine, plus the check digit: i = 3
        // gives "501000000003" and barcode "5010000000035".
        const auto digits = "501" + pad(i, 9);
        barcode = digits + std::to_string(ean13CheckDigit(digits));
    }
    // Draw 0 picks the price within the category's range; Drinks with a draw of 0.5 would cost 0.8
    // + 0.5 × 3.7 = 2.65.
    const double price = roundCents(cat.minPrice + draw(i, 0) * (cat.maxPrice - cat.minPrice));
    // A few products are oversold, as in a real shop whose stock counts lag behind.
    const double quantity = draw(i, 1) < 0.05 ? -std::floor(draw(i, 2) * 5) - 1 : std::floor(draw(i, 2) * 200);
    // Draw 3 gives about one product in ten a 10 percent discount.
    const double discount = draw(i, 3) < 0.1 ? 10.0 : 0.0;
    // Without tiers the field is an empty string rather than an empty list. Indexes ending in 7
    // get breaks at 5 and 10 for 10 and 15 percent.
    ordered_json tiers = "";
    if (i % 10 == 7)
        tiers = ordered_json::array({tier("5", 10), tier("10", 15)});
    std::string options;
    // Every second coffee drink (even k) lists the three extras as a single text value. The
    // productCount check leaves the options out of catalogues too small to hold the extras.
    if (&cat == &coffee && k % 2 == 0 && productCount > kExtras) {
        options = "[OPT001, OPT002, OPT003]";
    }
    // Product codes are the index plus one, padded to six digits: i = 3 gives "P000004".
    return product("P" + pad(i + 1, 6), barcode, name, cat, price, quantity, discount, options, tiers);
}

} // namespace

// Weights the digits 1, 3, 1, 3 from the left and reads at most twelve. For "501000000003" the sum
// is 5 + 1 + 3 × 3 = 15, so the digit is (10 - 5) % 10 = 5. A sum ending in 0 gives 0 rather than
// 10.
int ean13CheckDigit(const std::string& twelveDigits) {
    int sum = 0;
    for (size_t i = 0; i < twelveDigits.size() && i < 12; ++i)
        sum += (twelveDigits[i] - '0') * (i % 2 == 0 ? 1 : 3);
    return (10 - sum % 10) % 10;
}

// Replaces the catalogue's category lists. Sales categories get ids "1", "2" and so on in order of
// first appearance, so Food, Beverages, Weighed and Non-Food take 1 to 4, and repeated names are
// skipped.
void generateProducts(SimCatalogue& catalogue, int productCount) {
    catalogue.categories = ordered_json::array();
    catalogue.salescategories = ordered_json::object();
    int salesId = 1;
    for (const auto& cat : categorySpecs()) {
        catalogue.categories.push_back({{"categoryCode", cat.code},
                                        {"categoryName", cat.name},
                                        {"categorybgColorCode", cat.bg},
                                        {"categorytextColorCode", cat.text}});
        bool known = false;
        for (const auto& [id, name] : catalogue.salescategories.items())
            known = known || name == cat.salesCategory;
        if (!known)
            catalogue.salescategories[std::to_string(salesId++)] = cat.salesCategory;
    }
    // products is left empty, and generatedCount and generatedProduct take its place. The lambda
    // captures the count by value, so the catalogue can outlive this call.
    catalogue.products = ordered_json::array();
    catalogue.generatedCount = productCount;
    const long long count = productCount;
    catalogue.generatedProduct = [count](long long i) { return generatedProduct(i, count); };
}

// Assembles the fixed parts of the catalogue around generateProducts. The demo user and account
// take their name, PIN and password from the kDemo constants.
SimCatalogue generateCatalogue(int productCount) {
    SimCatalogue c;
    c.company = {{"companyname", "Pennywell Corner Shop"},
                 {"address1", "12 Market Street"},
                 {"address2", "Bristol BS1 4DJ"},
                 {"email", "hello@pennywell.test"},
                 {"phone", "0117 496 0123"},
                 {"companyno", "09876543"},
                 {"taxno", "GB123456789"},
                 {"returnpolicy", "Returns within 14 days with receipt"},
                 {"facebook", "pennywellshop"},
                 {"instagram", "@pennywellshop"},
                 {"defaultcurrency", "USD"},
                 {"restrictOversell", 0},
                 {"homedelivery", 0}};
    // The blocked user has a null real name and PIN, unlike the three active users.
    c.users = ordered_json::array({
        {{"username", kDemoUser}, {"Blocked", 0}, {"realname", "Demo Cashier"}, {"pin", kDemoPin}},
        {{"username", "sam"}, {"Blocked", 0}, {"realname", "Sam Carter"}, {"pin", "2468"}},
        {{"username", "alex"}, {"Blocked", 0}, {"realname", "Alex Moreno"}, {"pin", "1357"}},
        {{"username", "former"}, {"Blocked", 1}, {"realname", nullptr}, {"pin", nullptr}},
    });
    // Only the demo user has an account entry. authenticate passes its expense settings through as
    // given.
    c.accounts = ordered_json::array({{{"username", kDemoUser},
                                       {"password", kDemoPassword},
                                       {"useremail", "demo@pennywell.test"},
                                       {"companyemail", "hello@pennywell.test"},
                                       {"expensemodule", 1},
                                       {"expensescreditlimit", "500"}}});
    generateProducts(c, productCount);

    static const char* first[] = {"Olivia", "Noah", "Amelia", "George", "Isla",  "Arthur", "Ava",  "Muhammad",
                                  "Mia",    "Leo",  "Grace",  "Oscar",  "Freya", "Harry",  "Lily", "Jack"};
    static const char* last[] = {"Smith", "Jones",  "Patel",   "Williams", "Brown",  "Taylor", "Khan",  "Davies",
                                 "Evans", "Wilson", "Roberts", "Walker",   "Wright", "Hughes", "Green", "Hall"};
    // The CASH customer comes first, with null email, phone and address; the 24 generated
    // customers follow.
    c.customers = ordered_json::array();
    c.customers.push_back({{"customerCode", "CASH"},
                           {"customerName", "Cash Customer"},
                           {"customerEmail", nullptr},
                           {"customerPhone", nullptr},
                           {"taxgroupname", "STANDARD"},
                           {"rewardpoints", "0"},
                           {"rewardprogramstatus", "no"},
                           {"customerAddress", nullptr}});
    for (int i = 0; i < 24; ++i) {
        // Last names step by 7 modulo 16, which visits all sixteen before repeating, so i = 1 is
        // "Noah Davies". From i = 16 the first and last names both repeat, so i = 16 is again
        // "Olivia Smith", under a different code.
        const std::string name = std::string(first[i % 16]) + " " + last[(i * 7) % 16];
        std::string mail;
        for (char ch : name)
            mail += ch == ' ' ? '.' : static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
        c.customers.push_back({{"customerCode", "C" + pad(1001 + i, 5)},
                               {"customerName", name},
                               {"customerEmail", mail + "@example.test"},
                               {"customerPhone", "07700 9" + pad(i * 137 % 100000, 5)},
                               {"taxgroupname", i % 8 == 5 ? " exempt " : "STANDARD"},
                               {"rewardpoints", std::to_string(i * 15 % 400)},
                               {"rewardprogramstatus", i % 3 == 0 ? "yes" : "no"},
                               {"customerAddress", std::to_string(3 + i) + " Harbour Road, Bristol"}});
    }
    c.contacts = ordered_json::array();
    for (int i = 1; i <= 6; ++i) {
        // Contacts belong to customers 1 to 6, skipping CASH at index 0. Odd i gives a Buyer and
        // even i Accounts, and i = 1 gets phone "0117 496 0201".
        const auto& customer = c.customers[static_cast<size_t>(i)];
        c.contacts.push_back({{"customerCode", customer["customerCode"]},
                              {"contactName", std::string(first[(i + 5) % 16]) + " " + last[(i + 3) % 16]},
                              {"contactPosition", i % 2 ? "Buyer" : "Accounts"},
                              {"contactPhone", "0117 496 0" + pad(200 + i, 3)},
                              {"contactFax", nullptr},
                              {"contactEmail", "contact" + std::to_string(i) + "@example.test"}});
    }
    // MAIN matches the productLocationCode that every generated product carries.
    c.locations = ordered_json::array({{{"locatCode", "MAIN"},
                                        {"locatName", "Market Street"},
                                        {"locatDesc", "Main shop"},
                                        {"companyaddress1", "12 Market Street"},
                                        {"companyaddress2", "Bristol BS1 4DJ"},
                                        {"companyphone", "0117 496 0123"}},
                                       {{"locatCode", "HARB"},
                                        {"locatName", "Harbourside Kiosk"},
                                        {"locatDesc", "Summer kiosk"},
                                        {"companyaddress1", "1 Harbourside Walk"},
                                        {"companyaddress2", "Bristol BS1 5TY"},
                                        {"companyphone", "0117 496 0456"}}});
    return c;
}
