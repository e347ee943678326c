/*
 * Tests how DatabaseBackup names backup archives: baseName turns an optional company name into a
 * file-safe prefix, and fileName joins that prefix with a timestamp and extra microseconds.
 * fileNameNow does the same with the current time, so two calls made close together must still
 * give different names.
 */
#include "maintenance/DatabaseBackup.h"

#include <QDate>
#include <QRegularExpression>
#include <QThread>
#include <QTime>
#include <gtest/gtest.h>

namespace {

// A fixed local time with 508 milliseconds; the tests pass the extra microseconds separately.
const QDateTime sample(QDate(2026, 12, 14), QTime(10, 15, 30, 508), Qt::LocalTime);

TEST(BackupName, CompanyNameWithMicroseconds) {
    EXPECT_EQ(DatabaseBackup::fileName(DatabaseBackup::baseName(QStringLiteral("Corner Shop")), sample, 917),
              QStringLiteral("Corner Shop_Backup_2026-12-14T10_15_30.508917.zip"));
}

// Zero microseconds leaves only the three millisecond digits. Any other value is padded to three
// digits, so 7 becomes 007 after 508.
TEST(BackupName, MillisecondsOnlyWhenTheMicrosecondsAreZero) {
    EXPECT_EQ(DatabaseBackup::fileName(QStringLiteral("Shop"), sample, 0),
              QStringLiteral("Shop_Backup_2026-12-14T10_15_30.508.zip"));
    EXPECT_EQ(DatabaseBackup::fileName(QStringLiteral("Shop"), sample, 7),
              QStringLiteral("Shop_Backup_2026-12-14T10_15_30.508007.zip"));
}

// Path separators, characters reserved in Windows file names and control characters each become an
// underscore, while dots and non-ASCII letters stay. A missing, empty or blank name falls back to
// backup.zip.
TEST(BackupName, BaseNameRules) {
    struct Case {
        std::optional<QString> company;
        QString base;
    };
    const Case cases[] = {
        {std::nullopt, QStringLiteral("backup.zip")},
        {QStringLiteral(""), QStringLiteral("backup.zip")},
        {QStringLiteral("   "), QStringLiteral("backup.zip")},
        {QStringLiteral("Corner Shop"), QStringLiteral("Corner Shop")},
        {QStringLiteral("Fish/Chips\\Co"), QStringLiteral("Fish_Chips_Co")},
        {QStringLiteral("A<B>C:D\"E|F?G*H"), QStringLiteral("A_B_C_D_E_F_G_H")},
        {QStringLiteral("Tab\there\nnewline"), QStringLiteral("Tab_here_newline")},
        {QStringLiteral("../../etc/passwd"), QStringLiteral(".._.._etc_passwd")},
        {QStringLiteral("Café Zoë & Søn"), QStringLiteral("Café Zoë & Søn")},
    };
    for (const Case& c : cases)
        EXPECT_EQ(DatabaseBackup::baseName(c.company), c.base)
            << c.company.value_or(QStringLiteral("<none>")).toStdString();
}

// The fallback base is used as it stands, so the name starts with backup.zip and still ends in
// .zip.
TEST(BackupName, NoCompanyNameGivesTheBackupZipPrefix) {
    const QString name = DatabaseBackup::fileNameNow(DatabaseBackup::baseName(std::nullopt));
    EXPECT_TRUE(name.startsWith(QStringLiteral("backup.zip_Backup_"))) << name.toStdString();
    EXPECT_TRUE(name.endsWith(QStringLiteral(".zip")));
}

TEST(BackupName, VeryLongCompanyNameIsShortened) {
    // A 300-character name is cut to 100 characters.
    const QString base = DatabaseBackup::baseName(QString(300, QLatin1Char('x')));
    EXPECT_EQ(base.size(), 100);
}

TEST(BackupName, NamesCarryNoColonAndDifferWithinOneSecond) {
    // Time separators are underscores, not colons, and the fraction is three digits with an
    // optional three more.
    static const QRegularExpression pattern(
        QStringLiteral("^Shop_Backup_\\d{4}-\\d{2}-\\d{2}T\\d{2}_\\d{2}_\\d{2}\\.\\d{3}(\\d{3})?\\.zip$"));
    const QString first = DatabaseBackup::fileNameNow(QStringLiteral("Shop"));
    // A 20-microsecond pause must be enough for the two names to differ, which relies on the
    // microsecond digits.
    QThread::usleep(20);
    const QString second = DatabaseBackup::fileNameNow(QStringLiteral("Shop"));
    for (const QString& name : {first, second}) {
        EXPECT_TRUE(pattern.match(name).hasMatch()) << name.toStdString();
        EXPECT_FALSE(name.contains(QLatin1Char(':')));
    }
    EXPECT_NE(first, second);
}

} // namespace
