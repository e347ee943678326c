/*
 * Runs the cross-built rawspool check program under Wine and checks what it prints and what it
 * hands to the spooler. Each test first asks skipReason whether the DLL was built and Wine is
 * installed, and skips with that text otherwise. runCheck writes the job bytes to a temporary
 * file, starts the check program with a printer name and that file, and gathers the outcome into a
 * WineRun. The second test puts a FakeNetworkPrinter behind a CupsServer raw queue, so the bytes
 * that arrive on loopback show what reached the spooler.
 */
#include "CupsServer.h"

#include <QDir>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <gtest/gtest.h>

// rawspool.dll under Wine: the check program loads the DLL and calls sendPrintReq as any caller would. Wine's
// spooler forwards jobs to CUPS, so a loopback CUPS raw queue shows what the DLL handed to the spooler.
namespace {

// finished is false when the process did not end within the wait; the other fields then hold
// whatever was read by that point.
struct WineRun {
    int exitCode = -1;
    QString out, err;
    bool finished = false;
};

QString wine() {
    // wine64 is preferred when both are on the PATH; an empty string means neither was found.
    for (const char* name : {"wine64", "wine"}) {
        const QString path = QStandardPaths::findExecutable(name);
        if (!path.isEmpty())
            return path;
    }
    return {};
}

QString skipReason() {
    // QUILLMART_RAWSPOOL_DIR is fixed at build time and is empty when the DLL was not cross-built.
    if (QString(QUILLMART_RAWSPOOL_DIR).isEmpty())
        return "MinGW-w64 is not installed, rawspool.dll was not cross-built (CI installs it)";
    if (wine().isEmpty())
        return "Wine is not installed (CI installs it in .ci/printing-extras.sh)";
    return {};
}

WineRun runCheck(const QString& printer, const QByteArray& bytes, const QString& cupsServer = {}) {
    QTemporaryDir dir;
    QFile data(dir.filePath("data.bin"));
    data.open(QIODevice::WriteOnly);
    data.write(bytes);
    data.close();

    QProcess process;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // One prefix for all runs: Wine's first start (creating the prefix) is the slow part.
    env.insert("WINEPREFIX", QUILLMART_WINEPREFIX);
    env.insert("WINEDEBUG", "-all");
    // WINEDEBUG=-all silences Wine's own diagnostics, so stderr carries mostly the check program's
    // messages; the overrides turn off mscoree and mshtml, which a new prefix would otherwise try
    // to set up.
    env.insert("WINEDLLOVERRIDES", "mscoree,mshtml=");
    // CUPS_SERVER sends Wine's spooler to the test's CUPS instance; without it the system default
    // is used.
    if (!cupsServer.isEmpty())
        env.insert("CUPS_SERVER", cupsServer);
    process.setProcessEnvironment(env);
    // Starting in the DLL's directory lets the check program find rawspool.dll from its working
    // directory as well.
    process.setWorkingDirectory(QUILLMART_RAWSPOOL_DIR);
    QDir().mkpath(QUILLMART_WINEPREFIX);
    process.start(wine(), {QString(QUILLMART_RAWSPOOL_DIR) + "/rawspool_check.exe", printer, data.fileName()});
    WineRun run;
    // Up to four minutes, since the first run also creates the Wine prefix.
    run.finished = process.waitForFinished(240000);
    run.exitCode = process.exitCode();
    run.out = QString::fromLocal8Bit(process.readAllStandardOutput());
    run.err = QString::fromLocal8Bit(process.readAllStandardError());
    return run;
}

} // namespace

TEST(RawSpoolUnderWine, UnknownPrinterReturnsMinusOne) {
    if (const QString why = skipReason(); !why.isEmpty())
        GTEST_SKIP() << why.toStdString();
    const WineRun run = runCheck("No Such Printer", "abc");
    ASSERT_TRUE(run.finished);
    // Stdout and stderr are attached to the failure, so a failing run shows what Wine printed.
    EXPECT_TRUE(run.out.contains("result -1")) << run.out.toStdString() << run.err.toStdString();
    // Either line ending is accepted, because the message may come through Wine with a Windows
    // line ending.
    EXPECT_TRUE(run.err.contains("Failed to open the default printer\n") ||
                run.err.contains("Failed to open the default printer\r\n"))
        << run.err.toStdString();
}

TEST(RawSpoolUnderWine, JobReachesTheCupsRawQueueUnchanged) {
    if (const QString why = skipReason(); !why.isEmpty())
        GTEST_SKIP() << why.toStdString();
    if (const QString why = printingtest::CupsServer::unavailableReason(); !why.isEmpty())
        GTEST_SKIP() << why.toStdString();
    printingtest::FakeNetworkPrinter device;
    printingtest::CupsServer cups(device.port());
    ASSERT_TRUE(cups.ready()) << cups.errorLog().toStdString();

    // After some leading bytes and a line of text comes every byte value from 0 to 255, so any
    // filtering or translation of control or high bytes on the way would change what the device
    // receives.
    QByteArray bytes = QByteArray::fromHex("1b40") + "Receipt\n";
    for (int i = 0; i < 256; ++i)
        bytes.append(char(i));
    const WineRun run = runCheck("rawq", bytes, cups.server());
    ASSERT_TRUE(run.finished);
    ASSERT_TRUE(run.out.contains("result 0")) << run.out.toStdString() << run.err.toStdString();
    ASSERT_TRUE(device.waitForJobs(1)) << cups.errorLog().toStdString();
    // Byte-for-byte equality with what the DLL was given shows that the raw queue passed the job
    // through untouched.
    EXPECT_EQ(device.received[0], bytes);

    // Exactly one job, under the DLL's document name.
    const auto jobs = cups.jobs();
    ASSERT_TRUE(jobs) << cups.errorLog().toStdString();
    ASSERT_EQ(jobs->size(), 1);
    EXPECT_EQ(jobs->at(0).title, "POS ORVEN");
}
