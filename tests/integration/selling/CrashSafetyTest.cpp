/*
 * Runs a helper process that stores a paid sale and prints "STORED <id>", kills it with no clean
 * shutdown, then reopens the same database file. It checks that the sale row and its product tally
 * survived.
 */
#include "models/InvoiceModel.h"
#include "store/AppDatabase.h"
#include "store/InvoiceRepository.h"
#include "store/ProductSalesRepository.h"
#include "support/TestDatabase.h"
#include "support/TestSupport.h"

#include <QProcess>
#include <gtest/gtest.h>

namespace {

TEST(CrashSafetyTest, SaleReportedStoredSurvivesTheProcessBeingKilled) {
    testsupport::ScopedDataDir dir;
    const QString db = dir.file(QStringLiteral("app_database.db"));

    QProcess till;
    // The helper gets the "pay" command, the database path and a preferences file, all inside the
    // scoped directory that is removed after the test.
    till.start(QStringLiteral(SELLING_CRASH_HELPER),
               {QStringLiteral("pay"), db, dir.file(QStringLiteral("preferences.ini"))});
    ASSERT_TRUE(till.waitForStarted());
    // Blocks until the helper has written a whole line; on timeout the helper's standard error is
    // printed to explain why.
    ASSERT_TRUE(testsupport::waitUntil([&] { return till.canReadLine(); })) << till.readAllStandardError().data();
    const QString line = QString::fromLatin1(till.readLine()).trimmed();
    till.kill(); // SIGKILL: no destructor, no flush, no clean close of the database
    ASSERT_TRUE(till.waitForFinished());
    // The prefix is checked only after the kill, so a failing assertion never leaves the helper
    // running.
    ASSERT_TRUE(line.startsWith(QStringLiteral("STORED "))) << line.toStdString();

    testDatabase().openAt(db);
    const auto rows = InvoiceRepository(testDatabase()).runRawQuery(QStringLiteral("SELECT * FROM Invoices"));
    ASSERT_EQ(rows.size(), 1);
    const InvoiceModel sale = InvoiceModel::fromMap(rows.first());
    // mid(7) drops the seven characters of "STORED ", leaving the id the helper reported before it
    // died.
    EXPECT_EQ(QString::number(*sale.id), line.mid(7));
    EXPECT_DOUBLE_EQ(sale.invoiceAmount, 6);
    EXPECT_EQ(sale.isSent, 0);
    EXPECT_DOUBLE_EQ(ProductSalesRepository(testDatabase()).totalSold(QStringLiteral("P1")), 3);
    testDatabase().close();
}

} // namespace
