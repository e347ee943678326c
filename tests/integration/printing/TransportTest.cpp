/*
 * Tests PrinterTransport, which routes a job by printer type to a network socket, a spooler client
 * or a Bluetooth client, and logs failures rather than throwing them. FakeSpooler and
 * FakeBluetooth are passed in through the constructor in place of the platform clients; they
 * record every call and can be told to fail. The network tests use the loopback
 * FakeNetworkPrinter. Every send is driven by run, and LogCapture pins down the exact log lines,
 * including the before and after lines that send writes around each per-type call.
 * sameBluetoothDevice and the printable-text helpers are also tested on their own.
 */
#include "PrintingTestSupport.h"
#include "printing/BluetoothClient.h"
#include "printing/PrinterTransport.h"
#include "printing/SpoolerClient.h"

#include <QSemaphore>
#include <QThread>
#include <QTimer>
#include <gtest/gtest.h>

using printingtest::LogCapture;
using printingtest::run;

namespace {

// The job mixes control bytes, a byte above 0x7f, an embedded zero and 0xff, so any text
// conversion, or a cut at the zero byte, would change what arrives.
const QByteArray receiptBytes =
    QByteArray::fromHex("1b2400001b61011c2e") + "Tea \xe9" + QByteArray(1, '\0') + QByteArray::fromHex("0a1d5630ff");

// Stands in for the system spooler: listPrinters returns the configured names and printRaw records
// each job, and each throws SpoolerError when its fail flag is set.
class FakeSpooler : public SpoolerClient {
public:
    QStringList printers;
    bool failListing = false;
    bool failPrint = false;
    struct Job {
        QString printer, title;
        QByteArray bytes;
    };
    std::vector<Job> jobs;
    QStringList listPrinters() override {
        if (failListing)
            throw SpoolerError("spooler not running");
        return printers;
    }
    void printRaw(const QString& name, const QByteArray& bytes, const QString& title) override {
        if (failPrint)
            throw SpoolerError("cannot open printer");
        jobs.push_back({name, title, bytes});
    }
};

// switchOn throws when noAdapter is set; scan counts its calls and returns scanned; write records
// the device id and the bytes.
class FakeBluetooth : public BluetoothClient {
public:
    bool noAdapter = false;
    QStringList connected, scanned;
    std::vector<std::pair<QString, QByteArray>> writes;
    int scans = 0;
    void switchOn() override {
        if (noAdapter)
            throw std::runtime_error("no Bluetooth adapter available");
    }
    QStringList connectedDevices() override { return connected; }
    QCoro::Task<QStringList> scan(std::chrono::milliseconds) override {
        // The scan count lets tests tell a match among the connected devices apart from one found
        // by searching.
        ++scans;
        co_return scanned;
    }
    QCoro::Task<> write(const QString& id, const QByteArray& bytes) override {
        writes.emplace_back(id, bytes);
        co_return;
    }
};

} // namespace

TEST(NetworkTransport, DeliversExactBytesToPort9100Listener) {
    printingtest::FakeNetworkPrinter printer;
    PrinterTransport transport;
    // setNetworkPort replaces the transport's port with the fake's, so the job reaches the
    // loopback listener.
    transport.setNetworkPort(printer.port());
    LogCapture log;
    ASSERT_TRUE(run(transport.send({PrinterType::Network, "127.0.0.1", "Front"}, receiptBytes)));
    // waitForJobs waits until the transport has closed the connection, so received[0] holds the
    // whole job.
    ASSERT_TRUE(printer.waitForJobs(1));
    ASSERT_EQ(printer.received.size(), 1u);
    EXPECT_EQ(printer.received[0], receiptBytes);
    EXPECT_EQ(log.lines, (QStringList{"printer type network before sendtonetworkprinter",
                                      "printer type network after sendtonetworkprinter"}));
}

// A refused connection produces exactly one log line, and the task still completes, so run returns
// true.
TEST(NetworkTransport, NothingListeningLogsOneSocketException) {
    PrinterTransport transport;
    transport.setNetworkPort(printingtest::closedPort());
    LogCapture log;
    ASSERT_TRUE(run(transport.sendToNetworkPrinter({PrinterType::Network, "127.0.0.1", ""}, receiptBytes)));
    ASSERT_EQ(log.lines.size(), 1) << log.lines.join('\n').toStdString();
    EXPECT_TRUE(log.lines[0].startsWith("SocketException sending to printer: ")) << log.lines[0].toStdString();
}

TEST(NetworkTransport, ConnectTimeOutIsLoggedAsTimeout) {
    // A name lookup always needs the event loop, so with no time at all the connection cannot have been made.
    printingtest::FakeNetworkPrinter printer;
    PrinterTransport transport;
    transport.setNetworkPort(printer.port());
    transport.setConnectTimeout(std::chrono::milliseconds(0));
    LogCapture log;
    ASSERT_TRUE(run(transport.sendToNetworkPrinter({PrinterType::Network, "localhost", ""}, receiptBytes)));
    ASSERT_EQ(log.lines.size(), 1) << log.lines.join('\n').toStdString();
    EXPECT_TRUE(log.lines[0].startsWith("TimeoutException sending to printer: ")) << log.lines[0].toStdString();
}

TEST(Transport, StoredTypeOutsideTheThreeIsNotSupported) {
    FakeSpooler spooler;
    PrinterTransport transport(&spooler);
    PrinterConfig odd{PrinterType::Network, "127.0.0.1", ""};
    // A stored position of 7 makes send log that the type is not supported, even though type says
    // Network.
    odd.unsupportedPosition = 7;
    LogCapture log;
    ASSERT_TRUE(run(transport.send(odd, receiptBytes)));
    EXPECT_EQ(log.lines, QStringList{"printer type not supported"});
}

// The cases cover a listed printer, a printer that is not listed, a listing that throws and a
// print that throws; a job goes only to the spooler printer whose name equals the configured
// address.
TEST(UsbTransport, RawJobOnTheSpoolerPrinterOfThatName) {
    struct Case {
        QStringList printers;
        bool failListing, failPrint;
        int jobs;
        QString logPrefix;
    } cases[] = {
        {{"Kitchen", "POS-80"}, false, false, 1, ""},
        {{"Kitchen"}, false, false, 0, ""}, // not installed: nothing, silently
        {{}, true, false, 0, "Error scanning printers: spooler not running"},
        {{"POS-80"}, false, true, 0, "USB PRNTING EXCEPTION cannot open printer"},
    };
    for (const auto& c : cases) {
        FakeSpooler spooler;
        spooler.printers = c.printers;
        spooler.failListing = c.failListing;
        spooler.failPrint = c.failPrint;
        PrinterTransport transport(&spooler);
        LogCapture log;
        ASSERT_TRUE(run(transport.send({PrinterType::USB, "POS-80", "Receipt"}, receiptBytes, true)));
        ASSERT_EQ(int(spooler.jobs.size()), c.jobs);
        if (c.jobs) {
            EXPECT_EQ(spooler.jobs[0].printer, "POS-80");
            EXPECT_EQ(spooler.jobs[0].title, "ESC/POS Print Job");
            EXPECT_EQ(spooler.jobs[0].bytes, receiptBytes);
        }
        // The before and after lines enclose any error line, and the after line is written even
        // when listing or printing threw.
        QStringList expected{"printer type usb before sendtoUSBprinter"};
        if (!c.logPrefix.isEmpty())
            expected << c.logPrefix;
        expected << "printer type USB after sendtoUSBprinter"; // the refund receipt's wording
        EXPECT_EQ(log.lines, expected);
    }
}

// Three sends share one fake: a connected match is written without a scan, a match found by a scan
// is written after one scan, and a device found neither way gets no write and one log line.
TEST(BluetoothTransport, FindsTheDeviceAndWritesTheBytes) {
    FakeBluetooth bt;
    PrinterTransport transport(nullptr, &bt);
    const PrinterConfig printer{PrinterType::Bluetooth, "00:11:22:33:44:55", "BT"};

    bt.connected = {"00:11:22:33:44:55"};
    ASSERT_TRUE(run(transport.sendToBluetoothPrinter(printer, receiptBytes)));
    ASSERT_EQ(bt.writes.size(), 1u);
    EXPECT_EQ(bt.writes[0].second, receiptBytes);
    EXPECT_EQ(bt.scans, 0); // already connected: no scan

    bt.connected.clear();
    bt.scanned = {"AA:BB:CC:DD:EE:FF", "00:11:22:33:44:55"};
    ASSERT_TRUE(run(transport.sendToBluetoothPrinter(printer, receiptBytes)));
    EXPECT_EQ(bt.scans, 1);
    EXPECT_EQ(bt.writes.size(), 2u);

    // connected is still empty, so this send scans again and finds only another device.
    bt.scanned = {"AA:BB:CC:DD:EE:FF"};
    LogCapture log;
    ASSERT_TRUE(run(transport.sendToBluetoothPrinter(printer, receiptBytes)));
    EXPECT_EQ(bt.writes.size(), 2u);
    EXPECT_EQ(log.count("No device found with the selected printer address: 00:11:22:33:44:55"), 1);
}

TEST(BluetoothTransport, SearchesWhenThePrinterIsNotAmongTheConnectedDevices) {
    // A Bluetooth barcode scanner is connected; the printer was typed in lower case and is found by a scan.
    FakeBluetooth bt;
    bt.connected = {"11:22:33:44:55:66"};
    bt.scanned = {"AA:BB:CC:DD:EE:FF", "00:11:22:AA:BB:CC"};
    PrinterTransport transport(nullptr, &bt);
    // The leading space and lower case in the configured address are tolerated, and the write goes
    // to the id as the client listed it.
    ASSERT_TRUE(run(transport.sendToBluetoothPrinter({PrinterType::Bluetooth, " 00:11:22:aa:bb:cc", ""}, "x")));
    EXPECT_EQ(bt.scans, 1);
    ASSERT_EQ(bt.writes.size(), 1u);
    EXPECT_EQ(bt.writes[0].first, "00:11:22:AA:BB:CC"); // the device as the client knows it

    // Connected and typed in lower case: matched among the connected devices, no scan.
    bt.connected = {"11:22:33:44:55:66", "00:11:22:AA:BB:CC"};
    ASSERT_TRUE(run(transport.sendToBluetoothPrinter({PrinterType::Bluetooth, "00:11:22:aa:bb:cc", ""}, "y")));
    // scans stays at 1, because this send found the printer among the connected devices.
    EXPECT_EQ(bt.scans, 1);
    EXPECT_EQ(bt.writes.size(), 2u);
}

TEST(BluetoothTransport, AddressesAreComparedAsAddresses) {
    struct Case {
        const char *a, *b;
        bool same;
    } cases[] = {
        {"00:11:22:AA:BB:CC", "00:11:22:aa:bb:cc", true},
        {"00:11:22:AA:BB:CC", "00:11:22:AA:BB:CD", false},
        {"{6E400001-B5A3-F393-E0A9-E50E24DCCA9E}", "{6e400001-b5a3-f393-e0a9-e50e24dcca9e}", true}, // not an address
        {"", "", false},
    };
    // Matching ignores case, also for ids that are not addresses such as the braced one, and two
    // empty strings never match.
    for (const auto& c : cases)
        EXPECT_EQ(sameBluetoothDevice(c.a, c.b), c.same) << c.a << " / " << c.b;
}

TEST(UsbTransport, SpoolerCallsRunOffTheUiThread) {
    // A spooler that answers only when the UI thread's event loop releases it: were the calls made on the UI
    // thread, they would wait out their 5 seconds and the job would fail.
    class SlowSpooler : public FakeSpooler {
    public:
        QSemaphore answer;
        std::vector<bool> onUiThread, released;
        QStringList listPrinters() override {
            // Each call records whether it ran on the application's main thread and whether a
            // permit arrived within 5 seconds.
            onUiThread.push_back(QThread::currentThread() == qApp->thread());
            released.push_back(answer.tryAcquire(1, 5000));
            return FakeSpooler::listPrinters();
        }
        void printRaw(const QString& name, const QByteArray& bytes, const QString& title) override {
            onUiThread.push_back(QThread::currentThread() == qApp->thread());
            released.push_back(answer.tryAcquire(1, 5000));
            FakeSpooler::printRaw(name, bytes, title);
        }
    } spooler;
    spooler.printers = {"POS-80"};
    QTimer ticker; // the UI thread's event loop lets the spooler answer, one call at a time
    int ticks = 0;
    QObject::connect(&ticker, &QTimer::timeout, [&] {
        ++ticks;
        // A permit is added only when none is waiting, so each call gets one permit, at most every
        // 20 ms.
        if (spooler.answer.available() == 0)
            spooler.answer.release();
    });
    ticker.start(20);
    PrinterTransport transport(&spooler);
    LogCapture log;
    ASSERT_TRUE(run(transport.sendToUsbPrinter({PrinterType::USB, "POS-80", ""}, receiptBytes)));
    // Both calls, listing and printing, ran off the main thread and got their permit, which works
    // only if the main thread kept running its event loop while they waited.
    EXPECT_EQ(spooler.onUiThread, (std::vector<bool>{false, false}));
    EXPECT_EQ(spooler.released, (std::vector<bool>{true, true}));
    ASSERT_EQ(spooler.jobs.size(), 1u);
    EXPECT_EQ(spooler.jobs[0].bytes, receiptBytes);
    EXPECT_GT(ticks, 0);
    EXPECT_TRUE(log.lines.isEmpty()) << log.lines.join('\n').toStdString();
}

TEST(BluetoothTransport, NoAdapterFailsGracefully) {
    FakeBluetooth bt;
    bt.noAdapter = true;
    PrinterTransport transport(nullptr, &bt);
    LogCapture log;
    // A throwing switchOn becomes one logged failure between the before and after lines, and send
    // still completes.
    ASSERT_TRUE(run(transport.send({PrinterType::Bluetooth, "00:11:22:33:44:55", ""}, receiptBytes)));
    EXPECT_EQ(log.lines, (QStringList{"printer type bluetooth before sendtobluetoothprinter",
                                      "Bluetooth printing failed: no Bluetooth adapter available",
                                      "printer type bluetooth after sendtobluetoothprinter"}));
}

TEST(BluetoothTransport, RealClientWithoutAdapterDoesNotThrow) {
    // This machine has no Bluetooth adapter: the QtBluetooth client must end with a logged failure, not hang.
    PrinterTransport transport;
    // A short scan timeout keeps the test quick; the client either fails or finds nothing, and
    // exactly one of the two lines must appear.
    transport.setScanTimeout(std::chrono::milliseconds(200));
    LogCapture log;
    ASSERT_TRUE(run(transport.sendToBluetoothPrinter({PrinterType::Bluetooth, "00:11:22:33:44:55", ""}, "x")));
    EXPECT_EQ(log.count("Bluetooth printing failed: ") + log.count("No device found"), 1)
        << log.lines.join('\n').toStdString();
}

TEST(PrintableText, KeepsPrintableBytesAndLineFeeds) {
    // decodePrintableText keeps only printable bytes and line feeds, while the debug dump also
    // drops the line feed, as its single log line shows.
    EXPECT_EQ(decodePrintableText(receiptBytes), "$a.Tea \nV0");
    LogCapture log;
    debugPrintEscPos(receiptBytes);
    EXPECT_EQ(log.lines, QStringList{"ESC/POS bytes: $a.Tea V0"});
}
