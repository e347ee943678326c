/*
 * Integration tests that check the SQLite file the store opens: where it lives, its journal mode,
 * the declared column layout of each table, and how keyless and keyed tables treat repeated rows.
 * Most tests use the StoreTest fixture's database in its data folder and read results back through
 * the scalar and columns helpers. The StoreOpen tests open their own files instead, to cover an
 * older Customers table, an unreadable file and two databases used side by side.
 */
#include "StoreFixture.h"
#include "store/BaseRepository.h"
#include "store/DatabaseError.h"
#include "store/DatabaseManager.h"
#include "store/ProductsRepository.h"
#include "support/TestDatabase.h"

#include <QFile>
#include <QSqlError>

namespace {

// "name type" for every column of a table, from the file's own declaration.
QStringList columns(const QString& table) {
    QSqlQuery q(testDatabase().db());
    // EXPECT rather than ASSERT, because gtest's ASSERT macros only work in functions returning
    // void.
    EXPECT_TRUE(q.exec(QStringLiteral("PRAGMA table_info(%1)").arg(table)));
    QStringList out;
    while (q.next())
        out << QString(q.value(1).toString() + QLatin1Char(' ') + q.value(2).toString()).trimmed();
    return out;
}

} // namespace

TEST_F(StoreTest, FileLivesInDataFolderInWalMode) {
    EXPECT_EQ(testDatabase().getDBPath(), dir_.file(QStringLiteral("app_database.db")));
    EXPECT_TRUE(QFile::exists(dir_.file(QStringLiteral("app_database.db"))));
    EXPECT_EQ(scalar(QStringLiteral("PRAGMA journal_mode")).toString(), QStringLiteral("wal"));
    // The store is expected to leave foreign key enforcement off on this connection.
    EXPECT_EQ(scalar(QStringLiteral("PRAGMA foreign_keys")).toInt(), 0);
}

TEST_F(StoreTest, TablesHaveTheirDeclaredTypes) {
    const struct {
        const char* table;
        QStringList cols;
    } cases[] = {
        {"Users", {"username TEXT", "blocked TEXT", "password TEXT", "realname TEXT", "pin TEXT"}},
        {"Settings", {"name TEXT", "type TEXT", "value TEXT"}},
        {"Customers",
         {"Cust_name TEXT", "Cust_code TEXT", "Cust_phone TEXT", "Cust_email TEXT", "Cust_address TEXT",
          "isTaxExempt INTEGER", "rewardprogramsstatus TEXT", "rewardpoints TEXT", "isSynced BOOLEAN", "SyncedAt TEXT",
          "errorMessage TEXT", "errorAt TEXT"}},
        {"OpenClose", {"id INTEGER", "dates_1 TEXT", "username TEXT", "action_1 TEXT", "amount REAL"}},
        {"Locations",
         {"locatCode TEXT", "locatName TEXT", "locatDesc TEXT", "companyaddress1 TEXT", "companyaddress2",
          "companyphone"}},
        {"ProductSales", {"product_code TEXT", "total_quantity_sold REAL"}},
        {"QueuedAction",
         {"id INTEGER", "repository TEXT", "method TEXT", "param TEXT", "isCritical INTEGER", "createdAt DATETIME"}},
    };
    // QStringList equality is order-sensitive, so a reordered column fails just like a retyped
    // one.
    for (const auto& c : cases)
        EXPECT_EQ(columns(c.table), c.cols) << c.table;

    // Products is only checked by its column count and its first and last columns.
    const QStringList products = columns(QStringLiteral("Products"));
    ASSERT_EQ(products.size(), 19);
    EXPECT_EQ(products.first(), "p_code TEXT");
    EXPECT_EQ(products.last(), "p_discountMatrix REAL");
    EXPECT_EQ(columns(QStringLiteral("Invoices")).size(), 14);
    EXPECT_EQ(columns(QStringLiteral("\"Transaction\"")).size(), 11);
    EXPECT_EQ(columns(QStringLiteral("OrderedProduct")).size(), 10);
    EXPECT_EQ(columns(QStringLiteral("SaveOrders")).size(), 10);
    EXPECT_EQ(columns(QStringLiteral("OpenCloselog")).size(), 7);
}

TEST_F(StoreTest, OrderItemsKeepsItsHistoricLayout) {
    const QStringList cols = columns(QStringLiteral("OrderItems"));
    EXPECT_EQ(cols.size(), 22);
    // The join uses spaces, so the only way a comma can appear is inside a declared type, for
    // example a column named AddtionalItems whose type reads "TEXT,".
    EXPECT_FALSE(cols.join(' ').contains(QStringLiteral("AddtionalItems TEXT,")));
    // startsWith, not equality: the declared type of this column carries more text after REAL.
    EXPECT_TRUE(cols[20].startsWith(QStringLiteral("p_discountMatrix REAL")));
    EXPECT_EQ(cols[21], "timestamp TEXT");
    // Text affinity: a text stays text instead of becoming a number.
    execSql(QStringLiteral("INSERT INTO OrderItems (orderid, p_discountMatrix, timestamp) VALUES (1, '5', 't')"));
    // By SQLite's affinity rules, TEXT, CHAR or CLOB anywhere in a declared type wins over REAL,
    // so the string '5' is stored as text rather than converted to 5.0.
    EXPECT_EQ(scalar(QStringLiteral("SELECT typeof(p_discountMatrix) FROM OrderItems")).toString(), "text");
}

TEST_F(StoreTest, KeylessTablesAcceptWhatTheLayoutAllows) {
    BaseRepository repo(testDatabase(), QStringLiteral("OpenClose"));
    const Row action{
        {"id", 1}, {"dates_1", "2024-01-05T09:00:00"}, {"username", "ann"}, {"action_1", "open"}, {"amount", 10.0}};
    // OpenClose has no unique key, so inserting the identical row twice leaves two rows.
    repo.insert(action);
    repo.insert(action);
    EXPECT_EQ(scalar(QStringLiteral("SELECT COUNT(*) FROM OpenClose WHERE id = 1")).toInt(), 2);

    repo.insert(QStringLiteral("Settings"), {{"name", "phone"}, {"type", "phone"}, {"value", "1"}});
    repo.insert(QStringLiteral("Settings"), {{"name", "phone"}, {"type", "phone"}, {"value", "2"}});
    EXPECT_EQ(scalar(QStringLiteral("SELECT COUNT(*) FROM Settings")).toInt(), 2);

    // Columns with no declared type have no affinity, so 42 stays an integer and 3.5 stays a real;
    // typeof concatenates to "integerreal".
    repo.insert(QStringLiteral("Locations"), {{"locatCode", "L1"}, {"companyaddress2", 42}, {"companyphone", 3.5}});
    EXPECT_EQ(scalar(QStringLiteral("SELECT typeof(companyaddress2) || typeof(companyphone) FROM Locations")),
              "integerreal");

    // A key clash is an error, not a silent replace.
    repo.insert(QStringLiteral("ProductSales"), {{"product_code", "P1"}, {"total_quantity_sold", 1.0}});
    // A second row with product_code P1 must raise DatabaseError instead of replacing the first.
    EXPECT_THROW(repo.insert(QStringLiteral("ProductSales"), {{"product_code", "P1"}, {"total_quantity_sold", 2.0}}),
                 DatabaseError);
}

TEST_F(StoreTest, ClearAllDataKeepsLogsAndTallies) {
    BaseRepository repo(testDatabase(), QStringLiteral("Settings"));
    // The eleven tables clearAllData must empty; OpenCloselog and ProductSales are seeded too but
    // must survive.
    const QStringList cleared{"Customers", "Products",  "CustomersContacts", "Categories", "DiscountMatrix", "Invoices",
                              "Locations", "OpenClose", "SalesCategories",   "Settings",   "Users"};
    repo.insert(QStringLiteral("Customers"), {{"Cust_code", "C1"}});
    repo.insert(QStringLiteral("Products"), {{"p_code", "P1"}});
    repo.insert(QStringLiteral("CustomersContacts"), {{"customerCode", "C1"}});
    repo.insert(QStringLiteral("Categories"), {{"Category_code", "K"}});
    repo.insert(QStringLiteral("DiscountMatrix"), {{"p_code", "P1"}});
    // Each insert sets only the columns needed to get one row into its table.
    repo.insert(QStringLiteral("Invoices"), {{"transactionNumber", "1"},
                                             {"transactionDateTime", "t"},
                                             {"invoiceData", "{}"},
                                             {"type", "CASH"},
                                             {"username", "ann"},
                                             {"isSent", 0},
                                             {"isRefund", 0}});
    repo.insert(QStringLiteral("Locations"), {{"locatCode", "L"}});
    repo.insert(QStringLiteral("OpenClose"), {{"id", 1}, {"dates_1", "t"}, {"username", "ann"}, {"action_1", "open"}});
    repo.insert(QStringLiteral("SalesCategories"), {{"sid", "S"}});
    repo.insert(QStringLiteral("Settings"), {{"name", "PassWord"}});
    repo.insert(QStringLiteral("Users"), {{"username", "ann"}});
    // Inserted as OpenCloseLog and counted as OpenCloselog; SQLite table names are
    // case-insensitive, so both name the same table.
    repo.insert(QStringLiteral("OpenCloseLog"),
                {{"log_date", "t"}, {"username", "ann"}, {"logdata", "{}"}, {"isSent", 0}});
    repo.insert(QStringLiteral("ProductSales"), {{"product_code", "P1"}, {"total_quantity_sold", 3.0}});

    // After the clear, every listed table reads 0 while the log and the tally still read 1.
    DatabaseManager::clearAllData(testDatabase());
    for (const QString& table : cleared)
        EXPECT_EQ(scalar(QStringLiteral("SELECT COUNT(*) FROM ") + table).toInt(), 0) << table.toStdString();
    EXPECT_EQ(scalar(QStringLiteral("SELECT COUNT(*) FROM OpenCloselog")).toInt(), 1);
    EXPECT_EQ(scalar(QStringLiteral("SELECT COUNT(*) FROM ProductSales")).toInt(), 1);
}

TEST_F(StoreTest, ReopeningKeepsRowsAndTheSamePathIsOneConnection) {
    BaseRepository(testDatabase(), QStringLiteral("Users")).insert({{"username", "ann"}});
    // Opening the path already in use keeps the current connection, so the row stays visible
    // without a reopen.
    testDatabase().openAt(dir_.file(QStringLiteral("app_database.db"))); // same path: nothing happens
    EXPECT_EQ(scalar(QStringLiteral("SELECT COUNT(*) FROM Users")).toInt(), 1);
    testDatabase().close();
    // After close, init opens the file again; the row count of 1 shows the data survived on disk.
    testDatabase().init();
    EXPECT_EQ(scalar(QStringLiteral("SELECT COUNT(*) FROM Users")).toInt(), 1);
}

TEST(StoreOpen, OldCustomersTableGainsErrorColumnsAndKeepsRows) {
    testsupport::ScopedDataDir dir;
    const QString path = dir.file(QStringLiteral("app_database.db"));
    {
        // A separate named connection writes the older layout, which lacks errorMessage and
        // errorAt.
        QSqlDatabase old = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("old"));
        old.setDatabaseName(path);
        ASSERT_TRUE(old.open());
        QSqlQuery q(old);
        ASSERT_TRUE(q.exec("CREATE TABLE Customers (Cust_name TEXT, Cust_code TEXT, Cust_phone TEXT, Cust_email TEXT, "
                           "Cust_address TEXT, isTaxExempt INTEGER, rewardprogramsstatus TEXT, rewardpoints TEXT, "
                           "isSynced BOOLEAN DEFAULT 0, SyncedAt TEXT DEFAULT NULL)"));
        ASSERT_TRUE(q.exec("INSERT INTO Customers (Cust_name, Cust_code) VALUES ('Ann', 'C1')"));
        // finish() releases the statement so the connection can close cleanly.
        q.finish();
        old.close();
    }
    // removeDatabase runs after the block, once no QSqlDatabase copy for "old" is left.
    QSqlDatabase::removeDatabase(QStringLiteral("old"));

    // Opening must add the missing columns to the existing table without dropping Ann's row.
    testDatabase().init();
    QSqlQuery q(testDatabase().db());
    ASSERT_TRUE(q.exec("SELECT Cust_name, errorMessage, errorAt FROM Customers"));
    ASSERT_TRUE(q.next());
    EXPECT_EQ(q.value(0).toString(), "Ann");
    // The added errorMessage column reads NULL for a row written before it existed.
    EXPECT_TRUE(q.value(1).isNull());
    q.finish();
    testDatabase().close();
}

TEST(StoreOpen, CorruptFileFailsAndIsLeftUntouched) {
    testsupport::ScopedDataDir dir;
    const QString path = dir.file(QStringLiteral("app_database.db"));
    // 8192 bytes whose first 20 are plain text, so SQLite cannot read it as a database header.
    QByteArray garbage(8192, 'x');
    garbage.replace(0, 20, "this is no database!");
    {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(garbage);
    }
    EXPECT_THROW(testDatabase().init(), DatabaseError);
    // A failed init leaves the store closed rather than half open.
    EXPECT_FALSE(testDatabase().isOpen());
    EXPECT_THROW(testDatabase().db(), DatabaseError); // tries again, fails again
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    // Byte-for-byte equality shows the failed open neither rewrote nor replaced the file.
    EXPECT_EQ(f.readAll(), garbage);
}

// Every repository works on the database it is given: two databases open side by side keep their rows, their kept
// scanner statement and their quick search apart, and closing one leaves the other working.
TEST(StoreOpen, TwoDatabasesOpenSideBySideStayApart) {
    testsupport::ScopedDataDir dir;
    AppDatabase shop;
    AppDatabase other;
    shop.openAt(dir.file(QStringLiteral("shop.db")));
    other.openAt(dir.file(QStringLiteral("other.db")));
    // Both databases get barcode 400, so a shared statement or cache would return the wrong
    // product or both products.
    const auto add = [](AppDatabase& db, const char* code, const char* name) {
        ProductModel p;
        p.p_code = QString::fromLatin1(code);
        p.p_barcode = QStringLiteral("400");
        p.p_name = QString::fromLatin1(name);
        ProductsRepository(db).addBatch({p});
    };
    add(shop, "S1", "Shop apple");
    add(other, "O1", "Other pear");

    for (int round = 0; round < 2; ++round) { // the second round reuses the statements kept by the first
        const QList<ProductModel> inShop = ProductsRepository(shop).findModelsByBarCode(QStringLiteral("400"));
        const QList<ProductModel> inOther = ProductsRepository(other).findModelsByBarCode(QStringLiteral("400"));
        ASSERT_EQ(inShop.size(), 1);
        ASSERT_EQ(inOther.size(), 1);
        EXPECT_EQ(inShop.first().p_code, QStringLiteral("S1"));
        EXPECT_EQ(inOther.first().p_code, QStringLiteral("O1"));
        // "apple" is only in the shop database, so the other database must find nothing.
        EXPECT_EQ(ProductsRepository(shop).findTilesWithFilters(QStringLiteral("apple"), {}, {}).size(), 1);
        EXPECT_EQ(ProductsRepository(other).findTilesWithFilters(QStringLiteral("apple"), {}, {}).size(), 0);
        // The pager is built on the other database and must return its single pear tile out of a
        // page of 10.
        EXPECT_EQ(ProductTilePager::filtered(other, QStringLiteral("pear"), {}, {})->next(10).size(), 1);
    }

    // A rollback on one database leaves what the other stored meanwhile.
    EXPECT_THROW(BaseRepository(shop, QStringLiteral("Products")).transaction([&] {
        // Written inside shop's transaction.
        add(shop, "S2", "Shop plum");
        // Written to the other database, which the transaction on shop does not cover.
        add(other, "O2", "Other plum");
        // Throwing inside the callback rolls back shop's transaction and rethrows, which
        // EXPECT_THROW catches.
        throw DatabaseError(QStringLiteral("stop"));
    }),
                 DatabaseError);
    // Shop keeps only S1, because S2 was rolled back.
    EXPECT_EQ(ProductsRepository(shop).getAllProductsCount(), 1);
    // Other keeps O1 and O2, because its write was outside the rolled-back transaction.
    EXPECT_EQ(ProductsRepository(other).getAllProductsCount(), 2);

    // After other is closed, shop's kept statements and quick search must still answer.
    other.close();
    EXPECT_EQ(ProductsRepository(shop).findModelsByBarCode(QStringLiteral("400")).size(), 1);
    EXPECT_EQ(ProductsRepository(shop).findTilesWithFilters(QStringLiteral("apple"), {}, {}).size(), 1);
}
