/*
 * Tests how record models convert between server JSON, database rows and their fields. fromJson
 * reads the server's field names, toMap produces an ordered Row of column name and value pairs,
 * and fromMap or fromTableMap read a row back. The tests pin down lenient number parsing,
 * MappingError naming the field when a text field has the wrong type, defaults for absent fields,
 * and the exact column order each model writes.
 */
#include "models/CategoryModel.h"
#include "models/CustomerContactModel.h"
#include "models/CustomerModel.h"
#include "models/DiscountMatrixModel.h"
#include "models/FilterData.h"
#include "models/InvoiceModel.h"
#include "models/LocationModel.h"
#include "models/MappingError.h"
#include "models/OpenCloseModel.h"
#include "models/ProductModel.h"
#include "models/ProductSalesModel.h"
#include "models/SalesCategoryModel.h"
#include "models/UserModel.h"

#include <QSignalSpy>
#include <gtest/gtest.h>
#include <limits>

using json = nlohmann::ordered_json;

namespace {

// A complete product in the server's shape, including its spelling prodcutName. Text, numeric and
// null values are spread over the fields, so each test can change one field from a known good
// base.
json serverProduct() {
    return json::parse(R"({
        "productCode": "P1", "productBarcode": "500", "prodcutName": "Tea", "productDescription": "Green",
        "productPrice": "2.50", "productCategory": "Drinks", "productQuantity": 1, "productTaxRate": "20",
        "productLocationCode": "L1", "productDiscountPercent": null, "productQuantityBreakup": "x",
        "productCategorybgColorCode": "#fff", "productCategorytextColorCode": "#000",
        "serialnumberscount": "3", "controlled": 1, "serialised": "no",
        "salescategoryName": "Hot", "salesoptionName": 7 })");
}

// Collects a Row's column names in order by walking its name and value pairs.
QStringList keys(const Row& row) {
    QStringList out;
    for (const auto& [k, v] : row)
        out << k;
    return out;
}

} // namespace

// A row price can be a double, an integer or numeric text, including padded text; unreadable or
// absent values read as 0.
TEST(ProductModel, NumbersAreParsedLenientlyFromRows) {
    const struct {
        QVariant stored;
        double price;
    } cases[] = {
        {QVariant(12.5), 12.5},
        {QVariant(QStringLiteral("7.25")), 7.25},
        {QVariant(QStringLiteral("abc")), 0},
        {QVariant(), 0},
        {QVariant(qlonglong(4)), 4},
        {QVariant(QStringLiteral(" 3 ")), 3},
    };
    for (const auto& c : cases) {
        QVariantMap row{{QStringLiteral("p_code"), QStringLiteral("A")}, {QStringLiteral("p_price"), c.stored}};
        EXPECT_DOUBLE_EQ(ProductModel::fromMap(row).p_price, c.price) << c.stored.toString().toStdString();
    }
}

// Texts that Qt reads as numbers without being one: a price "nan" would make every total on the till "nan".
TEST(ProductModel, NumbersThatAreNotFiniteReadAsZero) {
    // The same non-finite texts must read as zero on both the JSON path and the row path, for
    // price, tax rate and quantity.
    for (const char* text : {"nan", "NaN", "inf", "-inf", "+Infinity", " inf ", "1e999"}) {
        json item = serverProduct();
        item["productPrice"] = text;
        item["productTaxRate"] = text;
        item["productQuantity"] = text;
        const ProductModel fromServer = ProductModel::fromJson(item);
        EXPECT_EQ(fromServer.p_price, 0) << text;
        EXPECT_EQ(fromServer.p_Taxamount, 0) << text;
        EXPECT_EQ(fromServer.p_Quantity, 0) << text;
        const QVariantMap row{{QStringLiteral("p_code"), QStringLiteral("A")},
                              {QStringLiteral("p_price"), QString::fromLatin1(text)}};
        EXPECT_EQ(ProductModel::fromMap(row).p_price, 0) << text;
    }
    // A stored double that is itself infinite also reads as zero.
    const QVariantMap storedInfinity{{QStringLiteral("p_code"), QStringLiteral("A")},
                                     {QStringLiteral("p_price"), std::numeric_limits<double>::infinity()}};
    EXPECT_EQ(ProductModel::fromMap(storedInfinity).p_price, 0);
    // Discount tiers follow the same rule: nan and inf texts give zero.
    json tier = json::parse(R"({"discountcategory": "qty", "quantitybreak": "nan", "discountrate": "inf"})");
    const DiscountMatrixModel m = DiscountMatrixModel::fromJson(tier, QStringLiteral("P1"));
    EXPECT_EQ(m.quantityBreak, 0);
    EXPECT_EQ(m.discountRate, 0);
}

TEST(ProductModel, ServerJsonMapsEveryFieldAndKeepsNullWordForMissingSalesCategory) {
    const ProductModel p = ProductModel::fromJson(serverProduct());
    EXPECT_EQ(p.p_code, "P1");
    EXPECT_EQ(p.p_name, "Tea");
    EXPECT_EQ(p.p_desc, QStringLiteral("Green"));
    EXPECT_DOUBLE_EQ(p.p_price, 2.5);
    EXPECT_DOUBLE_EQ(p.p_Taxamount, 20);
    // The null discount percent reads as 0.
    EXPECT_DOUBLE_EQ(p.p_Discount, 0);
    // The text x in the quantity breakup reads as 0.
    EXPECT_DOUBLE_EQ(p.p_quantity_breakup, 0);
    EXPECT_EQ(p.p_serialnumberscount, 3);
    EXPECT_EQ(p.p_controlled, 1);
    // The serialised text no reads as 0.
    EXPECT_EQ(p.p_serialised, 0);
    // A numeric sales option is turned into text.
    EXPECT_EQ(p.p_salesoptionName, "7");
    // lastUpdated is set to the time of reading, checked to within five seconds.
    EXPECT_TRUE(p.lastUpdated.secsTo(QDateTime::currentDateTime()) < 5);

    json j = serverProduct();
    j.erase("salescategoryName");
    j.erase("productDescription");
    const ProductModel missing = ProductModel::fromJson(j);
    // A missing sales category becomes the word null, while a missing description stays absent.
    EXPECT_EQ(missing.p_salescategoryName, "null");
    EXPECT_FALSE(missing.p_desc.has_value());

    // Written to a row and read back, the word stays.
    QVariantMap row;
    // toMap gives ordered pairs, so they are copied into a QVariantMap before fromMap reads them.
    for (const auto& [k, v] : missing.toMap())
        row.insert(k, v);
    EXPECT_EQ(ProductModel::fromMap(row).p_salescategoryName, "null");
}

// A number where the server should send text throws MappingError, and field() gives the JSON key,
// not the column name.
TEST(ProductModel, WrongTypedServerTextFailsNamingTheField) {
    for (const char* field : {"productCode", "prodcutName", "productCategory", "productCategorytextColorCode"}) {
        json j = serverProduct();
        j[field] = 42;
        try {
            ProductModel::fromJson(j);
            ADD_FAILURE() << field << " accepted a number";
        } catch (const MappingError& e) {
            EXPECT_EQ(e.field(), QString::fromLatin1(field));
        }
    }
}

TEST(ProductModel, RowHoldsEighteenColumnsInOrderWithoutDiscountMatrix) {
    // Eighteen columns come out in this order, and the discount matrix is not among them.
    const Row row = ProductModel::fromJson(serverProduct()).toMap();
    EXPECT_EQ(keys(row), (QStringList{"p_code", "p_barcode", "p_name", "p_desc", "p_price", "p_Category", "p_Quantity",
                                      "p_Taxamount", "p_Locationcode", "p_Discount", "p_quantity_breakup",
                                      "p_category_color", "p_category_text_color", "p_serialnumberscount",
                                      "p_controlled", "p_serialised", "p_salescategoryName", "p_salesoptionName"}));
    // A default (null) text is written as "" so it never becomes SQL NULL.
    const Row empty = ProductModel{}.toMap();
    // The first column is the product code, and a default model still writes it as a non-null
    // string.
    EXPECT_FALSE(empty[0].second.toString().isNull());
}

// A row's lastupdated is parsed as an ISO date and time, and text that does not parse gives the
// start of 1970.
TEST(ProductModel, LastUpdatedFromRowOrEpoch) {
    QVariantMap row{{QStringLiteral("lastupdated"), QStringLiteral("2024-01-05T09:00:00")}};
    EXPECT_EQ(ProductModel::fromMap(row).lastUpdated, QDateTime(QDate(2024, 1, 5), QTime(9, 0)));
    row[QStringLiteral("lastupdated")] = QStringLiteral("garbage");
    EXPECT_EQ(ProductModel::fromMap(row).lastUpdated, QDateTime(QDate(1970, 1, 1), QTime(0, 0)));
}

TEST(CustomerModel, TaxExemptionRewardsAndSyncFromServer) {
    const struct {
        json in;
        // Tax exemption compares the trimmed group name with exempt in any case, and an absent
        // group means not exempt.
        int exempt;
    } cases[] = {
        {json{{"taxgroupname", "  exempt "}}, 1},
        {json{{"taxgroupname", "EXEMPT"}}, 1},
        {json{{"taxgroupname", "standard"}}, 0},
        {json::object(), 0},
    };
    for (const auto& c : cases)
        EXPECT_EQ(CustomerModel::fromJson(c.in).isTaxExempt, c.exempt) << c.in.dump();

    // Absent reward fields default to no and 0, sync defaults to false, and the phone stays
    // absent.
    const CustomerModel bare = CustomerModel::fromJson(json{{"customerName", "Ann"}, {"customerCode", "C1"}});
    EXPECT_EQ(bare.rewardprogramsstatus, QStringLiteral("no"));
    EXPECT_EQ(bare.rewardpoints, QStringLiteral("0"));
    EXPECT_FALSE(bare.isSynced);
    EXPECT_FALSE(bare.Cust_phone.has_value());

    // A SyncedAt with milliseconds is parsed, and rewardpoints stays text.
    const CustomerModel synced = CustomerModel::fromJson(
        json{{"isSynced", true}, {"SyncedAt", "2024-01-05T09:00:00.000"}, {"rewardpoints", "12"}});
    EXPECT_TRUE(synced.isSynced);
    ASSERT_TRUE(synced.SyncedAt.has_value());
    EXPECT_EQ(*synced.SyncedAt, QDateTime(QDate(2024, 1, 5), QTime(9, 0)));
    EXPECT_EQ(synced.rewardpoints, QStringLiteral("12"));
}

TEST(CustomerModel, RowsReadSyncOnlyForOneAndLenientDates) {
    const struct {
        QVariant isSynced;
        bool expected;
    } cases[] = {{1, true}, {0, false}, {-1, false}, {QVariant(), false}};
    for (const auto& c : cases) {
        QVariantMap row{{QStringLiteral("Cust_code"), QStringLiteral("C")}, {QStringLiteral("isSynced"), c.isSynced}};
        EXPECT_EQ(CustomerModel::fromTableMap(row).isSynced, c.expected) << c.isSynced.toString().toStdString();
    }
    // A SyncedAt that does not parse is left absent instead of failing, and rowid is read from the
    // row as well.
    QVariantMap row{{QStringLiteral("SyncedAt"), QStringLiteral("not a date")}, {QStringLiteral("rowid"), 7}};
    const CustomerModel c = CustomerModel::fromTableMap(row);
    EXPECT_FALSE(c.SyncedAt.has_value());
    EXPECT_EQ(c.rowid, 7);
}

TEST(CustomerModel, RowAndJsonKeyOrder) {
    CustomerModel c;
    c.Cust_code = "C1";
    c.Cust_name = "Ann";
    c.isSynced = true;
    c.rowid = 5;
    // Rows and JSON share this column order, and rowid is set but appears in neither.
    const QStringList order{"Cust_code",   "Cust_name",    "Cust_email",           "Cust_phone",
                            "isTaxExempt", "rewardpoints", "rewardprogramsstatus", "Cust_address",
                            "isSynced",    "SyncedAt"};
    EXPECT_EQ(keys(c.toMap()), order);
    // In the row, the true isSynced is written as 1, while in JSON it stays true.
    EXPECT_EQ(rowValue(c.toMap(), "isSynced").toInt(), 1);
    // An unset optional text is written as a null value.
    EXPECT_TRUE(rowValue(c.toMap(), "Cust_email").isNull());
    const json j = c.toJson();
    QStringList jsonKeys;
    for (const auto& [k, v] : j.items())
        jsonKeys << QString::fromStdString(k);
    EXPECT_EQ(jsonKeys, order);
    EXPECT_EQ(j["isSynced"], true);
}

TEST(InvoiceModel, AmountsMustBeNumbers) {
    QVariantMap row{{"id", 3},
                    {"transactionNumber", "20240105090000"},
                    {"transactionDateTime", "2024-01-05T09:00:00"},
                    {"invoiceData", "{}"},
                    {"type", "CASH"},
                    {"cashTendered", 10.0},
                    {"cardTendered", 0},
                    {"invoiceAmount", 9.5},
                    {"isSent", 0},
                    {"username", "ann"},
                    {"isRefund", 0}};
    const InvoiceModel inv = InvoiceModel::fromMap(row);
    EXPECT_EQ(inv.id, 3);
    EXPECT_DOUBLE_EQ(inv.invoiceAmount, 9.5);
    EXPECT_FALSE(inv.sentAt.has_value());

    // Each amount field is tested twice, once removed from the row and once set to text, and both
    // must throw MappingError.
    for (const char* field : {"cashTendered", "cardTendered", "invoiceAmount"}) {
        for (const QVariant& bad : {QVariant(), QVariant(QStringLiteral("ten"))}) {
            QVariantMap broken = row;
            if (bad.isValid())
                broken[field] = bad;
            else
                broken.remove(field);
            EXPECT_THROW(InvoiceModel::fromMap(broken), MappingError) << field;
        }
    }
    // sentAt, errorMessage and errorAt are written even when unset, so a row always has all
    // fourteen columns.
    EXPECT_EQ(keys(inv.toMap()), (QStringList{"id", "invoiceData", "transactionNumber", "transactionDateTime", "type",
                                              "cashTendered", "cardTendered", "invoiceAmount", "isSent", "sentAt",
                                              "errorMessage", "errorAt", "username", "isRefund"}));
    InvoiceModel fresh;
    // A default invoice writes a null id.
    EXPECT_TRUE(rowValue(fresh.toMap(), "id").isNull());
}

TEST(DiscountMatrixModel, QuantityBreakMustArriveAsText) {
    // quantitybreak is read from text, so "5" gives 5, while discountrate takes the number 2.5 as
    // it is.
    const DiscountMatrixModel t = DiscountMatrixModel::fromJson(
        json{{"discountcategory", "A"}, {"quantitybreak", "5"}, {"discountrate", 2.5}}, "P1");
    EXPECT_EQ(t.p_code, "P1");
    EXPECT_DOUBLE_EQ(t.quantityBreak, 5);
    EXPECT_DOUBLE_EQ(t.discountRate, 2.5);
    // Text for quantitybreak that does not parse gives 0 instead of throwing.
    EXPECT_DOUBLE_EQ(
        DiscountMatrixModel::fromJson(json{{"quantitybreak", "many"}, {"discountrate", "x"}}, "P1").quantityBreak, 0);
    // A JSON number for quantitybreak throws, unlike discountrate.
    EXPECT_THROW(DiscountMatrixModel::fromJson(json{{"quantitybreak", 5}, {"discountrate", 1}}, "P1"), MappingError);
}

TEST(OtherRecords, RowKeyOrderAndServerShapes) {
    EXPECT_EQ(keys(CategoryModel::fromJson(json{{"categoryCode", "C"},
                                                {"categoryName", "N"},
                                                {"categorybgColorCode", "#1"},
                                                {"categorytextColorCode", "#2"}})
                       .toMap()),
              (QStringList{"Category_code", "Category_name", "Category_color", "Category_text_color"}));
    // A numeric category code is rejected in the same way as product text fields.
    EXPECT_THROW(CategoryModel::fromJson(json{{"categoryCode", 1}}), MappingError);

    // Two categories come back, the second being S2 with Cold, and the S3 object adds no third; an
    // empty array gives none.
    const auto sales = SalesCategoryModel::fromJsonList(json::parse(R"([{"S1": "Hot", "S2": "Cold"}, {"S3": "x"}])"));
    ASSERT_EQ(sales.size(), 2);
    EXPECT_EQ(sales[1].sid, "S2");
    EXPECT_EQ(sales[1].salescatName, "Cold");
    EXPECT_TRUE(SalesCategoryModel::fromJsonList(json::array()).isEmpty());

    EXPECT_EQ(
        keys(CustomerContactModel::fromJson(json{{"contactName", "Bo"}, {"customerCode", "C1"}}).toMap()),
        (QStringList{"customerCode", "contactName", "contactPosition", "contactPhone", "contactFax", "contactEmail"}));
    // A default open and close record still writes all five columns.
    EXPECT_EQ(keys(OpenCloseModel{}.toMap()), (QStringList{"id", "dates_1", "username", "action_1", "amount"}));

    // A numeric Blocked and pin are turned into text, and a missing pin stays absent.
    const UserModel u = UserModel::fromJson(json{{"username", "ann"}, {"Blocked", 0}, {"pin", 1234}});
    EXPECT_EQ(u.blocked, "0");
    EXPECT_EQ(u.pin, QStringLiteral("1234"));
    EXPECT_EQ(keys(u.toMap()), (QStringList{"username", "blocked", "realname", "pin"}));
    EXPECT_FALSE(UserModel::fromJson(json{{"username", "bo"}}).pin.has_value());

    // A numeric phone read from a row becomes text.
    const LocationModel loc = LocationModel::fromMap({{"locatCode", "L1"}, {"companyphone", 5551234}});
    EXPECT_EQ(loc.companyphone, QStringLiteral("5551234"));
    // JSON keeps this key order: a missing name is written as an empty string, while the other
    // missing texts are null.
    EXPECT_EQ(loc.toJson().dump(), R"({"locatCode":"L1","locatName":"","locatDesc":null,"companyaddress1":null,)"
                                   R"("companyaddress2":null,"companyphone":"5551234"})");

    // A missing Qty reads as 0.
    const ProductSalesModel sold = ProductSalesModel::fromJson(json{{"stockid", "P1"}});
    EXPECT_EQ(sold.stockid, "P1");
    EXPECT_DOUBLE_EQ(sold.Qty, 0);
    EXPECT_DOUBLE_EQ(ProductSalesModel::fromJson(json{{"stockid", "P1"}, {"Qty", 2.5}}).Qty, 2.5);
}

TEST(FilterData, EachUpdateNotifies) {
    FilterData filter;
    QSignalSpy spy(&filter, &FilterData::changed);
    filter.updateSalesCategory("Hot");
    filter.updateCategory("Drinks");
    filter.updateSearchTerm("tea");
    // Each of the three update calls emits changed once and stores its value.
    EXPECT_EQ(spy.count(), 3);
    EXPECT_EQ(filter.salesCategory(), "Hot");
    EXPECT_EQ(filter.category(), "Drinks");
    EXPECT_EQ(filter.searchTerm(), "tea");
}
