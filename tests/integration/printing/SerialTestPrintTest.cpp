#include "PrintingTestSupport.h"
#include "printing/TestPrintSenders.h"

#include <QFile>
#include <QProcess>
#include <QSerialPort>
#include <QSerialPortInfo>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using printingtest::LogCapture;
using printingtest::run;

// The USB test print writes to a serial port; socat's pty pair stands in for a USB serial printer.
TEST(SerialTestPrint, BytesArriveAtTheOtherEndOfAPtyPair) {
    const QString socat = QStandardPaths::findExecutable("socat");
    if (socat.isEmpty())
        GTEST_SKIP() << "socat is not installed (CI installs it in .ci/printing-extras.sh)";
    QTemporaryDir dir;
    const QString till = dir.filePath("till");
    const QString printer = dir.filePath("printer");
    QProcess pair;
    pair.start(socat, {"pty,raw,echo=0,link=" + till, "pty,raw,echo=0,link=" + printer});
    ASSERT_TRUE(pair.waitForStarted());
    ASSERT_TRUE(testsupport::waitUntil([&] { return QFile::exists(till) && QFile::exists(printer); }));

    QSerialPort reader;
    reader.setPortName(printer);
    ASSERT_TRUE(reader.open(QIODevice::ReadOnly)) << reader.errorString().toStdString();
    QByteArray received;
    QObject::connect(&reader, &QSerialPort::readyRead, [&] { received += reader.readAll(); });

    QByteArray bytes;
    for (int i = 0; i < 4096; ++i)
        bytes.append(char(i % 256)); // every byte value, and more than one write's worth
    TestPrintSenders senders;
    LogCapture log;
    ASSERT_TRUE(run(senders.send({PrinterType::USB, till, "Serial"}, bytes)));
    EXPECT_TRUE(log.lines.isEmpty()) << log.lines.join('\n').toStdString();
    EXPECT_TRUE(testsupport::waitUntil([&] { return received.size() >= bytes.size(); }));
    EXPECT_EQ(received, bytes);

    reader.close();
    pair.terminate();
    pair.waitForFinished(3000);
}

TEST(SerialTestPrint, PortThatDoesNotOpenIsLoggedNotThrown) {
    // A typed path that exists but is no serial device: the port does not open, and the cashier sees nothing.
    QTemporaryDir dir;
    const QString notATty = dir.filePath("plain-file");
    QFile f(notATty);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.close();
    TestPrintSenders senders;
    LogCapture log;
    ASSERT_NO_THROW(run(senders.send({PrinterType::USB, notATty, ""}, "x")));
    EXPECT_EQ(log.lines, QStringList{"Failed to send data to USB printer: Failed to open USB port"});
}

TEST(SerialTestPrint, ChoosesTheConfiguredPortOrAUsbDeviceNeverABuiltInPort) {
    const std::vector<SerialPortEntry> ports = {
        {"ttyS0", "/dev/ttyS0", false}, // built-in COM port, listed first
        {"ttyUSB0", "/dev/ttyUSB0", true},
        {"ttyACM0", "/dev/ttyACM0", true},
    };
    const auto exists = [](const QString& path) { return path == "/tmp/pty-till"; };
    struct Case {
        QString address;
        std::vector<SerialPortEntry> ports;
        QString chosen; // empty: "No USB devices found"
    } cases[] = {
        {"", ports, "/dev/ttyUSB0"},
        {"ttyACM0", ports, "/dev/ttyACM0"},
        {"/dev/ttyS0", ports, "/dev/ttyS0"}, // named on purpose: the cashier's choice holds
        {"/tmp/pty-till", ports, "/tmp/pty-till"},
        {"COM9", ports, "/dev/ttyUSB0"}, // gone: the first USB device
        {"", {ports[0]}, ""},
        {"", {}, ""},
    };
    for (const auto& c : cases) {
        if (c.chosen.isEmpty()) {
            try {
                chooseSerialPort(c.address, c.ports, exists);
                ADD_FAILURE() << "no port expected for " << c.address.toStdString();
            } catch (const std::runtime_error& e) {
                EXPECT_STREQ(e.what(), "No USB devices found");
            }
        } else {
            EXPECT_EQ(chooseSerialPort(c.address, c.ports, exists), c.chosen) << c.address.toStdString();
        }
    }
}
