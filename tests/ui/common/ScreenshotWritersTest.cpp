// The documentation's pictures come from the UI tests (QUILLMART_SCREENSHOT_DIR names the folder). Each picture has
// one writer, and every picture is written by testsupport::saveScreenshot, which fails its test when the picture
// cannot be saved.
#include "support/Screenshot.h"
#include "support/TestSupport.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QMap>
#include <QPixmap>
#include <QRegularExpression>
#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

namespace {

struct SourceFile {
    QString name; // relative to the repository
    QString text;
};

// Reads every .cpp and .h file under tests/, in all subfolders, from the source tree named by
// QUILLMART_SOURCE_DIR. A file that cannot be opened fails the test but still adds an entry with
// empty text.
QList<SourceFile> testSources() {
    QList<SourceFile> files;
    const QDir root(QStringLiteral(QUILLMART_SOURCE_DIR));
    QDirIterator it(root.filePath(QStringLiteral("tests")), {QStringLiteral("*.cpp"), QStringLiteral("*.h")},
                    QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        QFile file(it.next());
        EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << file.fileName().toStdString();
        files.append({root.relativeFilePath(file.fileName()), QString::fromUtf8(file.readAll())});
    }
    return files;
}

// The code of a line without its // comment.
QString codeOf(const QString& line) {
    // Everything from the first // onward is dropped; for example, "x.save(p); // ok" becomes
    // "x.save(p); ".
    const qsizetype comment = line.indexOf(QStringLiteral("//"));
    return comment < 0 ? line : line.left(comment);
}

} // namespace

TEST(ScreenshotWriters, OnePerPictureAndEverySaveChecked) {
    // Captures the first quoted .png name after saveScreenshot( without crossing a semicolon, so a
    // call split over lines still matches. For example, saveScreenshot(list,
    // QStringLiteral("customers.png")) yields customers.png.
    static const QRegularExpression pictureName(QStringLiteral(R"(saveScreenshot\([^;]*?"([^"]+\.png)\")"));
    // A line counts as checked when it holds an assertion, an if condition or a return, that is,
    // when something reads the save's result.
    static const QRegularExpression checked(QStringLiteral(R"(ASSERT_|EXPECT_|if \(|return )"));
    const QList<SourceFile> sources = testSources();
    ASSERT_FALSE(sources.isEmpty());

    QMap<QString, QStringList> writers; // picture -> files that write it
    QStringList problems;
    for (const SourceFile& source : sources) {
        if (source.name == QStringLiteral("tests/ui/common/ScreenshotWritersTest.cpp"))
            continue; // the pictures of its own checks below go to a throw-away folder
        auto names = pictureName.globalMatch(source.text);
        // Each match adds the file again, so a picture written twice in one file is also listed
        // twice.
        while (names.hasNext())
            writers[names.next().captured(1)] << source.name;
        // The support files hold saveScreenshot itself, so they may call save and read the folder
        // variable; their picture names are still counted above.
        if (source.name.startsWith(QStringLiteral("tests/support/")))
            continue;
        const QStringList lines = source.text.split(QLatin1Char('\n'));
        // Works line by line with comments removed, so a save or a mention of the variable inside
        // a comment is not reported; line numbers in the report start at 1.
        for (int i = 0; i < lines.size(); ++i) {
            const QString code = codeOf(lines[i]);
            const QString where = QStringLiteral("%1:%2").arg(source.name).arg(i + 1);
            if (code.contains(QStringLiteral(".save(")) && !code.contains(checked))
                problems << where + QStringLiteral(": a save whose failure nobody sees");
            if (code.contains(QStringLiteral("QUILLMART_SCREENSHOT_DIR")))
                problems << where + QStringLiteral(": pictures go through testsupport::saveScreenshot");
        }
    }
    for (auto it = writers.cbegin(); it != writers.cend(); ++it)
        if (it.value().size() > 1)
            problems << it.key() + QStringLiteral(" is written by ") + it.value().join(QStringLiteral(", "));
    EXPECT_GT(writers.size(), 10); // the scan found the writers
    EXPECT_TRUE(problems.isEmpty()) << problems.join(QLatin1Char('\n')).toStdString();
}

TEST(ScreenshotWriters, APictureThatCannotBeSavedFailsItsTest) {
    // A temporary folder; a path under it that does not exist makes every save fail.
    testsupport::ScopedDataDir data;
    // Kept and restored at the end, so later tests keep the caller's screenshot folder.
    const QByteArray previous = qgetenv("QUILLMART_SCREENSHOT_DIR");
    qputenv("QUILLMART_SCREENSHOT_DIR", QFile::encodeName(data.file(QStringLiteral("no/such/folder"))));
    QPixmap picture(4, 4);
    picture.fill(Qt::red);
    // Both overloads, for a pixmap and for raw bytes, must report a non-fatal failure that names
    // the picture.
    EXPECT_NONFATAL_FAILURE(testsupport::saveScreenshot(picture, QStringLiteral("a.png")), "cannot save a.png");
    EXPECT_NONFATAL_FAILURE(testsupport::saveScreenshot(QByteArray("\x89PNG"), QStringLiteral("b.png")),
                            "cannot save b.png");

    // A folder that exists takes both.
    qputenv("QUILLMART_SCREENSHOT_DIR", QFile::encodeName(data.path()));
    testsupport::saveScreenshot(picture, QStringLiteral("a.png"));
    testsupport::saveScreenshot(QByteArray("\x89PNG"), QStringLiteral("b.png"));
    EXPECT_TRUE(QFile::exists(data.file(QStringLiteral("a.png"))));
    // The bytes are written as given, so the file is exactly the 4 bytes passed in.
    EXPECT_EQ(QFileInfo(data.file(QStringLiteral("b.png"))).size(), 4);
    // A variable that was unset before is unset again rather than left empty.
    if (previous.isNull())
        qunsetenv("QUILLMART_SCREENSHOT_DIR");
    else
        qputenv("QUILLMART_SCREENSHOT_DIR", previous);
}
