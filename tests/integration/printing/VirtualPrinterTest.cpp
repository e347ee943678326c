#include "PrintingTestSupport.h"
#include "VirtualPrinter.h"
#include "printing/PrinterTransport.h"
#include "printing/ReceiptBuilder.h"
#include "printing/preview/ReceiptRenderer.h"
#include "unit/printing/SampleReceipt.h"

#include <QFile>
#include <QImage>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using printingtest::run;

// The virtual printer receives jobs from the till's network transport like a real one and saves each as a
// picture (and its raw bytes) in its folder.
TEST(VirtualPrinter, EveryJobBecomesAPicture) {
    QTemporaryDir folder;
    VirtualPrinter printer(QDir(folder.path()), escpos::PaperProfile::mm58());
    ASSERT_TRUE(printer.listen(QHostAddress::LocalHost, 0)) << printer.errorString().toStdString();
    QSignalSpy saved(&printer, &VirtualPrinter::jobSaved);
    PrinterTransport transport;
    transport.setNetworkPort(printer.port());

    const QByteArray receipt = ReceiptBuilder::buildReceipt(sampleSale());
    OrderTicketData ticketData;
    ticketData.transactionNumber = "20240105103000";
    ticketData.lines = {{"Tea", 1, 0, 0, {}, {}}};
    const QByteArray ticket = ReceiptBuilder::buildOrderTicket(ticketData);
    ASSERT_TRUE(run(transport.send({PrinterType::Network, "127.0.0.1", ""}, receipt)));
    ASSERT_TRUE(run(transport.send({PrinterType::Network, "127.0.0.1", ""}, ticket)));
    ASSERT_TRUE(testsupport::waitUntil([&] { return saved.count() == 2; }));

    const QString first = saved.at(0).at(0).toString();
    EXPECT_TRUE(first.startsWith(folder.path()));
    EXPECT_TRUE(first.endsWith(".png"));
    const QImage picture(first);
    ASSERT_FALSE(picture.isNull());
    EXPECT_EQ(picture, receiptpreview::render(receipt, escpos::PaperProfile::mm58()));
    QFile raw(QString(first).replace(".png", ".bin"));
    ASSERT_TRUE(raw.open(QIODevice::ReadOnly));
    EXPECT_EQ(raw.readAll(), receipt);
    EXPECT_NE(saved.at(1).at(0).toString(), first);
    EXPECT_EQ(QDir(folder.path()).entryList({"*.png"}).size(), 2);
}
