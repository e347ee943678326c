#include "StoreFixture.h"
#include "models/CategoryModel.h"
#include "models/MapValue.h"
#include "store/CategoryRepository.h"
#include "store/CustomerRepository.h"
#include "store/DiscountMatrixRepository.h"
#include "store/InvoiceRepository.h"
#include "store/OpenCloseLogRepository.h"
#include "store/OpenCloseRepository.h"
#include "store/ProductSalesRepository.h"
#include "store/ProductsRepository.h"
#include "store/SettingsRepository.h"
#include "store/SqliteStatement.h"
#include "store/TableIndexes.h"
#include "store/UserRepository.h"
#include "support/TestDatabase.h"

#include <algorithm>
#include <sqlite3.h>

namespace {

// Runs one statement through a second connection to the test database's file, as another program would.
bool execOnAnotherConnection(const QString& sql) {
    bool ok = false;
    {
        QSqlDatabase other = QSqlDatabase::addDatabase("QSQLITE", "store-test-other");
        other.setDatabaseName(testDatabase().getDBPath());
        if (other.open()) {
            QSqlQuery q(other);
            ok = q.exec(sql);
        }
        other.close();
    }
    QSqlDatabase::removeDatabase("store-test-other");
    return ok;
}

ProductModel product(const QString& code, const QString& name, const QString& category = "Drinks",
                     const QString& salesCategory = "Hot") {
    ProductModel p;
    p.p_code = code;
    p.p_barcode = "B" + code;
    p.p_name = name;
    p.p_Category = category;
    p.p_salescategoryName = salesCategory;
    p.p_price = 1;
    return p;
}

QStringList codes(const QList<QVariantMap>& rows, const char* column = "p_code") {
    QStringList out;
    for (const auto& r : rows)
        out << r.value(column).toString();
    return out;
}

InvoiceModel invoice(const QString& when, int isSent = 0) {
    InvoiceModel inv;
    inv.transactionNumber = when;
    inv.transactionDateTime = when;
    inv.invoiceData = "{}";
    inv.type = "CASH";
    inv.username = "ann";
    inv.isSent = isSent;
    return inv;
}

} // namespace

TEST_F(StoreTest, ProductQueries) {
    ProductsRepository repo(testDatabase());
    repo.addBatch({product("P1", "Green tea", "Drinks", "Hot"), product("P2", "Iced tea", "Drinks", "Cold"),
                   product("P3", "Scone", "Bakery", "Hot"), product("P4", "Latte", "Coffee", "Hot")});
    EXPECT_EQ(repo.getAllProductsCount(), 4);

    const struct {
        const char* search;
        const char* sales;
        const char* category;
        QStringList expected;
    } cases[] = {
        {"", "", "", {"P1", "P2", "P3", "P4"}}, {"", "", "bak", {"P3"}},
        {"tea", "", "", {"P1", "P2"}},          {"tea", "Hot", "", {"P1"}},
        {"", "hot", "Drinks", {"P1"}},          {"zzz", "", "", {}},
    };
    for (const auto& c : cases) {
        QStringList got = codes(repo.findWithFilters(c.search, c.sales, c.category));
        got.sort();
        EXPECT_EQ(got, c.expected) << c.search << "|" << c.sales << "|" << c.category;
    }
    QStringList found = codes(repo.find("drink"));
    found.sort();
    EXPECT_EQ(found, (QStringList{"P1", "P2"}));

    QStringList in = codes(repo.findbyProductCodeIn("[P1, P3]"));
    in.sort();
    EXPECT_EQ(in, (QStringList{"P1", "P3"}));
    EXPECT_TRUE(repo.findbyProductCodeIn("").isEmpty());
    EXPECT_EQ(codes(repo.findbyProductCode("P2")), QStringList{"P2"});
    EXPECT_EQ(codes(repo.findbyProductBarCode("BP4")), QStringList{"P4"});
    QStringList byBarcodes = codes(repo.findbyBarcodes({"BP1", "BP4", "nothing"}));
    byBarcodes.sort();
    EXPECT_EQ(byBarcodes, (QStringList{"P1", "P4"}));
    // Values are bound: a quote in a search is just a character.
    EXPECT_TRUE(repo.find("' OR 1=1 --").isEmpty());
}

// A batch into empty tables builds their indexes after the rows: stored or refused, the tables keep every index,
// and the connection gets back the page cache it had (the builds hold it small meanwhile).
TEST_F(StoreTest, ABatchIntoEmptyTablesKeepsTheirIndexes) {
    auto indexes = [] {
        return TableIndexes::statements(testDatabase(), "Products", "index") +
               TableIndexes::statements(testDatabase(), "DiscountMatrix", "index");
    };
    auto cacheSize = [] {
        return ProductsRepository(testDatabase())
            .rawQuery(QStringLiteral("PRAGMA cache_size"))
            .value(0)
            .value(QStringLiteral("cache_size"))
            .toLongLong();
    };
    const QStringList fresh = indexes();
    const qint64 cache = cacheSize();
    ASSERT_NE(cache, -4096);
    ASSERT_GE(fresh.size(), 6);
    ProductsRepository repo(testDatabase());
    DiscountMatrixRepository tiers(testDatabase());
    execSql("CREATE TRIGGER refuse_late BEFORE INSERT ON Products WHEN NEW.p_code = 'P3' "
            "BEGIN SELECT RAISE(ABORT, 'refused'); END");
    EXPECT_THROW(repo.addBatch({product("P1", "Tea"), product("P2", "Scone"), product("P3", "Bun")}), DatabaseError);
    EXPECT_EQ(repo.getAllProductsCount(), 0);
    EXPECT_EQ(indexes(), fresh);
    EXPECT_EQ(cacheSize(), cache);

    execSql("DROP TRIGGER refuse_late");
    repo.addBatch({product("P1", "Tea"), product("P2", "Scone"), product("P3", "Bun")});
    tiers.addBatch({{"P1", "A", 5, 10}, {"P2", "A", 3, 5}});
    repo.addBatch({product("P4", "Cake")}); // into a table with rows: the indexes are kept up to date as it goes
    EXPECT_EQ(indexes(), fresh);
    EXPECT_EQ(cacheSize(), cache);
    EXPECT_EQ(codes(repo.findbyProductBarCode("BP4")), QStringList{"P4"});
    EXPECT_EQ(codes(repo.findbyProductBarCode("BP2")), QStringList{"P2"});
    EXPECT_EQ(tiers.getDiscountMatrixByPcode("P2").size(), 1);
}

// A large batch is stored whole and in order, or not at all: a row refused late in it leaves the table as it was.
TEST_F(StoreTest, LargeProductBatchIsAllOrNothing) {
    QList<ProductModel> batch;
    for (int i = 0; i < 2500; ++i)
        batch.append(product(QStringLiteral("P%1").arg(i), QStringLiteral("Item %1").arg(i)));
    ProductsRepository repo(testDatabase());
    repo.addBatch({product("OLD", "Kept")});

    execSql("CREATE TRIGGER refuse_late BEFORE INSERT ON Products WHEN NEW.p_code = 'P2400' "
            "BEGIN SELECT RAISE(ABORT, 'refused'); END");
    EXPECT_THROW(repo.addBatch(batch), DatabaseError);
    EXPECT_EQ(codes(repo.rawQuery("SELECT p_code FROM Products")), QStringList{"OLD"});

    execSql("DROP TRIGGER refuse_late");
    const QList<qint64> ids = repo.addBatch(batch);
    ASSERT_EQ(ids.size(), batch.size());
    const auto rows = repo.rawQuery("SELECT rowid AS id, p_code FROM Products WHERE p_code <> 'OLD' ORDER BY rowid");
    ASSERT_EQ(rows.size(), batch.size());
    for (int i = 0; i < rows.size(); i += 499) {
        EXPECT_EQ(rows[i].value("p_code").toString(), batch[i].p_code);
        EXPECT_EQ(rows[i].value("id").toLongLong(), ids[i]);
    }
}

TEST_F(StoreTest, BestSellersFirstAndNeverSoldLast) {
    ProductsRepository products(testDatabase());
    products.addBatch({product("NEVER", "a"), product("TWO", "b"), product("FIVE", "c")});
    ProductSalesRepository sales(testDatabase());
    sales.addOrUpdateProductSalesList({{"TWO", 2}, {"FIVE", 1}, {"FIVE", 4}});
    EXPECT_DOUBLE_EQ(sales.totalSold("FIVE"), 5);
    const auto rows = products.getAllProducts();
    EXPECT_EQ(codes(rows), (QStringList{"FIVE", "TWO", "NEVER"}));
    EXPECT_TRUE(rows.last().value("total_quantity_sold").isNull());
    EXPECT_EQ(ProductModel::fromMap(rows.first()).p_code, "FIVE");

    // The record form reads the same products in the same order, field for field.
    const auto models = products.getAllProductModels();
    ASSERT_EQ(models.size(), rows.size());
    for (int i = 0; i < rows.size(); ++i) {
        const ProductModel expected = ProductModel::fromMap(rows[i]);
        EXPECT_EQ(models[i].p_code, expected.p_code);
        EXPECT_EQ(models[i].toMap(), expected.toMap());
    }
    EXPECT_EQ(products.findModelsWithFilters("", "", "").size(), 3);
}

// The grid reads tiles straight from SQLite; they must say what the full records say, in the same order.
TEST_F(StoreTest, TilesMatchTheRecords) {
    ProductsRepository products(testDatabase());
    ProductModel accented = product("CAFE", "Café crème ½ l", "Drinks", "Hot");
    accented.p_price = 3.75;
    accented.p_Quantity = -2;
    accented.p_category_color = "f4a261";
    accented.p_category_TEXT_color = "ffffff";
    accented.p_salesoptionName = "Milk";
    ProductModel plain = product("TEA", "Tea");
    plain.p_category_color = "f4a261";
    products.addBatch({plain, accented, product("SCONE", "Scone", "Bakery", "Cold"), product("BUN", "Bun", "Bakery")});
    execSql("UPDATE Products SET p_category_TEXT_color = NULL WHERE p_code = 'SCONE'");
    ProductSalesRepository(testDatabase()).addOrUpdateProductSalesList({{"CAFE", 3}, {"BUN", 1}, {"TEA", 1}});

    const auto tiles = products.getAllProductTiles();
    const auto models = products.getAllProductModels();
    ASSERT_EQ(tiles.size(), 4);
    ASSERT_EQ(models.size(), 4);
    // Best seller first; equal sellers and the unsold keep their catalogue order.
    QStringList order;
    for (const auto& tile : tiles)
        order << tile.p_code;
    EXPECT_EQ(order, (QStringList{"CAFE", "TEA", "BUN", "SCONE"}));
    for (int i = 0; i < tiles.size(); ++i) {
        SCOPED_TRACE(models[i].p_code.toStdString());
        EXPECT_EQ(tiles[i].p_code, models[i].p_code);
        EXPECT_EQ(tiles[i].p_name, models[i].p_name);
        EXPECT_DOUBLE_EQ(tiles[i].p_price, models[i].p_price);
        EXPECT_DOUBLE_EQ(tiles[i].p_Quantity, models[i].p_Quantity);
        EXPECT_EQ(tiles[i].p_category_color, models[i].p_category_color);
        EXPECT_EQ(tiles[i].p_category_TEXT_color, models[i].p_category_TEXT_color);
        EXPECT_EQ(tiles[i].hasOptions, !models[i].p_salesoptionName.isEmpty());
    }
    EXPECT_EQ(tiles[0].p_name, QStringLiteral("Café crème ½ l"));
    EXPECT_DOUBLE_EQ(tiles[0].p_Quantity, -2);
    EXPECT_TRUE(tiles[0].hasOptions);
    EXPECT_TRUE(tiles[3].p_category_TEXT_color.isEmpty());

    // Filters are bound values: accents match, a quote is only a character, an unknown category finds nothing.
    const struct {
        const char* search;
        const char* category;
        QStringList expected;
    } cases[] = {
        {"crème", "", {"CAFE"}},
        {"", "bak", {"BUN", "SCONE"}},
        {"' OR 1=1 --", "", {}},
        {"%", "", {"BUN", "CAFE", "SCONE", "TEA"}},
    };
    for (const auto& c : cases) {
        QStringList got;
        for (const auto& tile : products.findTilesWithFilters(QString::fromUtf8(c.search), "", c.category))
            got << tile.p_code;
        got.sort();
        EXPECT_EQ(got, c.expected) << c.search;
    }
}

TEST_F(StoreTest, TallyJoinsTheCallersTransaction) {
    ProductSalesRepository sales(testDatabase());
    InvoiceRepository invoices(testDatabase());
    // The sale and its tally are stored together or not at all.
    EXPECT_THROW(sales.transaction([&] {
        sales.addOrUpdateProductSalesList({{"P1", 2}});
        invoices.addInvoice(invoice("2024-01-05T09:00:00"));
        throw DatabaseError("printer gone");
    }),
                 DatabaseError);
    EXPECT_DOUBLE_EQ(sales.totalSold("P1"), 0);
    EXPECT_TRUE(invoices.getUnsentInvoices().isEmpty());

    sales.transaction([&] {
        sales.addOrUpdateProductSalesList({{"P1", 2}});
        invoices.addInvoice(invoice("2024-01-05T09:00:00"));
    });
    EXPECT_DOUBLE_EQ(sales.totalSold("P1"), 2);
    EXPECT_EQ(invoices.getUnsentInvoices().size(), 1);
    EXPECT_EQ(testDatabase().transactionDepth(), 0);
}

TEST_F(StoreTest, BatchInsertIsAllOrNothing) {
    BaseRepository repo(testDatabase(), QStringLiteral("ProductSales"));
    EXPECT_THROW(repo.batchInsert("ProductSales", {{{"product_code", "A"}, {"total_quantity_sold", 1.0}},
                                                   {{"product_code", "B"}, {"total_quantity_sold", 1.0}},
                                                   {{"product_code", "A"}, {"total_quantity_sold", 1.0}}}),
                 DatabaseError);
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM ProductSales").toInt(), 0);
    // Values that are neither numbers, texts nor null are refused.
    EXPECT_THROW(repo.insert({{"product_code", QDateTime::currentDateTime()}}), DatabaseError);
    EXPECT_THROW(repo.insert({{"product_code; DROP TABLE Users", "x"}}), DatabaseError);
}

TEST_F(StoreTest, InvoiceUploadMarksAndDateRange) {
    InvoiceRepository repo(testDatabase());
    const qint64 a = repo.addInvoice(invoice("2024-01-05T09:00:00.250"));
    const qint64 b = repo.addInvoice(invoice("2024-01-05T23:59:59.500"));
    repo.addInvoice(invoice("2024-01-06T00:00:00"));
    EXPECT_EQ(repo.getUnsentInvoices().size(), 3);

    ASSERT_EQ(repo.markInvoiceAsFailed(a, "refused"), 1);
    auto rows = repo.getInvoices(QDateTime(QDate(2024, 1, 5), QTime(0, 0)),
                                 QDateTime(QDate(2024, 1, 5), QTime(23, 59, 59, 999)));
    ASSERT_EQ(rows.size(), 2);
    EXPECT_EQ(rows[0].id, b); // newest first
    EXPECT_EQ(rows[1].isSent, -1);
    EXPECT_EQ(rows[1].errorMessage, QStringLiteral("refused"));
    EXPECT_TRUE(mapvalue::parseIsoDateTime(*rows[1].errorAt).has_value());

    ASSERT_EQ(repo.markInvoiceAsSent(a), 1);
    const auto sent =
        repo.getInvoices(QDateTime(QDate(2024, 1, 1), QTime(0, 0)), QDateTime(QDate(2024, 1, 31), QTime(0, 0)), 1);
    ASSERT_EQ(sent.size(), 1);
    EXPECT_FALSE(sent[0].errorMessage.has_value());
    EXPECT_FALSE(sent[0].errorAt.has_value());
    ASSERT_TRUE(sent[0].sentAt.has_value());
    EXPECT_FALSE(sent[0].sentAt->endsWith('Z'));
    EXPECT_EQ(repo.getUnsentInvoices().size(), 2);
}

// The upload's marks commit without waiting for the disk, a run of them switching the connection once; whatever the
// till writes next (a sale) runs only after the connection waits for the disk again.
TEST_F(StoreTest, MarksSkipTheWaitForTheDiskAndTheNextSaleWaitsAgain) {
    InvoiceRepository repo(testDatabase());
    const qint64 a = repo.addInvoice(invoice("2024-01-05T09:00:00.000"));
    const qint64 b = repo.addInvoice(invoice("2024-01-05T09:00:01.000"));
    sqlite3* handle = SqliteStatement::connection(testDatabase());
    ASSERT_NE(handle, nullptr) << "the statements are read through the linked SQLite library on this platform";
    QStringList statements;
    sqlite3_trace_v2(
        handle, SQLITE_TRACE_STMT,
        [](unsigned, void* seen, void*, void* sql) {
            static_cast<QStringList*>(seen)->append(QString::fromUtf8(static_cast<const char*>(sql)).simplified());
            return 0;
        },
        &statements);
    for (const qint64 id : {a, b}) {
        NormalDurability marks(testDatabase());
        EXPECT_EQ(testDatabase().durability(), AppDatabase::Durability::Normal);
        EXPECT_EQ(repo.markInvoiceAsSent(id), 1);
    }
    repo.addInvoice(invoice("2024-01-05T09:00:02.000"));
    sqlite3_trace_v2(handle, 0, nullptr, nullptr);

    EXPECT_EQ(statements.count(QStringLiteral("PRAGMA synchronous=NORMAL")), 1) << statements.join('\n').toStdString();
    const qsizetype full = statements.indexOf(QStringLiteral("PRAGMA synchronous=FULL"));
    const auto sale = std::find_if(statements.cbegin(), statements.cend(),
                                   [](const QString& sql) { return sql.startsWith(QLatin1String("INSERT")); });
    ASSERT_NE(full, -1) << statements.join('\n').toStdString();
    ASSERT_NE(sale, statements.cend());
    EXPECT_LT(full, sale - statements.cbegin());
    EXPECT_EQ(scalar(QStringLiteral("PRAGMA synchronous")).toInt(), 2);
    EXPECT_EQ(repo.countUnsentInvoices(), 1);
}

TEST_F(StoreTest, TillActionsLatestOfTheDay) {
    OpenCloseRepository repo(testDatabase());
    EXPECT_TRUE(repo.getOpenCloseByDate(QDate(2024, 1, 5), "ann").isEmpty());
    repo.addOpenClose({1, "2024-01-05T08:00:00.000", "ann", "open", 100});
    repo.addOpenClose({2, "2024-01-05T12:00:00.000", "ann", "withdraw", 20});
    repo.addOpenClose({3, "2024-01-05T18:00:00.000", "ann", "close", 80});
    repo.addOpenClose({4, "2024-01-05T19:00:00.000", "bob", "open", 50});
    repo.addOpenClose({5, "2024-01-06T07:00:00.000", "ann", "open", 60});
    const auto latest = repo.getOpenCloseByDate(QDate(2024, 1, 5), "ann");
    ASSERT_EQ(latest.size(), 1);
    EXPECT_EQ(latest[0].action_1, "close");
    EXPECT_EQ(repo.getAllOpenClose().size(), 5);
    EXPECT_EQ(repo.getAllOpenClose().last().id, 5);

    // A failing closing insert is an error for the caller, not a quiet 0.
    execSql("DROP TABLE OpenClose");
    EXPECT_THROW(repo.addClosingBalance({6, "2024-01-06T18:00:00", "ann", "close", 1}), DatabaseError);
}

TEST_F(StoreTest, TillLogMarksByExactTimeText) {
    OpenCloseLogRepository repo(testDatabase());
    repo.addLog({"2024-01-05 09:00:00", "ann", "{}", 0, {}, "old error", "x", {}});
    repo.addLog({"2024-01-05 09:00:01", "ann", "{}", 0, {}, {}, {}, {}});
    EXPECT_EQ(repo.markLogAsSent(QDateTime(QDate(2024, 1, 5), QTime(9, 0, 0))), 1);
    const auto unsent = repo.getUnsentLogs();
    ASSERT_EQ(unsent.size(), 1);
    EXPECT_EQ(unsent[0].log_date, "2024-01-05 09:00:01");
    ASSERT_TRUE(unsent[0].rowid.has_value());
    EXPECT_TRUE(scalar("SELECT errorMessage FROM OpenCloselog WHERE isSent = 1").isNull());

    EXPECT_EQ(repo.markLogAsFailedById(*unsent[0].rowid, "refused"), 1);
    EXPECT_EQ(scalar("SELECT errorMessage FROM OpenCloselog WHERE isSent = -1").toString(), "refused");
    EXPECT_TRUE(repo.getUnsentLogs().isEmpty());
}

TEST_F(StoreTest, CustomersSyncedContactsAndUploadMarks) {
    CustomerRepository repo(testDatabase());
    CustomerModel known;
    known.Cust_code = "C1";
    known.Cust_name = "Ann Baker";
    known.Cust_email = "ann@example.com";
    known.isSynced = true;
    repo.addCustomer(known.toMap());
    CustomerModel fresh;
    fresh.Cust_code = "";
    fresh.Cust_name = "Anna New";
    fresh.Cust_email = "anna@example.com";
    repo.addCustomer(fresh.toMap());

    EXPECT_EQ(codes(repo.getContacts("ann"), "Cust_name").size(), 2);
    EXPECT_EQ(codes(repo.getSyncedContacts("ann"), "Cust_name"), QStringList{"Ann Baker"});
    EXPECT_EQ(codes(repo.getSyncedContacts(""), "Cust_name"), QStringList{"Ann Baker"});

    const auto waiting = repo.getUnSyncedCustomers();
    ASSERT_EQ(waiting.size(), 1);
    ASSERT_TRUE(waiting[0].rowid.has_value());
    EXPECT_EQ(repo.markCustomerAsSyncedById(*waiting[0].rowid, "C2"), 1);
    EXPECT_EQ(repo.getCustomerByCustCode("C2").size(), 1);
    EXPECT_TRUE(repo.getUnSyncedCustomers().isEmpty());

    // An edit makes the customer wait for upload again.
    EXPECT_EQ(repo.updateCustomer({{"Cust_phone", "555"}, {"isSynced", 1}}, "C2"), 1);
    const auto edited = repo.getUnSyncedCustomers();
    ASSERT_EQ(edited.size(), 1);
    EXPECT_EQ(edited[0].Cust_phone, QStringLiteral("555"));

    EXPECT_EQ(repo.markCustomerSyncFailed("anna@example.com", "duplicate"), 1);
    EXPECT_TRUE(repo.getUnSyncedCustomers().isEmpty());
    EXPECT_EQ(scalar("SELECT errorMessage FROM Customers WHERE isSynced = -1").toString(), "duplicate");

    // A directory download replaces only customers the back office knows; the refused one stays.
    EXPECT_EQ(repo.deleteSyncedCustomers(), 1);
    EXPECT_EQ(codes(repo.getAllCustomers(), "Cust_name"), QStringList{"Anna New"});
}

TEST_F(StoreTest, UsersPinsAreStoredHashedAndChecked) {
    UserRepository repo(testDatabase());
    UserModel ann;
    ann.username = "ann";
    ann.blocked = "0";
    ann.pin = "4321";
    UserModel noPin;
    noPin.username = "bob";
    UserModel emptyPin;
    emptyPin.username = "cat";
    emptyPin.pin = "";
    UserModel blankPin;
    blankPin.username = "dan";
    blankPin.pin = " ";
    UserModel blocked = ann;
    blocked.username = "eve";
    blocked.blocked = "1";
    repo.addUsers({ann, noPin, emptyPin, blankPin, blocked});
    const QString stored = repo.getUserByUsername("ann").first().value("pin").toString();
    EXPECT_NE(stored, "4321");
    EXPECT_EQ(repo.checkPin("ann", "4321").size(), 1);
    EXPECT_TRUE(repo.checkPin("ann", "1234").isEmpty());
    EXPECT_TRUE(repo.checkPin("bob", "").isEmpty());
    EXPECT_TRUE(repo.getUserByUsername("bob").first().value("pin").isNull());
    // A PIN sent as "" or blanks is stored as none and approves nothing, an empty entry included.
    for (const char* user : {"cat", "dan"}) {
        EXPECT_TRUE(repo.getUserByUsername(user).first().value("pin").isNull()) << user;
        for (const char* entry : {"", " "})
            EXPECT_TRUE(repo.checkPin(user, entry).isEmpty()) << user;
    }
    // A blocked user never approves, even with the right PIN.
    EXPECT_TRUE(repo.checkPin("eve", "4321").isEmpty());
}

TEST_F(StoreTest, SettingsAndSmallTables) {
    SettingsRepository settings(testDatabase());
    settings.addSetting({{"name", "Company_name"}, {"type", "company"}, {"value", "Quill Ltd"}});
    settings.addSetting({{"name", "Taxno"}, {"type", "taxno"}, {"value", QVariant()}});
    settings.addSetting({{"name", "email"}, {"type", "email"}, {"value", "x@y"}});
    const auto rows = settings.getSettingsByNames({"Company_name", "Taxno", "phone"});
    EXPECT_EQ(rows.size(), 2);
    EXPECT_EQ(settings.getSettingsbyName("Taxno").first().value("value").isNull(), true);
    EXPECT_EQ(settings.deleteAllSettings(), 3);

    DiscountMatrixRepository tiers(testDatabase());
    tiers.addBatch({{"P1", "A", 5, 10}, {"P1", "B", 10, 20}, {"P2", "A", 3, 5}});
    EXPECT_EQ(tiers.getDiscountMatrixByPcode("P1").size(), 2);

    CategoryRepository categories(testDatabase());
    categories.addCategory(CategoryModel{"Drinks", "D", "#fff", "#000"}.toMap());
    EXPECT_EQ(CategoryModel::fromMap(categories.getAllCategory().first()).Category_TEXT_color, "#000");
}

// The scanner's look-up runs on every scan: it must be served by the barcode index, not a scan of the catalogue.
TEST_F(StoreTest, BarcodeLookupUsesTheBarcodeIndex) {
    QSqlQuery plan(testDatabase().db());
    ASSERT_TRUE(plan.prepare(QStringLiteral("EXPLAIN QUERY PLAN ") + ProductsRepository::barcodeQuery()));
    plan.addBindValue(QStringLiteral("5012345678900"));
    ASSERT_TRUE(plan.exec());
    QStringList steps;
    while (plan.next())
        steps << plan.value(QStringLiteral("detail")).toString();
    ASSERT_EQ(steps.size(), 1) << steps.join(" / ").toStdString();
    EXPECT_TRUE(steps.first().startsWith("SEARCH")) << steps.first().toStdString();
    EXPECT_TRUE(steps.first().contains("USING INDEX idx_products_barcode (p_barcode=?)"))
        << steps.first().toStdString();
}

// The look-up keeps its statement prepared between scans: it reads exactly what a plain query reads, follows the
// table's changes, and a database opened anew is read, not the one closed before.
TEST_F(StoreTest, BarcodeLookupKeptBetweenScans) {
    ProductsRepository repo(testDatabase());
    ProductModel full = product("P1", "Café crème", "Drinks", "Hot");
    full.p_desc = "Large";
    full.p_price = 2.35;
    full.p_Quantity = -1;
    full.p_serialnumberscount = 3;
    repo.addBatch({full, product("P2", "Tea"), product("P3", "Other tea")});
    execSql("UPDATE Products SET p_desc = NULL, p_category_color = NULL WHERE p_code = 'P2'");
    execSql("UPDATE Products SET p_barcode = 'SHARED' WHERE p_code IN ('P2', 'P3')");

    for (const QString barcode : {"BP1", "SHARED", "none"}) {
        SCOPED_TRACE(barcode.toStdString());
        const auto plain = repo.query(QStringLiteral("p_barcode = ?"), {barcode});
        for (int round = 0; round < 2; ++round) {
            EXPECT_EQ(repo.findbyProductBarCode(barcode), plain);
            const auto records = repo.findModelsByBarCode(barcode);
            ASSERT_EQ(records.size(), plain.size());
            for (int i = 0; i < records.size(); ++i)
                EXPECT_EQ(records[i].toMap(), ProductModel::fromMap(plain[i]).toMap());
        }
    }
    execSql("UPDATE Products SET p_name = 'Renamed' WHERE p_code = 'P1'");
    EXPECT_EQ(repo.findModelsByBarCode("BP1").value(0).p_name, "Renamed");

    // Another database file: the statement kept for the first one is not used on it.
    testDatabase().close();
    QTemporaryDir other;
    testDatabase().openAt(other.filePath("other.db"));
    EXPECT_TRUE(repo.findModelsByBarCode("BP1").isEmpty());
    repo.addBatch({product("P9", "Scone")});
    EXPECT_EQ(repo.findModelsByBarCode("BP9").value(0).p_code, "P9");
}

// The grid reads its tiles a page at a time; whatever the page size, the pages together are exactly the whole
// read, in its order: best sellers (ties in catalogue order) before the never sold, and every filter alike.
TEST_F(StoreTest, TilePagesMakeUpTheWholeRead) {
    ProductsRepository products(testDatabase());
    QList<ProductModel> catalogue;
    for (int i = 0; i < 23; ++i)
        catalogue << product(QStringLiteral("P%1").arg(i),
                             i % 3 ? QStringLiteral("Green tea %1").arg(i) : QStringLiteral("Scone %1").arg(i),
                             i % 2 ? "Drinks" : "Bakery", i % 4 ? "Hot" : "Cold");
    products.addBatch(catalogue);
    // Ties between sold products, a product whose figure is NULL (never sold) and one sold 0 times.
    ProductSalesRepository(testDatabase())
        .addOrUpdateProductSalesList({{"P20", 5}, {"P3", 2}, {"P11", 5}, {"P7", 2}, {"P1", 0}});
    execSql("INSERT INTO ProductSales (product_code, total_quantity_sold) VALUES ('P5', NULL)");

    auto codesOf = [](const QList<ProductTile>& tiles) {
        QStringList out;
        for (const auto& t : tiles)
            out << t.p_code;
        return out;
    };
    const struct {
        const char *search, *sales, *category;
    } filters[] = {{"", "", ""}, {"tea", "", ""}, {"", "hot", "Drinks"}, {"zzz", "", ""}};
    for (int pageSize : {1, 2, 3, 5, 100}) {
        SCOPED_TRACE(pageSize);
        auto readAll = [&](const std::shared_ptr<ProductTilePager>& pager) {
            QList<ProductTile> all;
            while (!pager->atEnd())
                all += pager->next(pageSize);
            return all;
        };
        const QStringList whole = codesOf(products.getAllProductTiles());
        ASSERT_EQ(whole.mid(0, 5), (QStringList{"P11", "P20", "P3", "P7", "P1"}));
        EXPECT_EQ(codesOf(readAll(ProductTilePager::allProducts(testDatabase()))), whole);
        for (const auto& f : filters)
            EXPECT_EQ(codesOf(readAll(ProductTilePager::filtered(testDatabase(), f.search, f.sales, f.category))),
                      codesOf(products.findTilesWithFilters(f.search, f.sales, f.category)))
                << f.search << "|" << f.sales << "|" << f.category;
    }
    // The tiles of a page carry what the whole read gives them.
    const auto page = ProductTilePager::allProducts(testDatabase())->next(23);
    const auto whole = products.getAllProductTiles();
    for (int i = 0; i < whole.size(); ++i) {
        EXPECT_EQ(page[i].p_name, whole[i].p_name);
        EXPECT_DOUBLE_EQ(page[i].p_price, whole[i].p_price);
        EXPECT_EQ(page[i].p_category_color, whole[i].p_category_color);
        EXPECT_EQ(page[i].hasOptions, whole[i].hasOptions);
    }
}

// The grid's search gives exactly what the plain LIKE query of findWithFilters gives, in the same order: ASCII
// letters in any case, other letters only as written, "%" and "_" as LIKE wildcards, descriptions and NULLs.
TEST_F(StoreTest, GridSearchFindsWhatLikeFinds) {
    ProductsRepository products(testDatabase());
    QList<ProductModel> catalogue{product("P1", "Café crème"),
                                  product("P2", "CAFÉ NOIR"),
                                  product("P3", "Éclair"),
                                  product("P4", "e_clair"),
                                  product("P5", "100% juice", "Drinks", "Cold"),
                                  product("P6", "Naïve tea"),
                                  product("P7", "cafe latte")};
    catalogue[2].p_desc = QStringLiteral("Pâtisserie, CHOCOLATE");
    catalogue[6].p_desc = std::nullopt;
    products.addBatch(catalogue);
    execSql("UPDATE Products SET p_name = 42.5 WHERE p_code = 'P6'");

    auto codesOf = [](const QList<ProductTile>& tiles) {
        QStringList out;
        for (const auto& t : tiles)
            out << t.p_code;
        return out;
    };
    for (const char* search : {"caf", "CAF", "café", "CAFÉ", "é", "É", "chocolate", "pÂt", "_", "e_c", "%", "0% j",
                               "42", "2.5", "tea", "ïve", "x", "a", " ",
                               // first letter seen in the other case before the match, a match at the very end, a
                               // text shorter than the search, a start that fails on its last letter
                               "cr", "CR", "ir", "NOIR", "tte", "café crème au lait", "cafx"}) {
        SCOPED_TRACE(search);
        const QString text = QString::fromUtf8(search);
        const QStringList expected = codes(products.findWithFilters(text, "", ""));
        EXPECT_EQ(codesOf(products.findTilesWithFilters(text, "", "")), expected);
        auto pager = ProductTilePager::filtered(testDatabase(), text, "", "");
        QList<ProductTile> all;
        while (!pager->atEnd())
            all += pager->next(2);
        EXPECT_EQ(codesOf(all), expected);
        EXPECT_EQ(codesOf(products.findTilesWithFilters(text, "Cold", "")),
                  codes(products.findWithFilters(text, "Cold", "")));
    }
}

// Typing narrows a search: each keystroke's results equal a fresh query's, whether the keystroke before was read
// to its end or only a page of it, and whatever changed in the catalogue between keystrokes (on this connection or
// another one).
TEST_F(StoreTest, NarrowingSearchMatchesAFreshQuery) {
    ProductsRepository products(testDatabase());
    QList<ProductModel> catalogue;
    for (int i = 0; i < 40; ++i)
        catalogue << product(QStringLiteral("P%1").arg(i),
                             QStringLiteral("%1 %2").arg(i % 3 ? "Green tea" : "Scone").arg(i));
    products.addBatch(catalogue);

    auto type = [&](const QString& text, int pages) {
        auto pager = ProductTilePager::filtered(testDatabase(), text, "", "");
        QStringList got;
        for (int i = 0; (pages < 0 || i < pages) && !pager->atEnd(); ++i)
            for (const auto& t : pager->next(3))
                got << t.p_code;
        return got;
    };
    auto fresh = [&](const QString& text) { return codes(products.findWithFilters(text, "", "")); };
    for (int firstPages : {-1, 1, 4}) {
        SCOPED_TRACE(firstPages);
        type("t", firstPages);
        type("te", firstPages);
        for (const char* text : {"tea", "tea 1", "tea 1x", "Tea 1", "a 2", "tea 2"})
            EXPECT_EQ(type(text, -1), fresh(text)) << text;
    }

    // A change between two keystrokes: an insert, a rename, a delete of the whole table.
    type("tea 3", -1);
    products.addBatch({product("N1", "Green tea 3 new")});
    EXPECT_EQ(type("tea 3 ", -1), fresh("tea 3 "));
    EXPECT_TRUE(type("tea 3 ", -1).contains("N1"));
    type("Scone", -1);
    execSql("UPDATE Products SET p_name = 'Scone 99 renamed' WHERE p_code = 'P1'");
    EXPECT_EQ(type("Scone 9", -1), fresh("Scone 9"));
    type("one", -1);
    products.deleteAll();
    products.addBatch({product("Z1", "Scone again")});
    EXPECT_EQ(type("one ", -1), QStringList{"Z1"});

    // Another connection to the same file.
    type("again", -1);
    ASSERT_TRUE(
        execOnAnotherConnection("INSERT INTO Products (p_code, p_name) VALUES ('Z2', 'Scone again and again')"));
    EXPECT_EQ(type("again ", -1), QStringList{"Z2"});
}

// The grid's pages come from the search index and the category indexes, and still give exactly what the LIKE rule
// gives, in the same order: texts of one, two and more characters (rare ones far down a catalogue larger than what a
// short search looks at before it turns to the index, at the very end of a name, in a description, in another
// case), wildcards, other letters, the category filters alone and together; and again after every kind of change:
// an update, a delete, an insert through another connection, the catalogue replaced.
TEST_F(StoreTest, IndexedSearchesAndFiltersFindWhatLikeFinds) {
    ProductsRepository products(testDatabase());
    QList<ProductModel> catalogue;
    for (int i = 0; i < 20500; ++i)
        catalogue << product(QStringLiteral("P%1").arg(i), QStringLiteral("Green tea %1").arg(i),
                             QStringLiteral("CAT%1").arg(i % 7), QStringLiteral("S%1").arg(i % 3));
    catalogue << product("R1", "Rare quince", "Fruit", "Seasonal") << product("R2", "Kumquat jam Q", "Jars", "S1")
              << product("R3", "Straße pie", "Bakery", "Seasonal") << product("R4", "Lime", "Fruit", "S0");
    catalogue.last().p_desc = QStringLiteral("zz top Qz");
    products.addBatch(catalogue);

    auto codesOf = [](const QList<ProductTile>& tiles) {
        QStringList out;
        for (const auto& t : tiles)
            out << t.p_code;
        return out;
    };
    const struct {
        const char *search, *sales, *category;
    } filters[] = {{"q", "", ""},           {"Q", "", ""},         {"zz", "", ""},      {"ß", "", ""},
                   {"e p", "", ""},         {"x", "", ""},         {"a", "", ""},       {"tea 2049", "", ""},
                   {"QUINCE", "", ""},      {"q%m", "", ""},       {"_z", "", ""},      {"%", "", ""},
                   {"m j", "", ""},         {"top q", "", ""},     {"", "", "Fruit"},   {"", "season", ""},
                   {"", "", "AT1"},         {"", "S1", "CAT"},     {"", "", "nothing"}, {"", "s0", "fru"},
                   {"q", "", "Fruit"},      {"tea 1", "S2", "T3"}, {"", "%", "_"},      {"", "", "CAT6"},
                   {"tea 2049", "", "CAT"}, {"zz", "S", ""},       {"e", "S1", "CAT"},  {"ea 3", "", "AT2"},
                   {"7", "", "CAT3"},       {"20", "", "CAT2"},    {"Q", "", "CAT"},    {"99", "S1", ""}};
    auto check = [&](const char* when) {
        SCOPED_TRACE(when);
        for (const auto& f : filters) {
            const QStringList expected = codes(products.findWithFilters(f.search, f.sales, f.category));
            auto pager = ProductTilePager::filtered(testDatabase(), f.search, f.sales, f.category);
            QList<ProductTile> all;
            while (!pager->atEnd())
                all += pager->next(700);
            EXPECT_EQ(codesOf(all), expected) << f.search << "|" << f.sales << "|" << f.category;
        }
    };
    check("stored");
    execSql("UPDATE Products SET p_name = 'Quiet tea' WHERE p_code = 'P20'");
    execSql("UPDATE Products SET p_desc = 'zz' WHERE p_code = 'P7'");
    execSql("UPDATE Products SET p_Category = 'Fruit' WHERE p_code = 'P8'");
    check("updated");
    execSql("DELETE FROM Products WHERE p_code IN ('R1', 'P7')");
    check("deleted");
    ASSERT_TRUE(
        execOnAnotherConnection("INSERT INTO Products (p_code, p_name, p_Category) VALUES ('O1', 'Quark', 'Dairy')"));
    check("inserted elsewhere");
    products.deleteAll();
    EXPECT_EQ(scalar("SELECT count(*) FROM ProductSearch WHERE ProductSearch MATCH '\"tea\"'").toInt(), 0);
    products.addBatch({product("N1", "Quince tea", "Fruit", "S1"), product("N2", "Zz", "CAT1", "S0")});
    check("replaced");
}

// The whole-catalogue read gives the records the row maps give, also for rows whose values have unusual types
// (a number in a text column, a text in a number column, NULLs) and in popularity order.
TEST_F(StoreTest, CatalogueRecordsEqualTheRowMaps) {
    ProductsRepository products(testDatabase());
    QList<ProductModel> catalogue;
    for (int i = 0; i < 60; ++i) {
        ProductModel p =
            product(QStringLiteral("P%1").arg(i), QStringLiteral("Item %1").arg(i), i % 2 ? "Drinks" : "Bakery");
        p.p_desc = i % 3 ? std::optional<QString>(QStringLiteral("desc %1").arg(i)) : std::nullopt;
        p.p_price = 0.25 * i;
        p.p_Quantity = i - 5;
        p.p_serialnumberscount = i % 4;
        catalogue << p;
    }
    products.addBatch(catalogue);
    execSql("UPDATE Products SET p_code = 77, p_Quantity = ' 12.5 ' WHERE p_code = 'P7'");
    execSql("UPDATE Products SET p_price = NULL, p_name = NULL, p_controlled = 2.0 WHERE p_code = 'P8'");
    execSql("UPDATE Products SET p_serialised = '3', p_Discount = 4, p_serialnumberscount = '3.5' WHERE p_code = 'P9'");
    execSql("UPDATE Products SET p_controlled = 2.5 WHERE p_code = 'P10'");
    ProductSalesRepository(testDatabase()).addOrUpdateProductSalesList({{"P30", 3}, {"P2", 5}});

    const QList<ProductModel> models = products.getAllProductModels();
    const QList<QVariantMap> rows = products.getAllProducts();
    ASSERT_EQ(models.size(), rows.size());
    EXPECT_EQ(models.value(0).p_code, "P2");
    EXPECT_EQ(models.value(1).p_code, "P30");
    QStringList fromModels, fromRows;
    for (const auto& m : models)
        fromModels << m.p_code;
    for (const auto& r : rows)
        fromRows << r.value("p_code").toString();
    fromModels.sort();
    fromRows.sort();
    ASSERT_EQ(fromModels, fromRows);
    QHash<QString, ProductModel> expected;
    for (const auto& r : rows) {
        const ProductModel m = ProductModel::fromMap(r);
        expected.insert(m.p_code, m);
    }
    for (const auto& m : models) {
        SCOPED_TRACE(m.p_code.toStdString());
        const ProductModel& e = expected[m.p_code];
        EXPECT_EQ(m.toMap(), e.toMap());
        EXPECT_EQ(m.p_desc, e.p_desc);
        EXPECT_EQ(m.lastUpdated, e.lastUpdated);
    }
    EXPECT_EQ(expected["77"].p_Quantity, 12.5);
    EXPECT_EQ(expected["P9"].p_serialised, 3);
    EXPECT_EQ(expected["P9"].p_serialnumberscount, 0);
    EXPECT_EQ(expected["P10"].p_controlled, 0);
}
