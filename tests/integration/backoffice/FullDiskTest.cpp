// The background upload and the downloads when the database cannot write: they fail cleanly (a sale stays
// waiting, the catalogue and the customers stay the old ones, whole) and recover once space is back.
#include "BackofficeFixture.h"
#include "backoffice/BackgroundTaskService.h"
#include "backoffice/CatalogueDownload.h"
#include "backoffice/DirectoryDownload.h"
#include "store/BaseRepository.h"
#include "support/DiskFaults.h"
#include "support/TestDatabase.h"

#include <QSqlQuery>

using testsupport::DiskFault;
using testsupport::ScopedDiskFault;

namespace {

class FullDiskBase : public BackofficeTest {
protected:
    static QString snapshot(const char* table) {
        QStringList out;
        for (const QVariantMap& row : BaseRepository(testDatabase(), QString::fromLatin1(table)).query()) {
            QStringList cells;
            for (auto it = row.begin(); it != row.end(); ++it)
                cells << it.key() + QLatin1Char('=') + it.value().toString();
            out << cells.join(QLatin1Char(','));
        }
        return out.join(QLatin1Char('\n'));
    }
    static QString catalogue() {
        return snapshot("Products") + snapshot("DiscountMatrix") + snapshot("Settings") + snapshot("Categories") +
               snapshot("Users") + snapshot("SalesCategories");
    }
    static QString integrity() {
        QSqlQuery q(testDatabase().db());
        return q.exec(QStringLiteral("PRAGMA integrity_check")) && q.next() ? q.value(0).toString() : QString();
    }
    static QString expectedCause(DiskFault fault) {
        switch (fault) {
        case DiskFault::Full:
            return QStringLiteral("the disk is full");
        case DiskFault::FileSizeLimit:
            return QStringLiteral("the disk could not be written");
        case DiskFault::ReadOnly:
            return QStringLiteral("the till's data file cannot be written to");
        }
        return {};
    }
    RecordingProgress progress_;
};

class FullDiskTest : public FullDiskBase, public ::testing::WithParamInterface<DiskFault> {};

// The post reaches the back office but the mark cannot go into the table. Where the disk refuses every write the
// journal of sent sales cannot take it either: the sale stays waiting and is posted again by the next tick, which the
// back office keeps once by its file name. Where only the database refuses, the mark waits in the journal: the sale
// is not posted again, and it is marked in the table once the till can write. (Marking grows a row by a few bytes,
// which a full file may still hold, so the faults here are those that refuse every write.)
struct UnmarkableCase {
    DiskFault fault;
    int postsWhileFaulty; // after two ticks under the fault
    int postsInAll;       // after one more once space is back
};

class FullDiskUploadTest : public FullDiskBase, public ::testing::WithParamInterface<UnmarkableCase> {};

TEST_P(FullDiskUploadTest, AnUnmarkableSaleStaysWaitingAndIsSettledOnceSpaceIsBack) {
    const int postsWhileFaulty = GetParam().postsWhileFaulty;
    const qint64 id = addInvoice(QStringLiteral("20250307090503"));
    BackgroundTaskService service(context(), std::chrono::hours(1));
    {
        ScopedDiskFault fault(GetParam().fault);
        awaitTask(service.executeTask());
        EXPECT_FALSE(service.isRunning());
        awaitTask(service.executeTask());
    }
    EXPECT_EQ(column("Invoices", "isSent", id).toInt(), 0);
    EXPECT_TRUE(column("Invoices", "errorMessage", id).isNull());
    EXPECT_EQ(sim().postCount(QStringLiteral("20250307090503")), postsWhileFaulty);
    EXPECT_EQ(integrity(), QStringLiteral("ok"));

    awaitTask(service.executeTask());
    EXPECT_EQ(column("Invoices", "isSent", id).toInt(), 1);
    EXPECT_EQ(sim().received()["invoices"].size(), 1u);
    EXPECT_EQ(sim().postCount(QStringLiteral("20250307090503")), GetParam().postsInAll);
}

INSTANTIATE_TEST_SUITE_P(Faults, FullDiskUploadTest,
                         ::testing::Values(UnmarkableCase{DiskFault::FileSizeLimit, 2, 3},
                                           UnmarkableCase{DiskFault::ReadOnly, 1, 1}),
                         [](const auto& info) { return std::string(testsupport::diskFaultName(info.param.fault)); });

class FullDiskDownloadTest : public FullDiskTest {};

TEST_P(FullDiskDownloadTest, ACatalogueThatCannotBeStoredLeavesTheOldOneWhole) {
    auto ctx = context();
    awaitTask(downloadCatalogue(ctx, progress_));
    const QString old = catalogue();
    ASSERT_FALSE(snapshot("Products").isEmpty());

    // A bigger catalogue: it needs pages the full file does not have.
    simtesting::SimOptions options;
    options.products = 400;
    simtesting::SimProcess bigger(options);
    ASSERT_TRUE(bigger.start()) << bigger.lastError().toStdString();
    useSimulator(bigger);
    auto biggerCtx = context();
    {
        ScopedDiskFault fault(GetParam());
        try {
            awaitTask(downloadCatalogue(biggerCtx, progress_));
            ADD_FAILURE() << "the catalogue should not have been stored";
        } catch (const DownloadError& e) {
            EXPECT_EQ(e.text(), QStringLiteral("The catalogue could not be stored: ") + expectedCause(GetParam()) +
                                    QStringLiteral(". The catalogue on the till is unchanged."));
        }
    }
    EXPECT_EQ(catalogue(), old);
    EXPECT_EQ(integrity(), QStringLiteral("ok"));
    EXPECT_EQ(progress_.opened, progress_.closed);

    EXPECT_EQ(awaitTask(downloadCatalogue(biggerCtx, progress_)).products, 400);
    EXPECT_EQ(BaseRepository(testDatabase(), QStringLiteral("Products")).getcount(), 400);
}

INSTANTIATE_TEST_SUITE_P(Faults, FullDiskDownloadTest,
                         ::testing::Values(DiskFault::Full, DiskFault::FileSizeLimit, DiskFault::ReadOnly),
                         [](const auto& info) { return std::string(testsupport::diskFaultName(info.param)); });

// The directory replaces rows of about the same size, which a full file may still hold: the faults here are those
// that refuse every write.
class FullDiskDirectoryTest : public FullDiskTest {};

TEST_P(FullDiskDirectoryTest, CustomersThatCannotBeStoredStayAsTheyWere) {
    const qint64 local = addLocalCustomer(QStringLiteral("Local"), QStringLiteral("local@example.test"));
    const QString before = snapshot("Customers");
    auto ctx = context();
    {
        ScopedDiskFault fault(GetParam());
        try {
            awaitTask(fetchAllCustomers(ctx, progress_));
            ADD_FAILURE() << "the customers should not have been stored";
        } catch (const DownloadError& e) {
            EXPECT_EQ(e.text(), QStringLiteral("The customers could not be stored: ") + expectedCause(GetParam()) +
                                    QStringLiteral(". The customers on the till are unchanged."));
        }
    }
    EXPECT_EQ(snapshot("Customers"), before);
    EXPECT_EQ(integrity(), QStringLiteral("ok"));

    EXPECT_GT(awaitTask(fetchAllCustomers(ctx, progress_)), 0);
    EXPECT_EQ(column("Customers", "isSynced", local).toInt(), 0) << "the customer added on the till is kept";
}

INSTANTIATE_TEST_SUITE_P(Faults, FullDiskDirectoryTest,
                         ::testing::Values(DiskFault::FileSizeLimit, DiskFault::ReadOnly),
                         [](const auto& info) { return std::string(testsupport::diskFaultName(info.param)); });

} // namespace
