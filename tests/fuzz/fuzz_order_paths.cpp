// A request path, as a display's browser may send it, through the order display server's path rules, over a real
// folder holding pages, a hidden file, a link that leads out of it and a file beside it. Whatever the path, the
// answer is a file inside the folder or nothing.
#include "FuzzSupport.h"

#include "maintenance/OrderServer.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QUrl>

namespace {

QString root;
QString canonicalRoot;

void write(const QString& path, const QByteArray& content) {
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    if (file.open(QIODevice::WriteOnly))
        file.write(content);
}

void check(const QString& urlPath, const QString& shown) {
    const std::optional<QString> file = OrderServer::resolveStaticPath(root, urlPath);
    if (!file)
        return;
    FUZZ_CHECK(file->startsWith(canonicalRoot + QLatin1Char('/')), shown + QStringLiteral(" -> ") + *file);
    FUZZ_CHECK(QFileInfo(*file).isFile(), shown + QStringLiteral(" -> ") + *file);
    FUZZ_CHECK(QFileInfo(*file).canonicalFilePath() == *file, shown + QStringLiteral(" -> ") + *file);
    const QString inside = file->mid(canonicalRoot.size() + 1);
    for (const QString& segment : inside.split(QLatin1Char('/')))
        FUZZ_CHECK(!segment.startsWith(QLatin1Char('.')), shown + QStringLiteral(" -> ") + *file);
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzzsupport::startQt();
    static QTemporaryDir dir;
    root = dir.filePath(QStringLiteral("Webserver"));
    write(root + QStringLiteral("/index.html"), "<html>orders</html>");
    write(root + QStringLiteral("/js/app.js"), "console.log(1)");
    write(root + QStringLiteral("/kitchen/index.html"), "<html>kitchen</html>");
    write(root + QStringLiteral("/name with space.css"), "body{}");
    write(root + QStringLiteral("/.secret"), "hidden");
    write(dir.filePath(QStringLiteral("outside.txt")), "outside");
    QFile::link(dir.filePath(QStringLiteral("outside.txt")), root + QStringLiteral("/leak.txt"));
    QFile::link(dir.path(), root + QStringLiteral("/up"));
    canonicalRoot = QFileInfo(root).canonicalFilePath();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QByteArray raw(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    const QString shown = QString::fromLatin1(raw.toPercentEncoding("/"));
    // The path as the server reads it from a request target, and the raw text as it is.
    const QUrl url = QUrl::fromEncoded(QByteArrayLiteral("http://127.0.0.1:1205") + raw, QUrl::TolerantMode);
    check(url.path(QUrl::FullyEncoded), shown);
    check(QString::fromUtf8(raw), shown);
    return 0;
}
