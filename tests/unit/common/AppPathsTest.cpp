#include "common/AppPaths.h"

#include <QDir>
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
