// The journal of sent sales on a real database file and a real journal file beside it: what a fold marks, what it
// leaves alone, and what a failed write or a failed fold leaves behind.
#include "store/SentJournal.h"
#include "StoreFixture.h"
#include "store/DatabaseError.h"
#include "store/InvoiceRepository.h"
#include "support/DiskFaults.h"

#include <QFile>
#include <QFileInfo>

using testsupport::DiskFault;
using testsupport::ScopedDiskFault;

namespace {

class SentJournalTest : public StoreTest {
protected:
    static qint64 addSale(const QString& number, int isSent = 0) {
        InvoiceModel sale;
        sale.transactionNumber = number;
        sale.transactionDateTime = QStringLiteral("2025-03-07T09:05:03.000");
        sale.invoiceData = QStringLiteral("{}");
        sale.type = QStringLiteral("CASH");
        sale.username = QStringLiteral("ann");
        sale.isSent = isSent;
        if (isSent == 1)
            sale.sentAt = QStringLiteral("2025-03-07T09:06:00.000");
        return InvoiceRepository(testDatabase()).addInvoice(sale);
    }
    static InvoiceModel row(qint64 id) { return *InvoiceRepository(testDatabase()).getInvoiceById(id); }
    static QString journalPath() { return SentJournal::pathFor(testDatabase().openPath()); }
    static QByteArray journalText() {
        QFile file(journalPath());
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }
    static void appendRaw(const QByteArray& text) {
        QFile file(journalPath());
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Append));
        file.write(text);
    }
};

// Only a line whose row still holds its transaction number and is not marked yet counts; lines that are not whole
// are skipped; the file is empty afterwards.
TEST_F(SentJournalTest, AFoldMarksTheRowsItsWholeLinesNameAndEmptiesTheFile) {
    const qint64 accepted = addSale(QStringLiteral("20250307090001"));
    const qint64 reused = addSale(QStringLiteral("20250307090002"));
    const qint64 cutShort = addSale(QStringLiteral("20250307090003"));
    const qint64 sentBefore = addSale(QStringLiteral("20250307090004"), 1);
    const qint64 failed = addSale(QStringLiteral("20250307090005"));
    InvoiceRepository(testDatabase()).markInvoiceAsFailed(failed, QStringLiteral("refused"));
    {
        SentJournal journal(testDatabase());
        journal.append({accepted, QStringLiteral("20250307090001"), QStringLiteral("2025-03-07T10:00:00.000")});
        // The row id came free and another sale took it.
        journal.append({reused, QStringLiteral("20250101000000"), QStringLiteral("2025-03-07T10:00:01.000")});
        journal.append({9999, QStringLiteral("20250307099999"), QStringLiteral("2025-03-07T10:00:02.000")});
        journal.append({sentBefore, QStringLiteral("20250307090004"), QStringLiteral("2025-03-07T10:00:03.000")});
        journal.append({failed, QStringLiteral("20250307090005"), QStringLiteral("2025-03-07T10:00:04.000")});
    }
    appendRaw("not a mark\n\t\t\n");
    appendRaw(QByteArray::number(cutShort) + "\t20250307090003\t2025-03-07T10:0");
    EXPECT_EQ(SentJournal(testDatabase()).marks().size(), 5);

    EXPECT_EQ(SentJournal(testDatabase()).fold(), 2);

    EXPECT_EQ(row(accepted).isSent, 1);
    EXPECT_EQ(row(accepted).sentAt.value_or(QString()), QStringLiteral("2025-03-07T10:00:00.000"));
    EXPECT_EQ(row(reused).isSent, 0);
    EXPECT_EQ(row(cutShort).isSent, 0);
    EXPECT_EQ(row(sentBefore).sentAt.value_or(QString()), QStringLiteral("2025-03-07T09:06:00.000"));
    EXPECT_EQ(row(failed).isSent, 1) << "the back office took it: the journal says so";
    EXPECT_FALSE(row(failed).errorMessage.has_value());
    EXPECT_TRUE(QFileInfo::exists(journalPath()));
    EXPECT_EQ(QFileInfo(journalPath()).size(), 0);
    EXPECT_EQ(SentJournal(testDatabase()).fold(), 0);
}

// A till stopped between a mark and the fold: the next start marks the row before anything reads the table.
TEST_F(SentJournalTest, OpeningTheDatabaseFoldsWhatAStoppedTillLeft) {
    const qint64 id = addSale(QStringLiteral("20250307090001"));
    SentJournal(testDatabase()).append({id, QStringLiteral("20250307090001"), QStringLiteral("2025-03-07T10:00:00")});
    EXPECT_EQ(row(id).isSent, 0);
    const QString path = testDatabase().openPath();
    testDatabase().close();
    testDatabase().openAt(path);
    EXPECT_EQ(row(id).isSent, 1);
    EXPECT_EQ(InvoiceRepository(testDatabase()).countUnsentInvoices(), 0);
    EXPECT_EQ(QFileInfo(journalPath()).size(), 0);
#ifdef Q_OS_UNIX
    EXPECT_EQ(QFileInfo(journalPath()).permissions() & (QFile::ReadGroup | QFile::ReadOther), QFile::Permissions());
#endif
}

// A write the disk cuts short leaves no part of its line behind, so the next mark starts a line of its own; a
// mark that cannot be one line is refused before anything is written.
TEST_F(SentJournalTest, AMarkThatCannotBeWrittenWholeLeavesNothingBehind) {
    const qint64 id = addSale(QStringLiteral("20250307090001"));
    SentJournal journal(testDatabase());
    {
        ScopedDiskFault fault(DiskFault::FileSizeLimit); // one byte of the line goes in, then the disk refuses
        EXPECT_THROW(journal.append({id, QStringLiteral("20250307090001"), QStringLiteral("2025-03-07T10:00:00")}),
                     DatabaseError);
    }
    EXPECT_EQ(journalText(), QByteArray());
    EXPECT_THROW(journal.append({id, QStringLiteral("2025\t0307"), QStringLiteral("2025-03-07T10:00:00")}),
                 DatabaseError);
    EXPECT_THROW(journal.append({id, QStringLiteral("20250307090001"), QStringLiteral("10:00\n1\tx\ty")}),
                 DatabaseError);
    EXPECT_EQ(journalText(), QByteArray());
    journal.append({id, QStringLiteral("20250307090001"), QStringLiteral("2025-03-07T10:00:00")});
    EXPECT_EQ(journalText(), QByteArray::number(id) + "\t20250307090001\t2025-03-07T10:00:00\n");
    EXPECT_EQ(journal.fold(), 1);
}

// A fold the database refuses keeps every mark for the next one.
TEST_F(SentJournalTest, AFoldThatCannotWriteKeepsEveryMark) {
    const qint64 first = addSale(QStringLiteral("20250307090001"));
    const qint64 second = addSale(QStringLiteral("20250307090002"));
    SentJournal journal(testDatabase());
    journal.append({first, QStringLiteral("20250307090001"), QStringLiteral("2025-03-07T10:00:00")});
    journal.append({second, QStringLiteral("20250307090002"), QStringLiteral("2025-03-07T10:00:01")});
    {
        ScopedDiskFault fault(DiskFault::ReadOnly);
        EXPECT_THROW(journal.fold(), DatabaseError);
    }
    EXPECT_EQ(row(first).isSent, 0);
    EXPECT_EQ(journal.marks().size(), 2);
    EXPECT_EQ(journal.fold(), 2);
    EXPECT_EQ(row(second).isSent, 1);
}

} // namespace
