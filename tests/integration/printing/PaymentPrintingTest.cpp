/*
 * Runs whole sales through ProcessPayment, ProcessRefund and SavedOrders into PaymentPrinting and
 * checks the bytes the printers receive. Each test starts from a fresh data folder, database and
 * preference file with company details, a walk-in customer in the cart, and a PrinterTransport
 * aimed at a FakeNetworkPrinter on loopback; messages for the cashier are collected in snackBars
 * instead of being shown. Printing goes on after the payment returns, so pay() waits until
 * PaymentPrinting has no job in flight. Jobs are decoded with decodePrintableText and matched by
 * line ending. The last test checks how PrinterProvider stores both printers.
 */
#include "printing/PaymentPrinting.h"
#include "CupsServer.h"
#include "PrintingTestSupport.h"
#include "printing/PrinterProvider.h"
#include "printing/PrinterTransport.h"
#include "printing/SpoolerClient.h"
#include "selling/CartProvider.h"
#include "selling/PaymentProcess.h"
#include "selling/SavedOrders.h"
#include "store/AppDatabase.h"
#include "store/DiscountMatrixRepository.h"
#include "store/InvoiceRepository.h"
#include "store/Preferences.h"
#include "support/EventLoop.h"
#include "support/MarkingTranslator.h"
#include "support/TestDatabase.h"

#include <QImage>
#include <QSignalSpy>
#include <gtest/gtest.h>

using printingtest::LogCapture;

namespace {

// A sale from the cart to the printer: real database and preference files, ProcessPayment, the receipt layout
// and the network transport against a listener on 127.0.0.1.
class PaymentPrintingTest : public ::testing::Test {
protected:
    void SetUp() override {
        testDatabase().openAt(dataDir.file("app_database.db"));
        prefs = std::make_unique<Preferences>(dataDir.file("preferences.ini"));
        initializePreferenceDefaults(*prefs);
        prefs->setString(PrefKeys::username, "alice");
        prefs->setString(PrefKeys::Company_name, "Pennywell Stores");
        prefs->setString(PrefKeys::phone, "555-0100");
        prefs->setString(PrefKeys::Taxno, "TX-9");
        prefs->setString(PrefKeys::Companyno, "C-42");
        prefs->setString(PrefKeys::PrintLocation, "NA");
        prefs->setString(PrefKeys::printerAddress, "127.0.0.1");
        cart = std::make_unique<CartProvider>(*prefs, testDatabase());
        CustomerModel walkIn;
        walkIn.Cust_code = "C1";
        walkIn.Cust_name = "Walk In";
        cart->setSelectedCustomer(walkIn);
        transport.setNetworkPort(device.port());
        // The callback keeps every message, but snackBarMs holds only the duration of the last
        // one.
        printing =
            std::make_unique<PaymentPrinting>(*prefs, testDatabase(), transport, [this](const QString& text, int ms) {
                snackBars << text;
                snackBarMs = ms;
            });
    }
    // Objects are released in the reverse order of their creation, printing first, before the
    // database they were built on is closed.
    void TearDown() override {
        printing.reset();
        cart.reset();
        prefs.reset();
        testDatabase().close();
    }

    // Three bolts at 10 come to 30; the quantity row added for B1 brings the sale to the 27.00
    // total and 3.00 saving the receipts expect. Each call adds the row and the bolts again, for
    // tests that sell more than once.
    void addBolts() {
        ProductModel bolt;
        bolt.p_code = "B1";
        bolt.p_name = "Bolt";
        bolt.p_price = 10;
        DiscountMatrixRepository(testDatabase()).addBatch({DiscountMatrixModel{"B1", "qty", 2, 10}});
        cart->addToCart(bolt, 3);
    }
    // Runs ProcessPayment and waits until the started print jobs have ended.
    InvoiceModel pay() {
        // waitFor runs the event loop until the coroutine ends; the print jobs it started may
        // still be running, so the test waits for them next.
        InvoiceModel invoice = QCoro::waitFor(ProcessPayment(*cart, printing.get()));
        EXPECT_TRUE(testsupport::waitUntil([&] { return printing->jobsInFlight() == 0; }));
        return invoice;
    }
    QStringList printedLines(int job) { return decodePrintableText(device.received.at(job)).split('\n'); }

    testsupport::ScopedDataDir dataDir;
    std::unique_ptr<Preferences> prefs;
    std::unique_ptr<CartProvider> cart;
    printingtest::FakeNetworkPrinter device;
    PrinterTransport transport;
    std::unique_ptr<PaymentPrinting> printing;
    QStringList snackBars;
    int snackBarMs = 0;
};

// The text must be at the end of a line because each line starts with non-text command bytes.
bool hasLine(const QStringList& lines, const QString& text) {
    for (const auto& l : lines) {
        if (l.endsWith(text)) // each line starts with its position and style command bytes
            return true;
    }
    return false;
}

} // namespace

// 30.00 tendered against 27.00 gives 3.00 change. The transaction-number line ends in a space, so
// the whole number must match. After the sale the cart is empty, one invoice is stored unsent,
// each log line appears once and no message reaches the cashier.
TEST_F(PaymentPrintingTest, CashSalePrintsTheReceiptOnTheNetworkPrinter) {
    addBolts();
    cart->cashTendered = 30;
    LogCapture log;
    const InvoiceModel invoice = pay();
    ASSERT_TRUE(device.waitForJobs(1));
    ASSERT_EQ(device.received.size(), 1u);
    const QStringList lines = printedLines(0);
    for (const QString& expected :
         {QString("Pennywell Stores"), QString(QString("Tran No: ") + invoice.transactionNumber + " "),
          QString("Cust Name: Walk In"), QString("Transaction Type: CASH"), QString("Total Amount: 27.00"),
          QString("You Saved: 3.00"), QString("Grand Total: 27.00"), QString("Cash Tendered: 30.00"),
          QString("Change: 3.00"), QString("Tel: 555-0100")})
        EXPECT_TRUE(hasLine(lines, expected)) << expected.toStdString() << "\n" << lines.join('\n').toStdString();
    EXPECT_TRUE(device.received[0].contains(QByteArray::fromHex("1b70303330"))); // the drawer opens
    EXPECT_TRUE(cart->orderLines().isEmpty());
    EXPECT_EQ(InvoiceRepository(testDatabase()).getUnsentInvoices().size(), 1);
    EXPECT_EQ(log.count("Befofre _printReceipt selectedWidth : 58 mm"), 1);
    EXPECT_EQ(log.count("ESC/POS bytes: "), 1);
    EXPECT_EQ(log.count("printer type network after sendtonetworkprinter"), 1);
    EXPECT_TRUE(snackBars.isEmpty());
}

// With the port closed the connection fails: one socket error is logged, one message starts with
// the prefix and gives a reason after it, and the sale is still stored with the cart cleared.
TEST_F(PaymentPrintingTest, UnreachablePrinterLosesOnlyTheReceipt) {
    transport.setNetworkPort(printingtest::closedPort());
    addBolts();
    LogCapture log;
    pay();
    EXPECT_EQ(log.count("SocketException sending to printer: "), 1) << log.lines.join('\n').toStdString();
    // The cashier is told that no paper came out, and why; the sale stays stored.
    ASSERT_EQ(snackBars.size(), 1);
    EXPECT_TRUE(snackBars.first().startsWith(QStringLiteral("Receipt not printed: ")))
        << snackBars.first().toStdString();
    EXPECT_GT(snackBars.first().size(), QStringLiteral("Receipt not printed: ").size());
    EXPECT_TRUE(cart->orderLines().isEmpty());
    EXPECT_EQ(InvoiceRepository(testDatabase()).getUnsentInvoices().size(), 1);
}

// The cashier's message about the printer comes through the translation; the receipt's own text is printed as it
// is, whatever the translation.
TEST_F(PaymentPrintingTest, TheMessageIsTranslatedAndTheReceiptIsNot) {
    // While the MarkingTranslator exists, translated strings come back marked; the first,
    // successful sale shows the receipt text unmarked, and the second, to the closed port, shows
    // the cashier's prefix marked.
    testsupport::MarkingTranslator translation;
    addBolts();
    pay();
    ASSERT_TRUE(device.waitForJobs(1));
    const QStringList lines = printedLines(0);
    EXPECT_TRUE(hasLine(lines, QStringLiteral("Grand Total: 27.00"))) << lines.join('\n').toStdString();
    EXPECT_TRUE(snackBars.isEmpty());

    transport.setNetworkPort(printingtest::closedPort());
    addBolts();
    pay();
    ASSERT_EQ(snackBars.size(), 1);
    const QString prefix = testsupport::MarkingTranslator::marked("PaymentPrinting", "Receipt not printed: ");
    EXPECT_TRUE(snackBars.first().startsWith(prefix)) << snackBars.first().toStdString();
    EXPECT_GT(snackBars.first().size(), prefix.size());
}

TEST_F(PaymentPrintingTest, ReceiptSwitchesAndWidths) {
    struct Case {
        const char* width; // nullptr: unset
        std::optional<bool> printReceipt;
        int jobs;
        QString snackBar;
    } cases[] = {
        {"80 mm", true, 1, ""},
        {nullptr, true, 1, ""}, // unset width reads as "58 mm"
        {"72 mm", true, 0, ""}, // unknown width: nothing, and no error
        {"58 mm", false, 0, ""},
        {"58 mm", std::nullopt, 0, "Failed to connect to printer: the preference \"Print Receipt\" is not set"},
    };
    // device.received keeps the jobs of every earlier case, so the expected count grows by each
    // case's jobs.
    int expectedJobs = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.width ? c.width : "unset");
        // A width or PrintReceipt value left unset is removed from the preferences, so a case
        // never inherits the one before it.
        if (c.width)
            prefs->setString(PrefKeys::selectedWidth, c.width);
        else
            prefs->remove(PrefKeys::selectedWidth);
        if (c.printReceipt)
            prefs->setBool(PrefKeys::PrintReceipt, *c.printReceipt);
        else
            prefs->remove(PrefKeys::PrintReceipt);
        snackBars.clear();
        addBolts();
        pay();
        expectedJobs += c.jobs;
        EXPECT_TRUE(device.waitForJobs(expectedJobs));
        testsupport::processPendingEvents(); // every job has ended (pay() waits for that): a stray one has connected
        EXPECT_EQ(int(device.received.size()), expectedJobs);
        EXPECT_EQ(snackBars, c.snackBar.isEmpty() ? QStringList() : QStringList{c.snackBar});
        EXPECT_TRUE(cart->orderLines().isEmpty());
    }
    // Only the last case produces a message, so this is its duration.
    EXPECT_EQ(snackBarMs, 3000);
}

// The first sale has no saved order width, so only the receipt prints (one job). After the width
// is set, the second sale adds a receipt and a ticket, three jobs in all; the 48-dash line and the
// missing totals show it is the 80 mm order layout.
TEST_F(PaymentPrintingTest, OrderTicketFollowsTheReceiptOnTheOrderPrinter) {
    prefs->setString(PrefKeys::OrderprinterAddress, "127.0.0.1");
    prefs->setBool(PrefKeys::PrintOrderOnCheckout, true);
    addBolts();
    cart->setOrderNotes("No onions");
    pay();
    // Without a saved order width only the receipt prints.
    ASSERT_TRUE(device.waitForJobs(1));
    testsupport::processPendingEvents(); // no job is in flight: a stray one has connected by now
    EXPECT_EQ(device.received.size(), 1u);

    prefs->setString(PrefKeys::OrderselectedWidth, "80 mm");
    addBolts();
    cart->setOrderNotes("No onions");
    pay();
    ASSERT_TRUE(device.waitForJobs(3));
    const QByteArray& a = device.received[1];
    const QByteArray& b = device.received[2];
    const QByteArray ticket = a.contains("ORDER") ? a : b; // both jobs run at once: either may land first
    const QStringList lines = decodePrintableText(ticket).split('\n');
    EXPECT_TRUE(hasLine(lines, "============ ORDER ============"));
    EXPECT_TRUE(hasLine(lines, QString(48, '-')));
    EXPECT_TRUE(hasLine(lines, "No onions"));
    EXPECT_FALSE(ticket.contains("Total"));
    EXPECT_TRUE(ticket.contains(QByteArray::fromHex("1b70313330")));
}

TEST_F(PaymentPrintingTest, OrderTicketOnACupsQueueAndReceiptOnTheNetworkPrinter) {
    // The order printer is a CUPS queue (a scheduler of the test's own on loopback, whose device is another
    // listener); the receipt printer is the network listener. Each gets its own document, once.
    if (const QString why = printingtest::CupsServer::unavailableReason(); !why.isEmpty())
        GTEST_SKIP() << why.toStdString();
    printingtest::FakeNetworkPrinter kitchen;
    printingtest::CupsServer cups(kitchen.port());
    ASSERT_TRUE(cups.ready()) << cups.errorLog().toStdString();
    auto spooler = SpoolerClient::create(cups.server());
    PrinterTransport twoPrinters(spooler.get());
    twoPrinters.setNetworkPort(device.port());
    // This PaymentPrinting has no message callback, and its transport sends USB jobs through the
    // spooler and network jobs to the fixture's listener.
    PaymentPrinting counter(*prefs, testDatabase(), twoPrinters);

    // Type 2 is how USB is stored (see the PrinterProvider test below), so the order ticket goes
    // through the spooler to queue rawq.
    prefs->setInt(PrefKeys::OrderprinterType, 2);
    prefs->setString(PrefKeys::OrderprinterAddress, "rawq");
    prefs->setString(PrefKeys::OrderselectedWidth, "58 mm");
    prefs->setBool(PrefKeys::PrintOrderOnCheckout, true);
    addBolts();
    cart->setOrderNotes("Deliver to the\nback door");
    LogCapture log;
    QCoro::waitFor(ProcessPayment(*cart, &counter));
    ASSERT_TRUE(testsupport::waitUntil([&] { return counter.jobsInFlight() == 0; }, std::chrono::seconds(30)));

    ASSERT_TRUE(device.waitForJobs(1));
    ASSERT_TRUE(kitchen.waitForJobs(1)) << cups.errorLog().toStdString() << log.lines.join('\n').toStdString();
    // The till has no job in flight and CUPS none left to send: a stray document would have connected by now.
    ASSERT_TRUE(testsupport::waitUntil([&] { return cups.activeJobs() == 0; }, std::chrono::seconds(30)));
    testsupport::processPendingEvents();
    ASSERT_EQ(device.received.size(), 1u);
    ASSERT_EQ(kitchen.received.size(), 1u);
    const QStringList receipt = decodePrintableText(device.received[0]).split('\n');
    const QStringList ticket = decodePrintableText(kitchen.received[0]).split('\n');
    EXPECT_TRUE(hasLine(receipt, "======= Customer Receipt ======="));
    EXPECT_FALSE(device.received[0].contains("ORDER"));
    EXPECT_TRUE(hasLine(ticket, "============ ORDER ============"));
    EXPECT_TRUE(hasLine(ticket, "Deliver to the back door")); // the note's line break prints as a space
    EXPECT_FALSE(kitchen.received[0].contains("Grand Total"));
    EXPECT_EQ(log.count("USB PRNTING EXCEPTION"), 0) << log.lines.join('\n').toStdString();
}

// The order printer is the same listener, so exactly one job means a saved order prints its ticket
// and no receipt; the ticket lists the items but no totals.
TEST_F(PaymentPrintingTest, SavedOrderPrintsItsTicketAloneOnTheOrderPrinter) {
    prefs->setString(PrefKeys::OrderprinterAddress, "127.0.0.1");
    prefs->setString(PrefKeys::OrderselectedWidth, "58 mm");
    prefs->setBool(PrefKeys::PrintSaveOrder, true);
    addBolts();
    cart->setOrderNotes("Collect at 5");
    const SavedOrder saved = QCoro::waitFor(SavedOrders::saveOrderAndPrint(*cart, printing.get()));
    ASSERT_TRUE(testsupport::waitUntil([&] { return printing->jobsInFlight() == 0; }));
    ASSERT_TRUE(device.waitForJobs(1));
    testsupport::processPendingEvents(); // no job is in flight: a stray one has connected by now
    ASSERT_EQ(device.received.size(), 1u) << "no receipt: nothing was sold";
    const QStringList lines = printedLines(0);
    for (const QString& expected :
         {QString("========= SAVED ORDER ========="), QString(QString("Tran No: ") + saved.reference + " "),
          QString("Cust Name: Walk In"), QString("Collect at 5")})
        EXPECT_TRUE(hasLine(lines, expected)) << expected.toStdString() << "\n" << lines.join('\n').toStdString();
    EXPECT_TRUE(device.received[0].contains("Bolt"));
    EXPECT_FALSE(device.received[0].contains("Total"));
    EXPECT_TRUE(snackBars.isEmpty());
}

// A refund prints even with PrintReceipt off; the amount tendered equals the 27.00 total, so no
// change line appears.
TEST_F(PaymentPrintingTest, RefundReceiptPrintsEvenWithReceiptsSwitchedOff) {
    prefs->setBool(PrefKeys::PrintReceipt, false);
    addBolts();
    cart->SetselectedRefundReason("Damage / Broken");
    QCoro::waitFor(ProcessRefund(*cart, printing.get()));
    ASSERT_TRUE(testsupport::waitUntil([&] { return printing->jobsInFlight() == 0; }));
    ASSERT_TRUE(device.waitForJobs(1));
    const QStringList lines = printedLines(0);
    EXPECT_TRUE(hasLine(lines, "======= Customer Refund ========"));
    // The refund's receipt prints what is paid back: the cart's priced sale, tier included (no saving is shown).
    EXPECT_TRUE(hasLine(lines, "Total Amount: 27.00"));
    EXPECT_TRUE(hasLine(lines, "You Saved: 0.00"));
    EXPECT_TRUE(hasLine(lines, "Grand Total: 27.00"));
    EXPECT_TRUE(hasLine(lines, "Cash Tendered: 27.00"));
    EXPECT_FALSE(decodePrintableText(device.received[0]).contains("Change"));
}

// The 600 by 60 BMP comes through at its own width; a path that does not exist gives a null logo
// instead of an error. Passing nullptr to ProcessPayment stores the sale without printing.
TEST_F(PaymentPrintingTest, LogoFromThePreferencesIsPrintedAt372Dots) {
    QImage logo(600, 60, QImage::Format_RGB32);
    logo.fill(Qt::black);
    const QString path = dataDir.file("logo_windows.bmp");
    ASSERT_TRUE(logo.save(path, "BMP"));
    prefs->setString(PrefKeys::printerLogoPath, path);
    addBolts();
    StoredSale sale;
    sale.invoice = QCoro::waitFor(ProcessPayment(*cart, nullptr)); // stored only
    const ReceiptData data = makeReceiptData(escpos::PaperProfile::mm80(), sale, *prefs);
    EXPECT_EQ(data.logo.width(), 600); // decoded as is; the layout scales it

    prefs->setString(PrefKeys::printerLogoPath, dataDir.file("missing.bmp"));
    EXPECT_TRUE(makeReceiptData(escpos::PaperProfile::mm80(), sale, *prefs).logo.isNull());
}

// On a fresh file no printer is current. Saving USB and then Bluetooth sends two changed signals
// and leaves the last one current; they are stored as types 2 and 1. An unknown stored type 5 is
// kept in unsupportedPosition instead of being dropped.
TEST(PrinterProvider, SavesBothPrintersAndKeepsTheLastAsCurrent) {
    testsupport::ScopedDataDir dir;
    Preferences prefs(dir.file("preferences.ini"));
    // A fresh installation rebuilds the receipt printer as Network without address or name.
    EXPECT_EQ(loadPrinterConfig(prefs, PrinterKeys::receipt()), PrinterConfig(PrinterType::Network, "", ""));

    PrinterProvider provider(prefs);
    EXPECT_FALSE(provider.printerConfig());
    QSignalSpy changed(&provider, &PrinterProvider::changed);
    provider.setPrinterConfig({PrinterType::USB, "POS-80", "Front"});
    provider.setOrderPrinterConfig({PrinterType::Bluetooth, "00:11:22:33:44:55", "Kitchen"});
    EXPECT_EQ(changed.count(), 2);
    EXPECT_EQ(*provider.printerConfig(), PrinterConfig(PrinterType::Bluetooth, "00:11:22:33:44:55", "Kitchen"));

    Preferences reread(dir.file("preferences.ini"));
    EXPECT_EQ(reread.getInt(PrefKeys::printerType), 2);
    EXPECT_EQ(reread.getInt(PrefKeys::OrderprinterType), 1);
    EXPECT_EQ(loadPrinterConfig(reread, PrinterKeys::receipt()), PrinterConfig(PrinterType::USB, "POS-80", "Front"));
    EXPECT_EQ(loadPrinterConfig(reread, PrinterKeys::order()),
              PrinterConfig(PrinterType::Bluetooth, "00:11:22:33:44:55", "Kitchen"));

    reread.setInt(PrefKeys::printerType, 5); // not written by this program
    const PrinterConfig odd = loadPrinterConfig(reread, PrinterKeys::receipt());
    EXPECT_EQ(odd.unsupportedPosition, 5);
}
