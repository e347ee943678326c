#include "BackofficeFixture.h"
#include "backoffice/BackgroundTaskService.h"
#include "backoffice/CatalogueDownload.h"
#include "backoffice/DirectoryDownload.h"
#include "store/BaseRepository.h"
#include "store/CustomerRepository.h"
#include "store/PasswordHash.h"
#include "store/ProductsRepository.h"
#include "store/SettingsRepository.h"
#include "store/UserRepository.h"
#include "support/TestDatabase.h"

#include <QCoroTask>
#include <functional>

using nlohmann::ordered_json;

namespace {

class DownloadTest : public BackofficeTest {
protected:
    static int count(const char* table) {
        return BaseRepository(testDatabase(), QString::fromLatin1(table))
            .rawQuery(QStringLiteral("SELECT COUNT(*) AS n FROM ") + QLatin1String(table))
            .first()
            .value(QStringLiteral("n"))
            .toInt();
    }
    static qint64 cacheSize() {
        return BaseRepository(testDatabase(), QStringLiteral("Products"))
            .rawQuery(QStringLiteral("PRAGMA cache_size"))
            .value(0)
            .value(QStringLiteral("cache_size"))
            .toLongLong();
    }
    static QList<QVariantMap> rows(const char* table) {
        return BaseRepository(testDatabase(), QString::fromLatin1(table)).query();
    }
    CatalogueSummary catalogue() {
        auto ctx = context();
        return awaitTask(downloadCatalogue(ctx, progress_));
    }
    int customers() {
        auto ctx = context();
        return awaitTask(fetchAllCustomers(ctx, progress_));
    }
    int contacts() {
        auto ctx = context();
        return awaitTask(fetchAllCustomersContacts(ctx, progress_));
    }
    std::optional<int> locations() {
        auto ctx = context();
        return awaitTask(fetchAllLocations(ctx, progress_));
    }
    // The whole content of a table, to compare before and after a failed download.
    static QString snapshot(const char* table) {
        QStringList out;
        for (const QVariantMap& row : rows(table)) {
            QStringList cells;
            for (auto it = row.begin(); it != row.end(); ++it)
                cells << it.key() + QLatin1Char('=') + it.value().toString();
            out << cells.join(QLatin1Char(','));
        }
        return out.join(QLatin1Char('\n'));
    }

    RecordingProgress progress_;
};

TEST_F(DownloadTest, A250ProductCatalogueComesInThreePages) {
    simtesting::SimOptions options;
    options.products = 250;
    simtesting::SimProcess big(options);
    ASSERT_TRUE(big.start()) << big.lastError().toStdString();
    useSimulator(big);
    const qint64 cache = cacheSize();

    const CatalogueSummary summary = catalogue();
    EXPECT_EQ(summary.offsets, (QList<int>{0, 100, 200}));
    EXPECT_EQ(progress_.texts,
              (QStringList{QStringLiteral("Fetching products 0.0%"), QStringLiteral("Fetching products 40.0%"),
                           QStringLiteral("Fetching products 80.0%"), QStringLiteral("Fetching products 100.0%")}));
    EXPECT_EQ(progress_.opened, 1);
    EXPECT_EQ(progress_.closed, 1);
    EXPECT_EQ(summary.products, 250);
    EXPECT_EQ(count("Products"), 250);
    EXPECT_EQ(count("DiscountMatrix"), summary.tiers);

    // A second download replaces the catalogue instead of adding to it.
    progress_ = RecordingProgress();
    EXPECT_EQ(catalogue().offsets, (QList<int>{0, 100, 200}));
    EXPECT_EQ(count("Products"), 250);
    EXPECT_EQ(count("DiscountMatrix"), summary.tiers);
    EXPECT_EQ(count("Settings"), 14);

    // A failure on the second page leaves the whole catalogue as it was.
    big.setFaults({{"status", 500}, {"everyNth", 2}});
    EXPECT_THROW(catalogue(), DownloadError);
    EXPECT_EQ(count("Products"), 250);
    EXPECT_EQ(count("DiscountMatrix"), summary.tiers);

    // The download holds the page cache small while it writes, and gives it back.
    EXPECT_EQ(cacheSize(), cache);
}

// The till asks for the next pages before it has stored the current one, assuming full pages. A server that sends
// fewer products a page than asked puts them at other offsets: those pages are dropped and asked for again, and the
// catalogue arrives whole and in the server's order, the same as from a server that sends full pages.
TEST_F(DownloadTest, PagesShorterThanAskedStillBringTheWholeCatalogueInOrder) {
    simtesting::SimOptions options;
    options.products = 250;
    simtesting::SimProcess full(options);
    ASSERT_TRUE(full.start()) << full.lastError().toStdString();
    useSimulator(full);
    catalogue();
    const QString fromFullPages = snapshot("Products");
    const QString tiersFromFullPages = snapshot("DiscountMatrix");

    options.extraArgs = {QStringLiteral("--max-page"), QStringLiteral("60")};
    simtesting::SimProcess capped(options);
    ASSERT_TRUE(capped.start()) << capped.lastError().toStdString();
    useSimulator(capped);
    progress_ = RecordingProgress();
    const CatalogueSummary summary = catalogue();
    EXPECT_EQ(summary.products, 250);
    for (const int offset : {0, 60, 120, 180, 240})
        EXPECT_TRUE(summary.offsets.contains(offset)) << offset;
    EXPECT_EQ(progress_.texts.last(), QStringLiteral("Fetching products 100.0%"));
    EXPECT_EQ(snapshot("Products"), fromFullPages);
    EXPECT_EQ(snapshot("DiscountMatrix"), tiersFromFullPages);
}

// The grid's search after a download: what the search index finds equals what the LIKE rule finds, in order.
static void expectSearchesFindWhatLikeFinds(const char* when) {
    SCOPED_TRACE(when);
    ProductsRepository products(testDatabase());
    for (const char* search : {"a", "es", "cof", "Latte", "12", "zzq", "milk chocolate", "%e"}) {
        QStringList expected;
        for (const QVariantMap& row : products.findWithFilters(QString::fromUtf8(search), {}, {}))
            expected << row.value(QStringLiteral("p_code")).toString();
        auto pager = ProductTilePager::filtered(testDatabase(), QString::fromUtf8(search), {}, {});
        QStringList got;
        while (!pager->atEnd())
            for (const ProductTile& tile : pager->next(500))
                got << tile.p_code;
        EXPECT_EQ(got, expected) << search;
    }
}

// A large catalogue whose last page fails: the catalogue downloaded before is still there whole and searchable.
// The search index follows the download, an update and a delete.
TEST_F(DownloadTest, AFailureAtTheLastPageKeepsThePreviousCatalogueWholeAndSearchable) {
    simtesting::SimOptions options;
    options.products = 3000;
    simtesting::SimProcess big(options);
    ASSERT_TRUE(big.start()) << big.lastError().toStdString();
    useSimulator(big);

    catalogue();
    ASSERT_EQ(count("Products"), 3000);
    expectSearchesFindWhatLikeFinds("downloaded");
    const QString products = snapshot("Products");
    const QString tiers = snapshot("DiscountMatrix");

    // Every page but the last arrives (and is staged) before the failure.
    big.setFaults({{"status", 500}, {"after", 29}, {"commands", {"listitemsbylimit"}}});
    progress_ = RecordingProgress();
    EXPECT_THROW(catalogue(), DownloadError);
    EXPECT_EQ(progress_.texts.size(), 30); // 0 %, then one per page that arrived
    EXPECT_EQ(snapshot("Products"), products);
    EXPECT_EQ(snapshot("DiscountMatrix"), tiers);
    expectSearchesFindWhatLikeFinds("after the failed download");

    BaseRepository repo(testDatabase(), QStringLiteral("Products"));
    repo.rawQuery(QStringLiteral("UPDATE Products SET p_name = 'Zzq milk chocolate' WHERE rowid = 17"));
    repo.rawQuery(QStringLiteral("DELETE FROM Products WHERE rowid IN (SELECT rowid FROM Products WHERE p_name LIKE "
                                 "'%Latte%' LIMIT 3)"));
    expectSearchesFindWhatLikeFinds("after an update and a delete");
}

// The catalogue's tables as the file declares them: columns with their types, indexes and triggers (the new
// catalogue is written into new tables that take the old ones' place), and whatever a download staged beside them.
static QStringList catalogueLayout() {
    QStringList out;
    BaseRepository schema(testDatabase(), QStringLiteral("Products"));
    for (const char* table : {"Products", "DiscountMatrix"})
        for (const QVariantMap& c :
             schema.rawQuery(QStringLiteral("SELECT name, type FROM pragma_table_info('%1')").arg(table)))
            out << QString::fromLatin1(table) + QLatin1Char('.') + c.value(QStringLiteral("name")).toString() +
                       QLatin1Char(' ') + c.value(QStringLiteral("type")).toString();
    for (const QVariantMap& o : schema.rawQuery(QStringLiteral(
             "SELECT type, name, sql FROM sqlite_master WHERE (tbl_name IN ('Products', 'DiscountMatrix') AND type "
             "<> 'table') OR name LIKE 'Incoming%' ORDER BY type, name")))
        out << o.value(QStringLiteral("type")).toString() + QLatin1Char(' ') +
                   o.value(QStringLiteral("name")).toString() + QLatin1Char(' ') +
                   o.value(QStringLiteral("sql")).toString();
    return out;
}

// A download replaces the tables with new ones that keep the columns, indexes and search triggers of the old; nothing
// staged stays behind, whether the download succeeds or fails, nor what a stopped download left in the file.
TEST_F(DownloadTest, TheNewCatalogueKeepsTheTablesLayoutAndLeavesNothingStaged) {
    const QStringList fresh = catalogueLayout();
    ASSERT_TRUE(
        fresh.contains(QStringLiteral("index idx_products_barcode CREATE INDEX idx_products_barcode ON Products "
                                      "(p_barcode)")))
        << fresh.join(QLatin1Char('\n')).toStdString();
    BaseRepository repo(testDatabase(), QStringLiteral("Products"));
    repo.rawQuery(QStringLiteral("CREATE TABLE IncomingProducts (p_code TEXT)"));
    repo.rawQuery(QStringLiteral("INSERT INTO IncomingProducts VALUES ('left by a stopped download')"));

    catalogue();
    EXPECT_EQ(count("Products"), 42);
    EXPECT_EQ(catalogueLayout(), fresh);
    // The search triggers are back: an update and a new product are found.
    repo.rawQuery(QStringLiteral("UPDATE Products SET p_name = 'Qqz tonic' WHERE rowid = 5"));
    repo.rawQuery(QStringLiteral("INSERT INTO Products (p_code, p_name) VALUES ('NEW', 'qqz new')"));
    expectSearchesFindWhatLikeFinds("after a download, an update and an insert");
    QStringList found;
    auto pager = ProductTilePager::filtered(testDatabase(), QStringLiteral("qqz"), {}, {});
    for (const ProductTile& tile : pager->next(10))
        found << tile.p_code;
    EXPECT_EQ(found.size(), 2);

    sim().setFaults({{"status", 500}});
    EXPECT_THROW(catalogue(), DownloadError);
    EXPECT_EQ(catalogueLayout(), fresh);
}

TEST_F(DownloadTest, TheFirstPageFillsSettingsCategoriesUsersAndSalesCategories) {
    catalogue();
    EXPECT_EQ(count("Products"), 42);
    const QList<QVariantMap> categories = rows("Categories");
    ASSERT_FALSE(categories.isEmpty());
    EXPECT_EQ(categories.first().value(QStringLiteral("Category_code")), QStringLiteral("all"));
    EXPECT_EQ(categories.first().value(QStringLiteral("Category_name")), QStringLiteral("Popu;ar"));
    EXPECT_EQ(categories.size(), 7);
    EXPECT_EQ(count("SalesCategories"), 4);

    SettingsRepository settings(testDatabase());
    EXPECT_EQ(count("Settings"), 14);
    EXPECT_EQ(settings.getSettingsbyName(QStringLiteral("Company_name")).first().value(QStringLiteral("value")),
              QStringLiteral("Pennywell Corner Shop"));
    // allowOversell carries the server's restrictOversell.
    EXPECT_EQ(
        settings.getSettingsbyName(QStringLiteral("allowOversell")).first().value(QStringLiteral("value")).toInt(), 0);
    const QString passwordHash =
        settings.getSettingsbyName(QStringLiteral("PassWord")).first().value(QStringLiteral("value")).toString();
    EXPECT_NE(passwordHash, QStringLiteral("4321"));
    EXPECT_TRUE(verifySecret(passwordHash, QStringLiteral("4321")));

    // PINs are kept only as hashes, and still check.
    const QString pin = UserRepository(testDatabase())
                            .getUserByUsername(QStringLiteral("demo"))
                            .first()
                            .value(QStringLiteral("pin"))
                            .toString();
    EXPECT_NE(pin, QStringLiteral("1234"));
    EXPECT_EQ(UserRepository(testDatabase()).checkPin(QStringLiteral("demo"), QStringLiteral("1234")).size(), 1);
    EXPECT_TRUE(UserRepository(testDatabase()).checkPin(QStringLiteral("demo"), QStringLiteral("9999")).isEmpty());

    // Company details are copied for the receipts.
    EXPECT_EQ(prefs_->getString(QStringLiteral("Company_name")), QStringLiteral("Pennywell Corner Shop"));
}

struct BrokenCatalogueCase {
    const char* name;
    ordered_json faults;
    const char* message; // part of the error the caller receives
};

class BrokenCatalogueTest : public DownloadTest, public ::testing::WithParamInterface<BrokenCatalogueCase> {};

// Whatever goes wrong, the catalogue downloaded before stays exactly as it was.
TEST_P(BrokenCatalogueTest, FailsAndKeepsThePreviousCatalogue) {
    catalogue();
    const QString products = snapshot("Products");
    const QString settings = snapshot("Settings");
    const QString users = snapshot("Users");
    sim().setFaults(GetParam().faults);
    progress_ = RecordingProgress();
    try {
        catalogue();
        ADD_FAILURE() << "the download succeeded";
    } catch (const DownloadError& e) {
        EXPECT_TRUE(e.text().contains(QString::fromLatin1(GetParam().message))) << e.text().toStdString();
    }
    EXPECT_EQ(progress_.closed, 1);
    EXPECT_EQ(snapshot("Products"), products);
    EXPECT_EQ(snapshot("Settings"), settings);
    EXPECT_EQ(snapshot("Users"), users);
}

INSTANTIATE_TEST_SUITE_P(
    Replies, BrokenCatalogueTest,
    ::testing::Values(
        BrokenCatalogueCase{"serverError", {{"status", 500}}, "Failed to post data (HTTP 500: Simulated server error)"},
        BrokenCatalogueCase{"notJson", {{"nonJson", true}}, "FormatException"},
        BrokenCatalogueCase{"closedWithoutReply", {{"close", true}}, "closed"},
        BrokenCatalogueCase{"pageWithoutData", {{"refuse", true}}, "after 3 attempts (Refused by the back office)"},
        BrokenCatalogueCase{"listInsteadOfObject", {{"body", R"([{"data":{}}])"}}, "not a JSON object"},
        BrokenCatalogueCase{"dataIsAList", {{"body", R"({"data":[]})"}}, "data is not an object"},
        BrokenCatalogueCase{"noProductCount", {{"body", R"({"data":{"items":[]}})"}}, "no number of products"},
        BrokenCatalogueCase{
            "countIsText", {{"body", R"({"data":{"numberofproducts":"many","items":[]}})"}}, "numberofproducts"},
        BrokenCatalogueCase{"itemsIsAnObject", {{"body", R"({"data":{"numberofproducts":1,"items":{}}})"}}, "items"},
        BrokenCatalogueCase{
            "nameIsANumber",
            {{"body",
              R"({"data":{"numberofproducts":1,"items":[{"productCode":"A","productBarcode":"1","prodcutName":7,"productCategory":"C","productLocationCode":"M","productCategorybgColorCode":"ffffff","productCategorytextColorCode":"000000"}]}})"}},
            "prodcutName"},
        BrokenCatalogueCase{
            "quantityBreakIsANumber",
            {{"body",
              R"({"data":{"numberofproducts":1,"items":[{"productCode":"A","productBarcode":"1","prodcutName":"N","productCategory":"C","productLocationCode":"M","productCategorybgColorCode":"ffffff","productCategorytextColorCode":"000000","discountMatrix":[{"discountcategory":"T","quantitybreak":5,"discountrate":"10"}]}]}})"}},
            "quantitybreak"}),
    [](const auto& info) { return std::string(info.param.name); });

// A back office that sends plain UTF-8 JSON without naming a charset: the names arrive as sent.
TEST_F(DownloadTest, UnlabelledUtf8RepliesKeepAccentedNames) {
    const std::string item =
        R"({"productCode":"CC1","productBarcode":"501","prodcutName":"Caf\u00e9 cr\u00e8me","productCategory":"HOT",)"
        R"("productLocationCode":"M","productPrice":"2.80","productCategorybgColorCode":"aa5500",)"
        R"("productCategorytextColorCode":"ffffff"})";
    const std::string body =
        R"({"data":{"numberofproducts":1,"companyname":"Boulangerie Ren\u00e9e","items":[)" + item + "]}}";
    // The escapes above become real UTF-8 bytes in the body.
    const std::string utf8 = ordered_json::parse(body).dump(-1, ' ', false);
    ASSERT_NE(utf8.find("Caf\xc3\xa9"), std::string::npos);
    sim().setFaults({{"body", utf8}, {"contentType", "application/json"}});
    catalogue();
    const auto products = rows("Products");
    ASSERT_EQ(products.size(), 1);
    EXPECT_EQ(products.first().value(QStringLiteral("p_name")).toString(), QStringLiteral("Caf\u00e9 cr\u00e8me"));
    EXPECT_EQ(prefs_->getString(QStringLiteral("Company_name")), QStringLiteral("Boulangerie Ren\u00e9e"));
}

// The cashier's message says why: the configuration, the certificate or the server's own refusal.
TEST_F(DownloadTest, AFailedDownloadSaysWhy) {
    struct Case {
        const char* name;
        std::function<void()> arrange;
        const char* message;
    };
    const AppConfig good = config_;
    const Case cases[] = {
        {"noHost", [&] { config_.posUrl.clear(); }, "No back-office address is configured"},
        {"untrustedCertificate", [&] { config_.caFile = sim().wrongCaFile(); }, "certificate"},
        {"wrongApiKey",
         [&] { awaitTask(secrets_.write(QString::fromLatin1(PrefKeys::apikey), QStringLiteral("other-key"))); },
         "Invalid API key"},
    };
    for (const Case& c : cases) {
        c.arrange();
        try {
            catalogue();
            ADD_FAILURE() << c.name << ": the download succeeded";
        } catch (const DownloadError& e) {
            EXPECT_TRUE(e.text().contains(QString::fromLatin1(c.message), Qt::CaseInsensitive))
                << c.name << ": " << e.text().toStdString();
            EXPECT_FALSE(e.text().contains(QStringLiteral("did not answer"))) << c.name;
        }
        config_ = good;
        awaitTask(secrets_.write(QString::fromLatin1(PrefKeys::apikey), sim().apiKey()));
    }
}

TEST_F(DownloadTest, LocationsAreReplacedOnlyByAnAcceptedList) {
    EXPECT_EQ(locations(), 2);
    EXPECT_EQ(count("Locations"), 2);
    EXPECT_EQ(progress_.texts.first(), QStringLiteral("Fetching Customers and Contacts"));
    EXPECT_EQ(progress_.closed, 1);

    // Refused, or an accepted reply with empty data: nothing changes.
    for (const char* body : {R"({"Status":"ERROR","data":{"locationlist":[]}})", R"({"Status":"success","data":{}})"}) {
        sim().setFaults({{"body", body}});
        EXPECT_EQ(locations(), std::nullopt) << body;
        EXPECT_EQ(count("Locations"), 2) << body;
    }
    // Status in mixed case is accepted; an element that is not an object is skipped.
    sim().setFaults(
        {{"body",
          R"({"Status":"Success","data":{"locationlist":["Market Street",{"locatCode":"K","locatName":"Kiosk"}]}})"}});
    EXPECT_EQ(locations(), 1);
    EXPECT_EQ(rows("Locations").first().value(QStringLiteral("locatName")), QStringLiteral("Kiosk"));

    // A failing element leaves the previous list in place.
    sim().setFaults({{"body", R"({"Status":"SUCCESS","data":{"locationlist":[{"locatCode":1,"locatName":"X"}]}})"}});
    EXPECT_THROW(locations(), DownloadError);
    EXPECT_EQ(rows("Locations").first().value(QStringLiteral("locatName")), QStringLiteral("Kiosk"));
}

TEST_F(DownloadTest, CustomersAreStoredAsKnownAndLocalOnesAreKept) {
    const qint64 local = addLocalCustomer(QStringLiteral("Local"), QStringLiteral("local@example.test"));
    const int stored = customers();
    EXPECT_GT(stored, 0);
    EXPECT_EQ(count("Customers"), stored + 1);
    const auto synced = BaseRepository(testDatabase(), QStringLiteral("Customers"))
                            .rawQuery(QStringLiteral("SELECT COUNT(*) AS n FROM Customers WHERE isSynced = 1 AND "
                                                     "SyncedAt IS NOT NULL"));
    EXPECT_EQ(synced.first().value(QStringLiteral("n")).toInt(), stored);
    EXPECT_EQ(column("Customers", "isSynced", local).toInt(), 0);

    // Again: the directory is replaced, not added twice.
    EXPECT_EQ(customers(), stored);
    EXPECT_EQ(count("Customers"), stored + 1);

    EXPECT_GT(contacts(), 0);
    EXPECT_EQ(progress_.opened, 3);
    EXPECT_EQ(progress_.closed, 3);
}

// A customer whose upload reached the back office while its answer was lost, or one edited on the till, is in
// the directory and kept on the till: it must be shown once, not twice.
TEST_F(DownloadTest, ACustomerKeptOnTheTillIsNotAddedAgainFromTheDirectory) {
    auto nameCount = [](const QString& name) {
        return BaseRepository(testDatabase(), QStringLiteral("Customers"))
            .rawQuery(QStringLiteral("SELECT COUNT(*) AS n FROM Customers WHERE Cust_name = ?"), {name})
            .first()
            .value(QStringLiteral("n"))
            .toInt();
    };
    CustomerModel late;
    late.Cust_name = QStringLiteral("Late Answer");
    late.Cust_email = QStringLiteral("late@example.test");
    late.Cust_phone = QStringLiteral("0117 000 1111");
    const qint64 lateRow = CustomerRepository(testDatabase()).addCustomer(late.toMap());
    BackgroundTaskService service(context(), std::chrono::hours(1));
    service.setCustomerLimit(std::chrono::milliseconds(300));
    sim().setFaults({{"delayMs", 1500}, {"commands", {"addcustomer"}}});
    awaitTask(service.executeTask());
    ASSERT_TRUE(testsupport::waitUntil([&] { return sim().received()["customers"].size() == 1; }));
    sim().clearFaults();
    ASSERT_NE(column("Customers", "isSynced", lateRow).toInt(), 1);

    const int stored = customers();
    EXPECT_EQ(nameCount(late.Cust_name), 1);
    EXPECT_NE(column("Customers", "isSynced", lateRow).toInt(), 1) << "the till's copy is the one kept";

    // A directory customer edited on the till waits to go up again under its code; the directory's copy of that
    // code is not added beside it.
    const auto first = BaseRepository(testDatabase(), QStringLiteral("Customers"))
                           .rawQuery(QStringLiteral("SELECT rowid AS rowid, * FROM Customers WHERE isSynced = 1 "
                                                    "ORDER BY rowid LIMIT 1"))
                           .first();
    CustomerModel edited = CustomerModel::fromTableMap(first);
    edited.Cust_address = QStringLiteral("New Street 1");
    ASSERT_EQ(CustomerRepository(testDatabase())
                  .updateCustomerById(edited.toMap(), first.value(QStringLiteral("rowid")).toLongLong()),
              1);
    EXPECT_EQ(customers(), stored - 1);
    EXPECT_EQ(CustomerRepository(testDatabase()).getCustomerByCustCode(edited.Cust_code).size(), 1);
    EXPECT_EQ(nameCount(late.Cust_name), 1);
}

TEST_F(DownloadTest, ARefusedOrUnreachableDirectoryChangesNothing) {
    customers();
    contacts();
    const QString customerRows = snapshot("Customers");
    const QString contactRows = snapshot("CustomersContacts");

    for (const char* body :
         {R"({"data":{"status":"Success","data":[]}})", R"({"data":{"status":"error"}})", R"({"message":"no data"})"}) {
        sim().setFaults({{"body", body}});
        EXPECT_EQ(customers(), 0) << body;
        EXPECT_EQ(contacts(), 0) << body;
    }
    sim().setFaults({{"body", R"({"data":{"status":"success","data":[{"customerCode":5,"customerName":"X"}]}})"}});
    EXPECT_THROW(customers(), DownloadError);
    sim().setFaults({{"nonJson", true}});
    EXPECT_THROW(customers(), DownloadError);
    EXPECT_THROW(contacts(), DownloadError);
    sim().stop();
    EXPECT_THROW(customers(), DownloadError);
    EXPECT_THROW(contacts(), DownloadError);
    EXPECT_THROW(locations(), DownloadError);

    EXPECT_EQ(snapshot("Customers"), customerRows);
    EXPECT_EQ(snapshot("CustomersContacts"), contactRows);
    EXPECT_EQ(progress_.opened, progress_.closed);
}

TEST_F(DownloadTest, AContactReplyWithoutAListEmptiesTheContacts) {
    contacts();
    ASSERT_GT(count("CustomersContacts"), 0);
    sim().setFaults({{"body", R"({"data":{"status":"success"}})"}});
    EXPECT_EQ(contacts(), 0);
    EXPECT_EQ(count("CustomersContacts"), 0);
}

} // namespace
