/*
 * Tests the spooler client against a CUPS scheduler the test starts itself, and skips when the
 * machine cannot run one. One test sends 1024 raw bytes through PrinterTransport to queue rawq and
 * checks that the listener acting as the queue's device receives them unchanged, and that the job
 * CUPS lists has the expected title and raw format. The other checks that a queue that does not
 * exist throws SpoolerError.
 */
#include "CupsServer.h"
#include "printing/PrinterTransport.h"
#include "printing/SpoolerClient.h"

#include <gtest/gtest.h>

using printingtest::run;

// The spooler path against a real CUPS scheduler started by the test: the raw job reaches the device unchanged.
TEST(CupsSpooler, RawJobReachesTheDeviceUnchanged) {
    if (const QString why = printingtest::CupsServer::unavailableReason(); !why.isEmpty())
        GTEST_SKIP() << why.toStdString();
    printingtest::FakeNetworkPrinter device;
    printingtest::CupsServer cups(device.port());
    ASSERT_TRUE(cups.ready()) << cups.errorLog().toStdString();

    auto spooler = SpoolerClient::create(cups.server());
    EXPECT_TRUE(spooler->listPrinters().contains("rawq")) << cups.errorLog().toStdString();

    QByteArray bytes;
    // Stepping by 7, which shares no factor with 256, makes the first 256 bytes cover every byte
    // value, so any byte a filter rewrote would show.
    for (int i = 0; i < 1024; ++i)
        bytes.append(char((i * 7) % 256));
    PrinterTransport transport(spooler.get());
    printingtest::LogCapture log;
    ASSERT_TRUE(run(transport.sendToUsbPrinter({PrinterType::USB, "rawq", "Receipt"}, bytes)));
    EXPECT_TRUE(log.lines.isEmpty()) << log.lines.join('\n').toStdString();
    ASSERT_TRUE(device.waitForJobs(1)) << cups.errorLog().toStdString();
    EXPECT_EQ(device.received[0].size(), bytes.size());
    EXPECT_EQ(device.received[0], bytes);

    // The job carries the document name the spooler shows.
    const auto jobs = cups.jobs();
    ASSERT_TRUE(jobs) << cups.errorLog().toStdString();
    ASSERT_EQ(jobs->size(), 1);
    EXPECT_EQ(jobs->at(0).title, "ESC/POS Print Job");
    EXPECT_EQ(jobs->at(0).format, "application/vnd.cups-raw");
}

TEST(CupsSpooler, UnknownQueueThrows) {
    if (const QString why = printingtest::CupsServer::unavailableReason(); !why.isEmpty())
        GTEST_SKIP() << why.toStdString();
    // The device port is closed because this test never reaches a device.
    printingtest::CupsServer cups(printingtest::closedPort());
    ASSERT_TRUE(cups.ready()) << cups.errorLog().toStdString();
    auto spooler = SpoolerClient::create(cups.server());
    EXPECT_THROW(spooler->printRaw("nosuchqueue", "x", "ESC/POS Print Job"), SpoolerError);
}
