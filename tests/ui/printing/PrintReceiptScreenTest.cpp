/*
 * Drives the test print screen against a loopback TCP server that plays the network printer. SetUp
 * binds the server to a free port, records every byte a connection sends, notes when that
 * connection closes, and points the test senders at the server's port. press() clicks the print
 * button and waits for testPrintFinished, and snackBar() then reads the message left on the
 * screen's snack bar host. The tests cover having no saved printer, which saved printer is used,
 * an unreachable network printer, a USB port that fails without a message, and Escape.
 */
#include "ui/printing/PrintReceiptScreen.h"
#include "printing/PrinterProvider.h"
#include "printing/ReceiptBuilder.h"
#include "printing/TestPrintSenders.h"
#include "store/Preferences.h"
#include "support/TestSupport.h"
#include "ui/common/Navigator.h"
#include "ui/common/SnackBarHost.h"

#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>
#include <gtest/gtest.h>

namespace {

class PrintReceiptScreenTest : public ::testing::Test {
protected:
    void SetUp() override {
        prefs = std::make_unique<Preferences>(dataDir.file("preferences.ini"));
        provider = std::make_unique<PrinterProvider>(*prefs);
        window.resize(1000, 700);
        // The screen is a child of the window, so the window deletes it.
        screen = new PrintReceiptScreen(*provider, senders, &window);
        window.show();
        // Port 0 lets the system pick a free port, which serverPort() reads back below.
        server.listen(QHostAddress::LocalHost, 0);
        QObject::connect(&server, &QTcpServer::newConnection, [this] {
            QTcpSocket* s = server.nextPendingConnection();
            // Bytes are appended on every readyRead, because one print can arrive in several
            // pieces.
            QObject::connect(s, &QTcpSocket::readyRead, [this, s] { received += s->readAll(); });
            // A disconnect marks the end of a print, so tests wait for it before comparing bytes.
            QObject::connect(s, &QTcpSocket::disconnected, [this] { closed = true; });
        });
        senders.setNetworkPort(server.serverPort());
    }

    // Presses the button as the cashier would and waits for the test print to end.
    void press() {
        QSignalSpy done(screen, &PrintReceiptScreen::testPrintFinished);
        QTest::mouseClick(screen->findChild<QPushButton*>("printReceiptButton"), Qt::LeftButton);
        // Exactly one finish signal must arrive within the wait.
        ASSERT_TRUE(testsupport::waitUntil([&] { return done.count() == 1; }));
    }
    QString snackBar() { return SnackBarHost::of(screen).currentMessage(); }

    testsupport::ScopedDataDir dataDir;
    std::unique_ptr<Preferences> prefs;
    std::unique_ptr<PrinterProvider> provider;
    TestPrintSenders senders;
    QWidget window;
    PrintReceiptScreen* screen = nullptr;
    QTcpServer server;
    QByteArray received;
    bool closed = false;
};

} // namespace

TEST_F(PrintReceiptScreenTest, ShowsTitleAndButton) {
    EXPECT_EQ(screen->findChild<QLabel*>("titleLabel")->text(), "Print Receipt");
    EXPECT_EQ(screen->findChild<QPushButton*>("printReceiptButton")->text(), "Print Receipt");
}

TEST_F(PrintReceiptScreenTest, WithoutSavedPrinterNothingIsSent) {
    press();
    EXPECT_EQ(snackBar(), "No printer configuration found");
    EXPECT_TRUE(received.isEmpty());
}

TEST_F(PrintReceiptScreenTest, PrintsTheSampleOnTheNetworkPrinterSavedLast) {
    prefs->setString(PrefKeys::selectedWidth, "58 mm"); // the width does not apply to the test print
    // Both a USB receipt printer and a network order printer are saved; the one set last must
    // receive the print.
    provider->setPrinterConfig({PrinterType::USB, "nowhere", ""});
    provider->setOrderPrinterConfig({PrinterType::Network, "127.0.0.1", "Kitchen"});
    press();
    // Waits until the sender hangs up, so received holds the whole print.
    ASSERT_TRUE(testsupport::waitUntil([&] { return closed; }));
    EXPECT_EQ(received, ReceiptBuilder::buildTestPrint());
    EXPECT_TRUE(received.contains("Item 1    $5.00"));
    EXPECT_TRUE(received.endsWith(QByteArray::fromHex("0a0a0a0a0a1d5630")));
    // A successful print leaves no message.
    EXPECT_EQ(snackBar(), "");
}

TEST_F(PrintReceiptScreenTest, UnreachableNetworkPrinterIsReported) {
    // Closing the server first makes the connection fail. The text after the fixed prefix comes
    // from the socket error and varies, hence startsWith.
    server.close();
    provider->setPrinterConfig({PrinterType::Network, "127.0.0.1", ""});
    press();
    EXPECT_TRUE(snackBar().startsWith("Failed to conenct to printer: Failed to send data to network printer: "))
        << snackBar().toStdString();
}

TEST_F(PrintReceiptScreenTest, UsbFailureIsNotShown) {
    // A typed port that exists but does not open as a serial port (a plain file).
    QFile plain(dataDir.file("not-a-port"));
    // A file that exists in the data folder but is not a serial port.
    ASSERT_TRUE(plain.open(QIODevice::WriteOnly));
    plain.close();
    provider->setPrinterConfig({PrinterType::USB, plain.fileName(), ""});
    press();
    // The USB failure leaves the snack bar empty.
    EXPECT_EQ(snackBar(), "");
}

// Escape leaves the test print for the screen it was opened from, also with the focus on its button; nothing is sent.
TEST_F(PrintReceiptScreenTest, EscapeGoesBack) {
    // This test uses its own navigator, because the fixture's screen sits in a plain window with
    // nothing to go back to.
    Navigator nav;
    auto* below = new QWidget;
    nav.push(below);
    auto* shown = new PrintReceiptScreen(*provider, senders);
    nav.push(shown);
    nav.show();
    auto* button = shown->findChild<QPushButton*>("printReceiptButton");
    button->setFocus();
    QTest::keyClick(button, Qt::Key_Escape);
    EXPECT_EQ(nav.top(), below);
    EXPECT_EQ(nav.depth(), 1);
    // Nothing reached the server, so Escape did not trigger the print.
    EXPECT_TRUE(received.isEmpty());
}
