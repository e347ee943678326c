/*
 * Integration tests for the virtual printer. The first test drives a VirtualPrinter object
 * in-process through the till's PrinterTransport. It checks that each job is saved as a PNG
 * identical to the preview renderer's output, plus a .bin file of the raw bytes. The second test
 * runs the standalone program twice: first with --set-printers to rewrite a preference file, then
 * as a listener whose bound port and saves are read from its standard output.
 */
#include "VirtualPrinter.h"
#include "PrintingTestSupport.h"
#include "printing/PrinterProvider.h"
#include "printing/PrinterTransport.h"
#include "printing/ReceiptBuilder.h"
#include "printing/preview/ReceiptRenderer.h"
#include "store/Preferences.h"
#include "unit/printing/SampleReceipt.h"

#include <QFile>
#include <QImage>
#include <QProcess>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using printingtest::run;

// The virtual printer receives jobs from the till's network transport like a real one and saves each as a
// picture (and its raw bytes) in its folder.
TEST(VirtualPrinter, EveryJobBecomesAPicture) {
    QTemporaryDir folder;
    VirtualPrinter printer(QDir(folder.path()), escpos::PaperProfile::mm58());
    // Port 0 lets the system pick any free port; port() below reports the one actually bound,
    // which is what the transport must be given.
    ASSERT_TRUE(printer.listen(QHostAddress::LocalHost, 0)) << printer.errorString().toStdString();
    // The spy is attached before any job is sent so no jobSaved emission is missed; each
    // emission's first argument is the saved picture's path.
    QSignalSpy saved(&printer, &VirtualPrinter::jobSaved);
    PrinterTransport transport;
    transport.setNetworkPort(printer.port());

    const QByteArray receipt = ReceiptBuilder::buildReceipt(sampleSale());
    OrderTicketData ticketData;
    ticketData.transactionNumber = "20240105103000";
    ticketData.lines = {{"Tea", 1, 0, {}}};
    const QByteArray ticket = ReceiptBuilder::buildOrderTicket(ticketData);
    ASSERT_TRUE(run(transport.send({PrinterType::Network, "127.0.0.1", ""}, receipt)));
    ASSERT_TRUE(run(transport.send({PrinterType::Network, "127.0.0.1", ""}, ticket)));
    // A successful send on the till side does not mean the printer has saved yet, so the test
    // polls until both saves have been signalled.
    ASSERT_TRUE(testsupport::waitUntil([&] { return saved.count() == 2; }));

    const QString first = saved.at(0).at(0).toString();
    EXPECT_TRUE(first.startsWith(folder.path()));
    EXPECT_TRUE(first.endsWith(".png"));
    const QImage picture(first);
    ASSERT_FALSE(picture.isNull());
    // The saved picture must equal, pixel for pixel, what the preview renderer draws for the same
    // bytes on 58 mm paper, the profile the printer was built with.
    EXPECT_EQ(picture, receiptpreview::render(receipt, escpos::PaperProfile::mm58()));
    // The raw job sits beside its picture under the same name with .bin in place of .png.
    QFile raw(QString(first).replace(".png", ".bin"));
    ASSERT_TRUE(raw.open(QIODevice::ReadOnly));
    EXPECT_EQ(raw.readAll(), receipt);
    // Two jobs must give two distinct files, not one file overwritten.
    EXPECT_NE(saved.at(1).at(0).toString(), first);
    EXPECT_EQ(QDir(folder.path()).entryList({"*.png"}).size(), 2);
}

// The program as the demo runs it: --set-printers points a till's preference file at it, then it prints.
TEST(VirtualPrinter, ProgramPointsTheTillAtItselfAndSavesJobs) {
    QTemporaryDir dir;
    const QString prefsFile = dir.filePath("preferences.ini");
    {
        Preferences prefs(prefsFile);
        prefs.setString(PrefKeys::username, "demo");
        prefs.setString(PrefKeys::PrintLocation, "Quay");
        prefs.setInt(PrefKeys::printerType, 2);
    }
    QProcess point;
    // With --set-printers the program rewrites the given preference file and exits; --paper sets
    // the width for both the receipt and order printers.
    point.start(QUILLMART_VIRTUAL_PRINTER, {"--set-printers", prefsFile, "--paper", "80 mm"});
    ASSERT_TRUE(point.waitForFinished(30000));
    ASSERT_EQ(point.exitCode(), 0) << point.readAllStandardError().toStdString();
    {
        Preferences prefs(prefsFile);
        // Both printers now point at a network printer on the loopback address with an empty third
        // field, whatever printerType 2 was before.
        EXPECT_EQ(loadPrinterConfig(prefs, PrinterKeys::receipt()),
                  PrinterConfig(PrinterType::Network, "127.0.0.1", ""));
        EXPECT_EQ(loadPrinterConfig(prefs, PrinterKeys::order()), PrinterConfig(PrinterType::Network, "127.0.0.1", ""));
        EXPECT_EQ(prefs.getString(PrefKeys::selectedWidth), "80 mm");
        EXPECT_EQ(prefs.getString(PrefKeys::OrderselectedWidth), "80 mm");
        EXPECT_EQ(prefs.getString(PrefKeys::PrintLocation), "Quay"); // a chosen location stays
        // An address line the file never had is filled with NA.
        EXPECT_EQ(prefs.getString(PrefKeys::PrintLocationAddress1), "NA");
        EXPECT_EQ(prefs.getString(PrefKeys::username), "demo");
    }

    QProcess printer;
    printer.start(QUILLMART_VIRTUAL_PRINTER, {"--port", "0", "--out", dir.filePath("receipts")});
    QByteArray out;
    quint16 port = 0;
    // The program announces its bound port as "LISTENING <port>" on standard output, collected
    // across reads since a line may arrive in pieces; the wait also ends if the process exits, so
    // a failed start fails the next assertion instead of using the whole 30 seconds.
    ASSERT_TRUE(testsupport::waitUntil(
        [&] {
            out += printer.readAllStandardOutput();
            const auto match = QRegularExpression("LISTENING (\\d+)").match(QString::fromUtf8(out));
            port = match.hasMatch() ? quint16(match.captured(1).toUInt()) : 0;
            return port != 0 || printer.state() == QProcess::NotRunning;
        },
        std::chrono::seconds(30)))
        << printer.readAllStandardError().toStdString();
    ASSERT_NE(port, 0);
    PrinterTransport transport;
    transport.setNetworkPort(port);
    const QByteArray receipt = ReceiptBuilder::buildReceipt(sampleSale());
    ASSERT_TRUE(run(transport.send({PrinterType::Network, "127.0.0.1", ""}, receipt)));
    ASSERT_TRUE(testsupport::waitUntil(
        [&] {
            out += printer.readAllStandardOutput();
            // A line starting "SAVED " marks that the job has been stored in the output folder.
            return out.contains("SAVED ");
        },
        std::chrono::seconds(30)));
    // The listener runs until stopped; waiting for it to finish before listing the folder.
    printer.terminate();
    printer.waitForFinished(5000);
    const QStringList pictures = QDir(dir.filePath("receipts")).entryList({"*.png"});
    ASSERT_EQ(pictures.size(), 1);
    EXPECT_FALSE(QImage(QDir(dir.filePath("receipts")).filePath(pictures.first())).isNull());
}
