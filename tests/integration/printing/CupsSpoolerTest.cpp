#include "CupsServer.h"
#include "printing/PrinterTransport.h"
#include "printing/SpoolerClient.h"

#include <cups/cups.h>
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
    http_t* http =
        httpConnect2("127.0.0.1", cups.port(), nullptr, AF_INET, HTTP_ENCRYPTION_IF_REQUESTED, 1, 5000, nullptr);
    ASSERT_NE(http, nullptr);
    cups_job_t* jobs = nullptr;
    const int count = cupsGetJobs2(http, &jobs, "rawq", 0, CUPS_WHICHJOBS_ALL);
    ASSERT_EQ(count, 1);
    EXPECT_STREQ(jobs[0].title, "ESC/POS Print Job");
    EXPECT_STREQ(jobs[0].format, "application/vnd.cups-raw");
    cupsFreeJobs(count, jobs);
    httpClose(http);
}

TEST(CupsSpooler, UnknownQueueThrows) {
    if (const QString why = printingtest::CupsServer::unavailableReason(); !why.isEmpty())
        GTEST_SKIP() << why.toStdString();
    printingtest::CupsServer cups(printingtest::closedPort());
    ASSERT_TRUE(cups.ready()) << cups.errorLog().toStdString();
    auto spooler = SpoolerClient::create(cups.server());
    EXPECT_THROW(spooler->printRaw("nosuchqueue", "x", "ESC/POS Print Job"), SpoolerError);
}
