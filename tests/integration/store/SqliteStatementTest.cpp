#include "store/SqliteStatement.h"
#include "StoreFixture.h"
#include "models/ProductTile.h"
#include "store/DatabaseError.h"
#include "store/DiscountMatrixRepository.h"
#include "store/ProductsRepository.h"
#include "support/TestDatabase.h"

#include <QFile>
#include <QSqlRecord>

// The statement reader steps the connection directly when Qt's driver runs on the linked SQLite (here: Debian's one
// libsqlite3) and reads through QSqlQuery otherwise. Both ways must give the same values, rows and errors.
class SqliteStatementModes : public StoreTest, public ::testing::WithParamInterface<bool> {
protected:
    void SetUp() override {
        StoreTest::SetUp();
        SqliteStatement::forcePlainReadsForTesting(plain());
    }
    void TearDown() override {
        SqliteStatement::forcePlainReadsForTesting(false);
        StoreTest::TearDown();
    }
    static bool plain() { return GetParam(); }
};

INSTANTIATE_TEST_SUITE_P(Reads, SqliteStatementModes, ::testing::Values(false, true),
                         [](const auto& info) { return info.param ? "ThroughQtSql" : "Direct"; });

TEST_P(SqliteStatementModes, ValuesOfEveryStorageClassReadAlike) {
    EXPECT_EQ(SqliteStatement::directReads(), !plain());
    execSql("CREATE TABLE T (i INTEGER, r REAL, t TEXT, b BLOB, n TEXT)");

    // Written through the statement itself: one prepared insert, rebound per row.
    {
        SqliteStatement insert(testDatabase(), "INSERT INTO T (i, r, t, b, n) VALUES (?, ?, ?, ?, ?)", {}, "insert");
        const QVariantList rows[] = {
            {qint64(9007199254740993LL), 2.675, QStringLiteral("Crème brûlée €"), QStringLiteral("x"), QVariant()},
            {-1, -0.5, QStringLiteral(""), QStringLiteral("y"), QStringLiteral("")},
            {true, 3, QStringLiteral("12"), QStringLiteral("z"), QVariant(QMetaType::fromType<QString>())},
        };
        qint64 expectedId = 1;
        for (const QVariantList& row : rows) {
            insert.rebind(row);
            EXPECT_FALSE(insert.next());
            EXPECT_EQ(insert.lastInsertRowId(), expectedId++);
        }
    }

    SqliteStatement rows(testDatabase(), "SELECT i, r, t, n FROM T WHERE i <> ? ORDER BY rowid", {42}, "read");
    ASSERT_TRUE(rows.next());
    EXPECT_EQ(rows.columnCount(), 4);
    EXPECT_EQ(rows.columnNames(), (QStringList{"i", "r", "t", "n"}));
    EXPECT_EQ(rows.integer(0), 9007199254740993LL);
    EXPECT_EQ(rows.value(0), QVariant(qint64(9007199254740993LL)));
    EXPECT_EQ(rows.real(1), 2.675);
    EXPECT_EQ(rows.value(1).typeId(), QMetaType::Double);
    EXPECT_TRUE(rows.isText(2));
    EXPECT_EQ(rows.text(2), QStringLiteral("Crème brûlée €"));
    EXPECT_EQ(QString::fromUtf8(rows.bytes(2)), QStringLiteral("Crème brûlée €"));
    // NULL: not a text, a null QString as value, a null view.
    EXPECT_FALSE(rows.isText(3));
    EXPECT_TRUE(rows.value(3).isNull());
    EXPECT_EQ(rows.value(3).typeId(), QMetaType::QString);
    EXPECT_TRUE(rows.bytes(3).isNull());
    EXPECT_TRUE(rows.text(3).isNull());

    ASSERT_TRUE(rows.next());
    EXPECT_EQ(rows.integer(0), -1);
    EXPECT_EQ(rows.real(1), -0.5);
    // An empty text is a text: empty, not null.
    EXPECT_TRUE(rows.isText(2));
    EXPECT_FALSE(rows.bytes(2).isNull());
    EXPECT_TRUE(rows.bytes(2).isEmpty());
    EXPECT_FALSE(rows.text(2).isNull());

    ASSERT_TRUE(rows.next());
    EXPECT_EQ(rows.integer(0), 1); // a bool is stored as an integer
    EXPECT_EQ(rows.value(1).toDouble(), 3.0);
    EXPECT_EQ(rows.integer(2), 12); // a number in a text column
    EXPECT_TRUE(rows.value(3).isNull());
    EXPECT_FALSE(rows.next());
}

TEST_P(SqliteStatementModes, KeptStatementRebindsAndNestsWithoutMixingRows) {
    execSql("CREATE TABLE K (k TEXT, v INTEGER)");
    execSql("INSERT INTO K VALUES ('a', 1), ('b', 2), ('c', 3)");
    const QString sql = "SELECT v FROM K WHERE k = ?";
    for (const auto& [key, value] : {std::pair{"a", 1}, {"c", 3}, {"b", 2}}) {
        SqliteStatement outer(SqliteStatement::Keep{}, testDatabase(), sql, {QString::fromLatin1(key)}, "outer");
        ASSERT_TRUE(outer.next());
        // The same text while the first is being read: a statement of its own.
        SqliteStatement inner(SqliteStatement::Keep{}, testDatabase(), sql, {QStringLiteral("a")}, "inner");
        ASSERT_TRUE(inner.next());
        EXPECT_EQ(inner.integer(0), 1);
        EXPECT_EQ(outer.integer(0), value) << key;
        EXPECT_FALSE(outer.next());
    }
}

TEST_P(SqliteStatementModes, ErrorsNameWhatWasBeingDone) {
    try {
        SqliteStatement rows(testDatabase(), "SELECT x FROM NoSuchTable", {}, "reading the void");
        rows.next();
        FAIL() << "no error";
    } catch (const DatabaseError& e) {
        EXPECT_TRUE(e.text().startsWith("reading the void: prepare failed")) << e.text().toStdString();
        EXPECT_TRUE(e.text().contains("NoSuchTable")) << e.text().toStdString();
    }
    execSql("CREATE TABLE U (k TEXT UNIQUE)");
    SqliteStatement insert(testDatabase(), "INSERT INTO U (k) VALUES (?)", {QStringLiteral("once")}, "adding a key");
    EXPECT_FALSE(insert.next());
    insert.rebind({QStringLiteral("once")});
    try {
        insert.next();
        FAIL() << "no error";
    } catch (const DatabaseError& e) {
        EXPECT_TRUE(e.text().startsWith("adding a key: step failed")) << e.text().toStdString();
        EXPECT_TRUE(e.text().contains("UNIQUE")) << e.text().toStdString();
    }
}

// The catalogue reads built on the statement: the same products, tiles and look-ups either way.
TEST_P(SqliteStatementModes, CatalogueReadsAgreeWithQtSql) {
    ProductsRepository repo(testDatabase());
    QList<ProductModel> batch;
    for (int i = 0; i < 30; ++i) {
        ProductModel p;
        p.p_code = QStringLiteral("P%1").arg(i);
        p.p_barcode = QStringLiteral("400%1").arg(i);
        p.p_name = i % 3 ? QStringLiteral("Tea %1").arg(i) : QStringLiteral("Scone %1").arg(i);
        p.p_Category = i % 2 ? QStringLiteral("Drinks") : QStringLiteral("Bakery");
        p.p_price = 0.1 * i + 0.05;
        p.p_Quantity = i;
        p.p_salesoptionName = i % 5 ? QString() : QStringLiteral("Size");
        batch << p;
    }
    repo.addBatch(batch);
    execSql("INSERT INTO ProductSales VALUES ('P7', 4), ('P3', 9.5)");

    // What Qt SQL reads from the file, independent of the statement reader.
    QList<QVariantMap> expected;
    {
        QSqlQuery q(testDatabase().db());
        ASSERT_TRUE(q.exec("SELECT p.*, COALESCE(s.total_quantity_sold, 0) AS total_quantity_sold FROM Products p "
                           "LEFT JOIN ProductSales s ON s.product_code = p.p_code"));
        while (q.next()) {
            QVariantMap row;
            for (int i = 0; i < q.record().count(); ++i)
                row.insert(q.record().fieldName(i), q.value(i));
            expected << row;
        }
    }
    ASSERT_EQ(expected.size(), 30);

    const QList<QVariantMap> all = repo.getAllProducts();
    ASSERT_EQ(all.size(), 30);
    EXPECT_EQ(all.at(0).value("p_code").toString(), QStringLiteral("P3")); // best seller first
    EXPECT_EQ(all.at(1).value("p_code").toString(), QStringLiteral("P7"));
    for (const QVariantMap& row : all) {
        const auto match = std::find_if(expected.begin(), expected.end(),
                                        [&](const QVariantMap& e) { return e.value("p_code") == row.value("p_code"); });
        ASSERT_NE(match, expected.end());
        for (const QString& column : {QString("p_code"), QString("p_barcode"), QString("p_name"), QString("p_price"),
                                      QString("p_Quantity"), QString("p_salesoptionName")})
            EXPECT_EQ(row.value(column), match->value(column)) << column.toStdString();
    }

    const QList<ProductModel> models = repo.getAllProductModels();
    ASSERT_EQ(models.size(), 30);
    const QList<ProductTile> tiles = repo.getAllProductTiles();
    ASSERT_EQ(tiles.size(), 30);
    for (int i = 0; i < 30; ++i) {
        EXPECT_EQ(models.at(i).p_code, all.at(i).value("p_code").toString());
        EXPECT_EQ(tiles.at(i).p_code, models.at(i).p_code);
        EXPECT_EQ(tiles.at(i).p_price, models.at(i).p_price);
        EXPECT_EQ(tiles.at(i).hasOptions, !models.at(i).p_salesoptionName.isEmpty());
    }
    EXPECT_EQ(repo.findTilesWithFilters("Scone", "", "Bakery").size(), 5);
    const QList<ProductModel> scanned = repo.findModelsByBarCode("40012");
    ASSERT_EQ(scanned.size(), 1);
    EXPECT_EQ(scanned.first().p_code, QStringLiteral("P12"));
    EXPECT_DOUBLE_EQ(scanned.first().p_price, 0.1 * 12 + 0.05);
    EXPECT_TRUE(repo.findModelsByBarCode("nothing").isEmpty());
}

// Every whole-catalogue read (records, tiles, row maps, the grid's pages) gives the order of the one joined SQL
// statement: sales figure descending, never sold (no figure or a NULL one) last, ties by row. The fixture has
// equal figures, a zero and a negative figure, two products sharing a sold code, a figure for a code not in the
// catalogue, a product without a code, a gap in the row ids and a row of unusual types among the sold.
TEST_P(SqliteStatementModes, PopularityOrderIsTheJoinedSqlOrder) {
    ProductsRepository repo(testDatabase());
    QList<ProductModel> batch;
    for (int i = 0; i < 14; ++i) {
        ProductModel p;
        p.p_code = QStringLiteral("C%1").arg(i % 12); // C0 and C1 appear twice
        p.p_barcode = QStringLiteral("B%1").arg(i);
        p.p_name = QStringLiteral("N%1").arg(i);
        batch << p;
    }
    repo.addBatch(batch);
    execSql("DELETE FROM Products WHERE p_name = 'N4'");
    execSql("INSERT INTO Products (p_code, p_name) VALUES (NULL, 'no code')");
    execSql("UPDATE Products SET p_Quantity = 'many', p_price = '1.5' WHERE p_name = 'N9'");
    execSql("INSERT INTO ProductSales (product_code, total_quantity_sold) VALUES ('C9', 3), ('C1', 3), ('C11', 7), "
            "('C5', 0), ('C6', -2), ('C7', NULL), ('GONE', 99), ('C3', 3), ('C4', 8)");

    QStringList expected;
    QSqlQuery q(testDatabase().db());
    ASSERT_TRUE(q.exec("SELECT p.p_name FROM Products p LEFT JOIN ProductSales ps ON p.p_code = ps.product_code "
                       "ORDER BY ps.total_quantity_sold DESC NULLS LAST, p.rowid"));
    while (q.next())
        expected << q.value(0).toString();
    ASSERT_EQ(expected.mid(0, 9),
              (QStringList{"N11", "N1", "N3", "N9", "N13", "N5", "N6", "N0", "N2"})); // the fixture's intent
    ASSERT_EQ(expected.size(), 14);

    QStringList models, tiles, maps, pages;
    for (const ProductModel& m : repo.getAllProductModels())
        models << m.p_name;
    for (const QVariantMap& row : repo.getAllProducts())
        maps << row.value("p_name").toString();
    EXPECT_EQ(models, expected);
    EXPECT_EQ(maps, expected);
    // Tiles carry no row: their codes, which repeat, against the expected products' codes.
    QStringList expectedCodes;
    ASSERT_TRUE(q.exec("SELECT p.p_code FROM Products p LEFT JOIN ProductSales ps ON p.p_code = ps.product_code "
                       "ORDER BY ps.total_quantity_sold DESC NULLS LAST, p.rowid"));
    while (q.next())
        expectedCodes << q.value(0).toString();
    for (const ProductTile& t : repo.getAllProductTiles())
        tiles << t.p_code;
    EXPECT_EQ(tiles, expectedCodes);
    for (int pageSize : {1, 4}) {
        pages.clear();
        auto pager = ProductTilePager::allProducts(testDatabase());
        while (!pager->atEnd())
            for (const ProductTile& t : pager->next(pageSize))
                pages << t.p_code;
        EXPECT_EQ(pages, expectedCodes) << pageSize;
    }

    // The figures find their products through the code index, never the other way round.
    ASSERT_TRUE(q.exec(QStringLiteral("EXPLAIN QUERY PLAN ") + ProductsRepository::bestSellersQuery()));
    QStringList steps;
    while (q.next())
        steps << q.value(QStringLiteral("detail")).toString();
    ASSERT_GE(steps.size(), 2) << steps.join(" / ").toStdString();
    EXPECT_EQ(steps[0], QStringLiteral("SCAN ps")) << steps.join(" / ").toStdString();
    EXPECT_TRUE(steps[1].startsWith("SEARCH p USING") && steps[1].contains("idx_products_code"))
        << steps.join(" / ").toStdString();
}

namespace {

QStringList* capturedLines = nullptr;
void captureLine(QtMsgType, const QMessageLogContext&, const QString& message) {
    if (capturedLines)
        capturedLines->append(message);
}

} // namespace

// On this system Qt's driver and the program share the one SQLite library: direct reads. A connection the check
// cannot confirm (here one that is not SQLite at all) turns them off, and the log says so and why.
TEST_F(StoreTest, DriverCheckDecidesTheReadsAndSaysSoInTheLog) {
    QStringList lines;
    capturedLines = &lines;
    const QtMessageHandler previous = qInstallMessageHandler(captureLine);

    EXPECT_FALSE(SqliteStatement::checkDriver(QSqlDatabase()));
    EXPECT_FALSE(SqliteStatement::directReads());
    {
        // The catalogue still reads, through Qt SQL.
        SqliteStatement rows(testDatabase(), "SELECT COUNT(*) FROM Products", {}, "counting");
        ASSERT_TRUE(rows.next());
        EXPECT_EQ(rows.integer(0), 0);
    }
    EXPECT_TRUE(SqliteStatement::checkDriver(testDatabase().db()));
    EXPECT_TRUE(SqliteStatement::directReads());
    EXPECT_TRUE(SqliteStatement::checkDriver(testDatabase().db())); // unchanged: not logged again

    qInstallMessageHandler(previous);
    capturedLines = nullptr;
    ASSERT_EQ(lines.size(), 2) << lines.join('\n').toStdString();
    EXPECT_EQ(lines.at(0), QStringLiteral("SQLite: the connection is not SQLite; catalogue reads go through Qt SQL "
                                          "(slower, same results)"));
    EXPECT_TRUE(lines.at(1).endsWith(QStringLiteral(": catalogue reads step the connection directly")))
        << lines.at(1).toStdString();

    SqliteStatement::forcePlainReadsForTesting(true);
    EXPECT_FALSE(SqliteStatement::directReads());
    SqliteStatement::forcePlainReadsForTesting(false);
    EXPECT_TRUE(SqliteStatement::directReads());
}

// The discount tiers of a product, looked up on every item added to the cart through a kept statement, are the
// records the plain table query gives: several tiers in stored order, none, a numeric code, and values of unusual
// types (numbers as texts, texts that are no numbers, NULLs, empty texts). The code index serves the look-up.
TEST_P(SqliteStatementModes, DiscountTiersEqualThePlainQuery) {
    DiscountMatrixRepository tiers(testDatabase());
    tiers.addBatch({{"P1", "A", 10, 20},
                    {"P1", "B", 5, 10},
                    {"P1", "C", 20, 27.5},
                    {"P2", "A", 3, 5},
                    {"77", "A", 2, 1},
                    {"P3", "", 0, 0}});
    execSql("INSERT INTO DiscountMatrix VALUES ('P4', NULL, ' 7.5 ', '12'), ('P4', 'X', 'abc', ''), "
            "('P4', 3, NULL, NULL), ('P4', 'Y', '', -4), ('P4', 'Z', 1e308, 'x1'), (77, 'B', 6, 2.25)");

    for (int round = 0; round < 2; ++round) {
        for (const QString code : {"P1", "P2", "P3", "P4", "77", "none", ""}) {
            SCOPED_TRACE(code.toStdString());
            QList<DiscountMatrixModel> plainRecords;
            for (const auto& row : tiers.query(QStringLiteral("p_code = ?"), {code}))
                plainRecords << DiscountMatrixModel::fromMap(row);
            const QList<DiscountMatrixModel> kept = tiers.getDiscountMatrixByPcode(code);
            ASSERT_EQ(kept.size(), plainRecords.size());
            for (int i = 0; i < kept.size(); ++i)
                EXPECT_EQ(kept[i].toMap(), plainRecords[i].toMap()) << i;
        }
    }
    const auto p1 = tiers.getDiscountMatrixByPcode("P1");
    ASSERT_EQ(p1.size(), 3);
    EXPECT_EQ(p1[1].discountCategory, "B");
    EXPECT_EQ(p1[2].discountRate, 27.5);
    const auto p4 = tiers.getDiscountMatrixByPcode("P4");
    ASSERT_EQ(p4.size(), 5);
    EXPECT_EQ(p4[0].quantityBreak, 7.5);
    EXPECT_EQ(p4[0].discountRate, 12);
    EXPECT_EQ(p4[1].quantityBreak, 0);
    EXPECT_EQ(p4[2].discountCategory, "3");
    EXPECT_EQ(tiers.getDiscountMatrixByPcode("77").size(), 2);
    EXPECT_TRUE(tiers.getDiscountMatrixByPcode("none").isEmpty());

    // The kept statement follows the table's changes.
    execSql("UPDATE DiscountMatrix SET discountRate = 30 WHERE p_code = 'P2'");
    EXPECT_EQ(tiers.getDiscountMatrixByPcode("P2").value(0).discountRate, 30);
    execSql("DELETE FROM DiscountMatrix WHERE p_code = 'P1'");
    EXPECT_TRUE(tiers.getDiscountMatrixByPcode("P1").isEmpty());

    QSqlQuery plan(testDatabase().db());
    ASSERT_TRUE(plan.prepare(QStringLiteral("EXPLAIN QUERY PLAN ") + DiscountMatrixRepository::tiersQuery()));
    plan.addBindValue(QStringLiteral("P1"));
    ASSERT_TRUE(plan.exec());
    QStringList steps;
    while (plan.next())
        steps << plan.value(QStringLiteral("detail")).toString();
    ASSERT_EQ(steps.size(), 1) << steps.join(" / ").toStdString();
    EXPECT_TRUE(steps.first().contains("USING INDEX idx_discountmatrix_code (p_code=?)"))
        << steps.first().toStdString();
}
