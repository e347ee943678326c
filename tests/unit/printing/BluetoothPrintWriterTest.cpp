/*
 * Tests the Bluetooth receipt writer: which GATT characteristic it picks, how it splits a receipt
 * by MTU, when it falls back from the serial link to Bluetooth LE, how it reports failures and how
 * it paces writes. FakeGattDevice records every write into a shared Journal that tests read after
 * the write ends. Acknowledgements arrive from QTimer callbacks, so they only happen while run()
 * inside failureOf spins the event loop. FakeRfcomm stands in for the serial link with three fixed
 * outcomes. The last test uses the real QtBluetooth links and expects the machine to have no
 * adapter.
 */
#include "printing/BluetoothPrintWriter.h"
#include "../../integration/printing/PrintingTestSupport.h"
#include "SampleReceipt.h"
#include "printing/BluetoothClient.h"
#include "printing/GattDevice.h"
#include "printing/GattWritePlan.h"
#include "printing/QtBluetoothLinks.h"
#include "printing/ReceiptBuilder.h"

#include <QElapsedTimer>
#include <QImage>
#include <QTimer>
#include <gtest/gtest.h>

using namespace std::chrono_literals;
using printingtest::LogCapture;
using printingtest::run;

namespace {

// Ids the fakes offer; in the choice test printerService beats uartService when both have a Write
// characteristic, and vendorService only wins when no known service has a writable one.
const QBluetoothUuid printerService(quint16(0x18F0));
const QBluetoothUuid printerWrite(quint16(0x2AF1));
const QBluetoothUuid uartService(QStringLiteral("6e400001-b5a3-f393-e0a9-e50e24dcca9e"));
const QBluetoothUuid vendorService(QStringLiteral("0b1d2c3e-1111-4222-8333-944455556666"));

QBluetoothUuid uuid16(quint16 value) {
    return QBluetoothUuid(value);
}

// The error text of a task that is expected to fail, "" when it succeeded.
QString failureOf(QCoro::Task<> task, std::chrono::milliseconds timeout = 10s) {
    try {
        // run() returns false when the task is still pending at the timeout; the fixed text marks
        // a hang, so it never equals an expected error message.
        if (!run(std::move(task), timeout))
            return QStringLiteral("(did not finish)");
    } catch (const std::exception& e) {
        // A task that throws is reported by its exception message, which the tests compare with or
        // prefix-match against.
        return QString::fromUtf8(e.what());
    }
    return {};
}

// What a fake device saw; it outlives the device, which the writer deletes.
struct Journal {
    QList<QByteArray> chunks;
    std::vector<GattWriteTarget> targets;
    // Milliseconds since the fake device was built, one entry per write start, used by the pacing
    // test to measure gaps between pieces.
    std::vector<qint64> startedAtMs;
    // Counted before connectFails is checked, so a failed connect still counts as one attempt.
    int connects = 0;
    int disconnects = 0;
    bool overlapped = false; // a write started while an earlier one still waited for its acknowledgement
};

// Later acknowledges a WithResponse write 3 ms afterwards; Never leaves it pending for good, so
// the writer's own timeout must end the write.
enum class Ack { Later, Never };

class FakeGattDevice : public GattDevice {
public:
    explicit FakeGattDevice(std::shared_ptr<Journal> journal) : journal_(std::move(journal)) { clock_.start(); }

    // By default one characteristic on printerService with Write and no Write Without Response;
    // tests replace the list to change the writer's choice.
    std::vector<GattCharacteristicInfo> characteristics{{printerService, printerWrite, true, false}};
    // 0 by default, which gattChunkSize turns into 20-byte pieces; the 500-byte test therefore
    // expects 25 writes.
    int negotiatedMtu = 0;
    bool connectFails = false;
    Ack ack = Ack::Later;
    // Zero-based index of the write that fails; with 3 the journal holds 4 pieces, indices 0 to 3,
    // before the error. -1 never matches.
    int failAtWrite = -1;

    QCoro::Task<> connectTo(const QString&, std::chrono::milliseconds) override {
        ++journal_->connects;
        if (connectFails)
            throw std::runtime_error("Bluetooth LE connection to AA timed out after 10000 ms");
        co_return;
    }
    QCoro::Task<std::vector<GattCharacteristicInfo>> discover(std::chrono::milliseconds) override {
        co_return characteristics;
    }
    int mtu() const override { return negotiatedMtu; }
    void startWrite(const GattWriteTarget& target, const QByteArray& chunk) override {
        // Read before the append, so the first write has index 0.
        const int index = int(journal_->chunks.size());
        journal_->chunks << chunk;
        journal_->targets.push_back(target);
        journal_->startedAtMs.push_back(clock_.elapsed());
        // Any acknowledgement still scheduled at this point means the writer started a piece
        // without waiting for the previous one.
        if (pending_ > 0)
            journal_->overlapped = true;
        // The failing piece is still recorded; the error reaches the writer 1 ms later from the
        // event loop, not from inside startWrite.
        if (index == failAtWrite) {
            QTimer::singleShot(1ms, this, [this] { fail("Bluetooth LE service error: CharacteristicWriteError"); });
            return;
        }
        // Write Without Response pieces and Ack::Never schedule nothing, so those writes are never
        // acknowledged by the fake.
        if (target.mode == GattWriteMode::WithResponse && ack == Ack::Later) {
            ++pending_;
            // The printer answers a little later, from the event loop, as a real one does.
            QTimer::singleShot(3ms, this, [this] {
                // Decremented before acknowledge() so that a next piece started in response is not
                // counted as an overlap.
                --pending_;
                acknowledge();
            });
        }
    }
    void disconnectFromDevice() override { ++journal_->disconnects; }

private:
    std::shared_ptr<Journal> journal_;
    QElapsedTimer clock_;
    int pending_ = 0;
};

// Works stores the bytes; NoSerialPort throws RfcommUnavailable, the one failure the fallback test
// expects to move on to Bluetooth LE; Fails throws a plain error whose text must come back
// unchanged.
class FakeRfcomm : public RfcommLink {
public:
    enum class Outcome { Works, NoSerialPort, Fails } outcome = Outcome::Works;
    QList<QByteArray> written;
    QCoro::Task<> write(const QString&, const QByteArray& bytes) override {
        if (outcome == Outcome::NoSerialPort)
            throw RfcommUnavailable("Service cannot be found");
        if (outcome == Outcome::Fails)
            throw std::runtime_error("Connection reset by peer");
        written << bytes;
        co_return;
    }
};

// Concatenates pieces in order so a test can check that nothing was lost, duplicated or reordered.
QByteArray joined(const QList<QByteArray>& chunks) {
    QByteArray all;
    for (const auto& c : chunks)
        all += c;
    return all;
}

// Short enough for a quick test, long enough for a busy machine.
const GattTimings quick{1s, 1s, 1s, 5ms};

// A real sale receipt with a logo, so it spans many pieces at every MTU.
QByteArray sampleReceipt() {
    ReceiptData d = sampleSale();
    d.lines.push_back({"Scones", 2, 700, {}});
    d.totals = {1400, 0, 35, 0, 1435};
    d.cashTendered = 20;
    d.invoiceAmount = 14.35;
    // A striped 200 x 40 logo adds a raster image, making the receipt well over 1024 bytes.
    QImage logo(200, 40, QImage::Format_RGB32);
    for (int y = 0; y < logo.height(); ++y)
        for (int x = 0; x < logo.width(); ++x)
            logo.setPixel(x, y, (x / 3 + y) % 2 ? 0xffffffu : 0xff000000u);
    d.logo = logo;
    return ReceiptBuilder::buildReceipt(d);
}

} // namespace

TEST(GattCharacteristicChoice, PicksKnownServicesFirstThenWriteOverWriteNoResponse) {
    using C = GattCharacteristicInfo;
    using M = GattWriteMode;
    // Fields are service, characteristic, Write and Write Without Response; the device name
    // characteristic under 0x1800 is writable yet must never be chosen.
    const C vendorWrite{vendorService, uuid16(0xAA01), true, false};
    const C vendorNoResponse{vendorService, uuid16(0xAA02), false, true};
    const C knownNoResponse{printerService, printerWrite, false, true};
    const C deviceName{uuid16(0x1800), uuid16(0x2A00), true, false};
    const C readOnly{printerService, uuid16(0x2AF0), false, false};
    struct Case {
        const char* name;
        std::vector<C> offered;
        std::optional<GattWriteTarget> expected;
    } cases[] = {
        {"known service beats a Write elsewhere",
         {vendorWrite, knownNoResponse},
         GattWriteTarget{printerService, printerWrite, M::WithoutResponse}},
        {"the more common printer service wins",
         {{uartService, uuid16(0x0002), true, false}, {printerService, printerWrite, true, false}},
         GattWriteTarget{printerService, printerWrite, M::WithResponse}},
        {"Write beats Write Without Response",
         {vendorNoResponse, vendorWrite},
         GattWriteTarget{vendorService, uuid16(0xAA01), M::WithResponse}},
        {"both properties: write with response",
         {{vendorService, uuid16(0xAA03), true, true}},
         GattWriteTarget{vendorService, uuid16(0xAA03), M::WithResponse}},
        {"known service without a writable one falls back to any",
         {readOnly, vendorNoResponse},
         GattWriteTarget{vendorService, uuid16(0xAA02), M::WithoutResponse}},
        {"the device name is never a receipt target", {deviceName}, std::nullopt},
        {"nothing writable", {readOnly}, std::nullopt},
        {"no characteristics", {}, std::nullopt},
    };
    // Each case's name is printed on a mismatch, so one failing row does not hide the others.
    for (const auto& c : cases)
        EXPECT_EQ(chooseWriteCharacteristic(c.offered), c.expected) << c.name;
}

TEST(GattChunks, ReceiptSplitsByMtuAndReassemblesExactly) {
    const QByteArray receipt = sampleReceipt();
    ASSERT_GT(receipt.size(), 1024);
    const struct {
        int mtu, chunkSize;
    } cases[] = {{23, 20}, {185, 182}, {512, 509}, {0, 20}, {-1, 20}, {10, 20}, {517, 512}};
    for (const auto& c : cases) {
        EXPECT_EQ(gattChunkSize(c.mtu), c.chunkSize) << c.mtu;
        const QList<QByteArray> chunks = splitIntoChunks(receipt, c.mtu);
        // Ceiling division: every piece but the last is full, and the last holds the remainder.
        EXPECT_EQ(chunks.size(), (receipt.size() + c.chunkSize - 1) / c.chunkSize) << c.mtu;
        for (int i = 0; i + 1 < chunks.size(); ++i)
            ASSERT_EQ(chunks[i].size(), c.chunkSize) << c.mtu << " chunk " << i;
        EXPECT_FALSE(chunks.last().isEmpty());
        EXPECT_EQ(joined(chunks), receipt) << c.mtu;
    }
    EXPECT_TRUE(splitIntoChunks({}, 23).isEmpty());
    EXPECT_EQ(splitIntoChunks(QByteArray(40, 'x'), 23).size(), 2); // exactly two full pieces, no empty tail
}

TEST(BluetoothFallback, SerialPortFirstThenBluetoothLe) {
    const QByteArray receipt = sampleReceipt();
    struct Case {
        FakeRfcomm::Outcome serial;
        bool serialGetsReceipt, gattUsed;
        QString error;
    } cases[] = {
        {FakeRfcomm::Outcome::Works, true, false, ""},
        {FakeRfcomm::Outcome::NoSerialPort, false, true, ""},
        // A serial port that fails may already have printed part of the receipt: not sent again over LE.
        {FakeRfcomm::Outcome::Fails, false, false, "Connection reset by peer"},
    };
    for (const auto& c : cases) {
        FakeRfcomm rfcomm;
        rfcomm.outcome = c.serial;
        auto journal = std::make_shared<Journal>();
        // Counts calls to the device factory, showing a GATT device is only created when the
        // serial port is missing.
        int devicesMade = 0;
        const auto makeGatt = [&] {
            ++devicesMade;
            auto device = std::make_unique<FakeGattDevice>(journal);
            // With MTU 185 the first piece must be 182 bytes, proving the negotiated MTU reached
            // the splitter.
            device->negotiatedMtu = 185;
            return std::unique_ptr<GattDevice>(std::move(device));
        };
        LogCapture log;
        // An empty string means the write succeeded, matching the cases whose error is "".
        EXPECT_EQ(failureOf(writeToBluetoothPrinter(rfcomm, makeGatt, "AA:BB:CC:DD:EE:FF", receipt, quick)), c.error);
        EXPECT_EQ(rfcomm.written.size(), c.serialGetsReceipt ? 1 : 0);
        EXPECT_EQ(devicesMade, c.gattUsed ? 1 : 0);
        if (c.gattUsed) {
            EXPECT_EQ(joined(journal->chunks), receipt);
            EXPECT_EQ(journal->chunks.first().size(), 182);
            EXPECT_EQ(journal->disconnects, 1);
            // The fallback must be logged exactly once, with the address and the serial link's own
            // message.
            EXPECT_EQ(log.count("Bluetooth printer AA:BB:CC:DD:EE:FF has no serial port (Service cannot be found)"), 1)
                << log.lines.join('\n').toStdString();
        }
    }
}

TEST(GattWrite, EveryFailureIsReportedAndDisconnects) {
    const QByteArray receipt = sampleReceipt();
    struct Case {
        const char* name;
        std::function<void(FakeGattDevice&)> setUp;
        QString errorStart;
        int chunksTried; // -1: not checked
    } cases[] = {
        {"connect fails", [](FakeGattDevice& d) { d.connectFails = true; }, "Bluetooth LE connection to AA timed out",
         0},
        {"nothing writable",
         [](FakeGattDevice& d) {
             d.characteristics = {{printerService, printerWrite, false, false}};
         },
         "the printer offers no writable Bluetooth LE characteristic", 0},
        {"write refused mid-way", [](FakeGattDevice& d) { d.failAtWrite = 3; },
         "Bluetooth LE service error: CharacteristicWriteError", 4},
        {"acknowledgement never comes", [](FakeGattDevice& d) { d.ack = Ack::Never; }, "Bluetooth LE write 1 of ", 1},
        {"unacknowledged write refused",
         [](FakeGattDevice& d) {
             d.characteristics = {{printerService, printerWrite, false, true}};
             d.failAtWrite = 2;
         },
         "Bluetooth LE service error: CharacteristicWriteError", -1},
    };
    for (const auto& c : cases) {
        auto journal = std::make_shared<Journal>();
        FakeGattDevice device(journal);
        c.setUp(device);
        // Here the test owns the device and calls writeOverGatt directly, bypassing the serial
        // link and the factory.
        const QString error = failureOf(writeOverGatt(device, "AA", receipt, quick));
        EXPECT_TRUE(error.startsWith(c.errorStart)) << c.name << ": " << error.toStdString();
        if (c.chunksTried >= 0) {
            EXPECT_EQ(journal->chunks.size(), c.chunksTried) << c.name;
        }
        // At the default MTU pieces are 20 bytes, the same as at 23, so this checks that no
        // failure case sent the whole receipt.
        EXPECT_LT(journal->chunks.size(), splitIntoChunks(receipt, 23).size()) << c.name;
        // Exactly one disconnect in every case, including a connect that failed.
        EXPECT_EQ(journal->disconnects, 1) << c.name;
    }
}

TEST(GattWrite, WaitsForEachAcknowledgementBeforeTheNextPiece) {
    // 500 bytes at the default 20-byte pieces gives the 25 writes and 25 acknowledgements checked
    // below.
    const QByteArray receipt = sampleReceipt().left(500);
    auto journal = std::make_shared<Journal>();
    FakeGattDevice device(journal);
    ASSERT_EQ(failureOf(writeOverGatt(device, "AA", receipt, quick)), "");
    EXPECT_FALSE(journal->overlapped);
    EXPECT_EQ(journal->chunks.size(), 25);
    EXPECT_EQ(joined(journal->chunks), receipt);
    EXPECT_EQ(journal->targets.front(), (GattWriteTarget{printerService, printerWrite, GattWriteMode::WithResponse}));
    EXPECT_EQ(device.acknowledged(), 25);
    EXPECT_EQ(journal->disconnects, 1);
}

TEST(GattWrite, UnacknowledgedPiecesArePaced) {
    const QByteArray receipt(100, 'r');
    auto journal = std::make_shared<Journal>();
    FakeGattDevice device(journal);
    device.characteristics = {{printerService, printerWrite, false, true}};
    GattTimings timings = quick;
    // 100 bytes in 20-byte pieces gives 5 unacknowledged writes, each at least about 30 ms after
    // the one before.
    timings.noResponseInterval = 30ms;
    ASSERT_EQ(failureOf(writeOverGatt(device, "AA", receipt, timings)), "");
    ASSERT_EQ(journal->chunks.size(), 5);
    EXPECT_EQ(joined(journal->chunks), receipt);
    // Coarse timers may fire a little early; a piece must never follow the last one without a pause.
    for (size_t i = 1; i < journal->startedAtMs.size(); ++i)
        EXPECT_GE(journal->startedAtMs[i] - journal->startedAtMs[i - 1], 25) << "piece " << i;
}

TEST(RfcommErrors, OnlyAMissingSerialPortFallsBackToBluetoothLe) {
    using E = QBluetoothSocket::SocketError;
    // Only these three socket errors count as a missing serial port; every other error, including
    // NoSocketError, must fail the print without trying Bluetooth LE.
    const std::pair<E, bool> cases[] = {
        {E::ServiceNotFoundError, true},
        {E::HostNotFoundError, true},
        {E::UnsupportedProtocolError, true},
        {E::RemoteHostClosedError, false},
        {E::NetworkError, false},
        {E::OperationError, false},
        {E::UnknownSocketError, false},
        {E::MissingPermissionsError, false},
        {E::NoSocketError, false},
    };
    for (const auto& [error, fallsBack] : cases)
        EXPECT_EQ(rfcommErrorMeansNoSerialPort(error), fallsBack) << int(error);
}

// This machine has no Bluetooth adapter: the real QtBluetooth parts must fail at once with a clear text.
TEST(QtBluetoothWithoutAdapter, FailsCleanlyWithoutHanging) {
    const QByteArray receipt = sampleReceipt();
    auto client = BluetoothClient::create();
    EXPECT_EQ(failureOf(client->write("00:11:22:33:44:55", receipt)), "no Bluetooth adapter available");

    // The serial link gets a longer timeout and only has to finish with some error, as its text is
    // not fixed.
    const QString serialFailure = failureOf(createQtRfcommLink()->write("00:11:22:33:44:55", receipt), 12s);
    EXPECT_FALSE(serialFailure.isEmpty());
    EXPECT_NE(serialFailure, "(did not finish)");

    auto device = createQtGattDevice();
    // The real GATT device, driven through the same writeOverGatt as the fakes, must report the
    // missing adapter the same way as the client.
    EXPECT_EQ(failureOf(writeOverGatt(*device, "00:11:22:33:44:55", receipt)), "no Bluetooth adapter available");
}
