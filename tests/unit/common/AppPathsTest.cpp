#include "common/AppPaths.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>

// The assets are found beside the program (build tree, Windows) and in the shared-data folder of an installation
// under a prefix (/usr/bin/quillmart with /usr/share/quillmart/assets).
TEST(AssetsDir, BesideTheProgramWinsThenTheInstalledLayout) {
    QTemporaryDir root;
    ASSERT_TRUE(root.isValid());
    const QString bin = root.filePath(QStringLiteral("usr/bin"));
    const QString shared = root.filePath(QStringLiteral("usr/share/quillmart/assets"));
    ASSERT_TRUE(QDir().mkpath(bin));

    // Neither exists: the folder beside the program is named, so an error message points at the usual place.
    EXPECT_EQ(assetsDirFor(bin), bin + QStringLiteral("/assets"));

    ASSERT_TRUE(QDir().mkpath(shared));
    EXPECT_EQ(assetsDirFor(bin), shared);

    ASSERT_TRUE(QDir().mkpath(bin + QStringLiteral("/assets")));
    EXPECT_EQ(assetsDirFor(bin), bin + QStringLiteral("/assets"));
}

#ifdef Q_OS_UNIX
// The data folder holds the sales, the log and the preferences: made for its owner only, and a file in it is made
// readable by its owner only. A folder that exists already keeps its mode.
TEST(DataFolder, IsMadeForItsOwnerOnly) {
    QTemporaryDir root;
    ASSERT_TRUE(root.isValid());
    const QString folder = root.filePath(QStringLiteral("Pennywell/Quillmart"));
    ASSERT_TRUE(makeDataFolder(folder));
    const QFile::Permissions owner = QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner;
    EXPECT_EQ(QFileInfo(folder).permissions() & ~(QFile::ReadUser | QFile::WriteUser | QFile::ExeUser), owner);

    QFile file(folder + QStringLiteral("/app_log.txt"));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.close();
    restrictToOwner(file.fileName());
    EXPECT_EQ(QFileInfo(file.fileName()).permissions() & ~(QFile::ReadUser | QFile::WriteUser),
              QFile::ReadOwner | QFile::WriteOwner);

    ASSERT_TRUE(QFile::setPermissions(folder, owner | QFile::ReadGroup | QFile::ExeGroup));
    EXPECT_TRUE(makeDataFolder(folder));
    EXPECT_TRUE(QFileInfo(folder).permissions().testFlag(QFile::ReadGroup));
}
#endif
