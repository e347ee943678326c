/*
 * Tests OrderServer::resolveStaticPath, which maps a request path to a file inside a served root
 * folder, or to nothing. The fixture builds a root with two pages, a subfolder with its own index,
 * a hidden file, and a symbolic link to a sibling folder that holds a secret file. Each test
 * compares the resolved file relative to the root.
 */
#include "maintenance/OrderServer.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// ASSERT_TRUE inside a void helper only returns from this helper, so a failed open skips the write
// but the test carries on.
void write(const QString& path, const QByteArray& content) {
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(content);
}

// outside/secret.txt next to root/ (index.html, kitchen.html, sub/index.html, .hidden, out -> ../outside)
class StaticPath : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        QDir(dir.path()).mkpath(QStringLiteral("root/sub"));
        QDir(dir.path()).mkpath(QStringLiteral("outside"));
        write(dir.filePath(QStringLiteral("root/index.html")), "index");
        write(dir.filePath(QStringLiteral("root/kitchen.html")), "kitchen");
        write(dir.filePath(QStringLiteral("root/sub/index.html")), "sub");
        write(dir.filePath(QStringLiteral("root/.hidden")), "hidden");
        write(dir.filePath(QStringLiteral("outside/secret.txt")), "secret");
        // The link leads out of the root, so requests made through it must not resolve.
        QFile::link(dir.filePath(QStringLiteral("outside")), dir.filePath(QStringLiteral("root/out")));
        root = dir.filePath(QStringLiteral("root"));
    }
    QString resolved(const char* path) {
        const auto file = OrderServer::resolveStaticPath(root, QString::fromLatin1(path));
        return file ? QDir(QFileInfo(root).canonicalFilePath()).relativeFilePath(*file) : QStringLiteral("<none>");
    }

    QTemporaryDir dir;
    QString root;
};

TEST_F(StaticPath, ServesFilesAndDefaultDocuments) {
    // An empty path, or a path to a folder, resolves to that folder's index.html.
    EXPECT_EQ(resolved("/"), QStringLiteral("index.html"));
    EXPECT_EQ(resolved(""), QStringLiteral("index.html"));
    EXPECT_EQ(resolved("/kitchen.html"), QStringLiteral("kitchen.html"));
    EXPECT_EQ(resolved("/sub"), QStringLiteral("sub/index.html"));
    EXPECT_EQ(resolved("/sub/"), QStringLiteral("sub/index.html"));
    // Repeated leading slashes collapse into one.
    EXPECT_EQ(resolved("//kitchen.html"), QStringLiteral("kitchen.html"));
    // Percent escapes are decoded, so %6b reads as k.
    EXPECT_EQ(resolved("/%6bitchen.html"), QStringLiteral("kitchen.html"));
    EXPECT_EQ(resolved("/missing.html"), QStringLiteral("<none>"));
}

TEST_F(StaticPath, NeverLeavesTheFolder) {
    // Every attempt must fail: parent steps written plainly, percent-encoded in either case, or
    // joined by encoded or back slashes, a path through the link, a dot file, a drive path, and an
    // encoded NUL before a false extension.
    for (const char* escape :
         {"/../outside/secret.txt", "/%2e%2e/outside/secret.txt", "/%2E%2E/outside/secret.txt",
          "/..%2foutside%2fsecret.txt", "/%2e%2e%2foutside%2fsecret.txt", "/sub/../../outside/secret.txt",
          "/sub/%2e%2e/%2e%2e/outside/secret.txt", "/..%5coutside%5csecret.txt", "/..\\outside\\secret.txt",
          "/out/secret.txt", "/.hidden", "/%2ehidden", "/C:/Windows/win.ini", "/kitchen.html%00.png"})
        EXPECT_EQ(resolved(escape), QStringLiteral("<none>")) << escape;
}

TEST_F(StaticPath, DoubleEncodingIsDecodedOnlyOnce) {
    // "%252e%252e" names a file literally called "%2e%2e", which does not exist.
    EXPECT_EQ(resolved("/%252e%252e/outside/secret.txt"), QStringLiteral("<none>"));
}

} // namespace
