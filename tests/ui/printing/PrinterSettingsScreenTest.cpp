/*
 * Drives the receipt and order printer settings screens inside a Navigator, with fakes for the
 * print spooler, Bluetooth and the image picker, a test database and a preferences file in a
 * scoped data folder, and a PrinterProvider on those preferences. services() bundles these anew
 * for each screen that open() builds, so a test sets the fakes or withOrderDisplays before
 * opening. Every snack bar shown is appended in order to snackBars. Saving, device choice and logo
 * selection finish later, so the helpers wait on the screens' signals. The tests check first-run
 * defaults, translated labels, location lines, the order printer's separate keys, the device
 * dialogs, logo conversion, a test print, the preview and screenshots.
 */
#include "ui/printing/PrinterSettingsScreen.h"
#include "printing/BluetoothClient.h"
#include "printing/PrinterProvider.h"
#include "printing/ReceiptBuilder.h"
#include "printing/SpoolerClient.h"
#include "printing/TestPrintSenders.h"
#include "printing/preview/ReceiptRenderer.h"
#include "store/AppDatabase.h"
#include "store/LocationRepository.h"
#include "store/Preferences.h"
#include "store/SettingsRepository.h"
#include "support/MarkingTranslator.h"
#include "support/Screenshot.h"
#include "support/TestDatabase.h"
#include "support/TestSupport.h"
#include "ui/common/Navigator.h"
#include "ui/common/Routes.h"
#include "ui/common/SnackBarHost.h"
#include "ui/common/Theme.h"
#include "ui/printing/ImagePicker.h"
#include "ui/printing/PrintReceiptScreen.h"
#include "ui/printing/PrinterDeviceDialogs.h"
#include "ui/printing/ReceiptPreviewDialog.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QImageReader>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPainter>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>
#include <QToolButton>
#include <gtest/gtest.h>

namespace {

// Reports whatever the test puts in printers, names in list order, and discards anything sent to
// printRaw.
class FakeSpooler : public SpoolerClient {
public:
    QList<SpoolerPrinter> printers;
    QStringList listPrinters() override {
        QStringList names;
        for (const auto& p : printers)
            names << p.name;
        return names;
    }
    QList<SpoolerPrinter> listPrinterStates() override { return printers; }
    void printRaw(const QString&, const QByteArray&, const QString&) override {}
};

class FakeBluetooth : public BluetoothClient {
public:
    QList<BluetoothDeviceEntry> devices;
    // Counts scanDevices calls, so a test can wait for a particular scan (first, second, third) to
    // finish.
    int scans = 0;
    void switchOn() override {}
    QStringList connectedDevices() override { return {}; }
    QCoro::Task<QStringList> scan(std::chrono::milliseconds) override { co_return QStringList{}; }
    // Returns devices as they are at the moment of the call, so changing the list before a refresh
    // changes what the next scan finds.
    QCoro::Task<QList<BluetoothDeviceEntry>> scanDevices(std::chrono::milliseconds) override {
        ++scans;
        co_return devices;
    }
    QCoro::Task<> write(const QString&, const QByteArray&) override { co_return; }
};

// Answers the file picker as the cashier would: a file, a cancel (nothing) or a failure.
class FakePicker : public ImagePicker {
public:
    std::optional<QString> answer;
    QString failure;
    QCoro::Task<std::optional<QString>> pickImage(QWidget*) override {
        if (!failure.isEmpty())
            throw std::runtime_error(failure.toStdString());
        co_return answer;
    }
};

// Lists every preference key of the receipt printer: connection, width, location lines, logo path
// and each print option. The order printer test compares them all before and after its save.
QStringList receiptKeys() {
    QStringList keys = {PrefKeys::printerName,           PrefKeys::printerAddress, PrefKeys::printerType,
                        PrefKeys::selectedWidth,         PrefKeys::PrintLocation,  PrefKeys::PrintLocationAddress1,
                        PrefKeys::PrintLocationAddress2, PrefKeys::printerLogoPath};
    for (const auto& [key, value] : PrinterSettingsScreen::printOptions())
        keys << key;
    return keys;
}

class PrinterSettingsTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Closed in TearDown only after the screens, provider and preferences are gone.
        testDatabase().openAt(dataDir.file("app_database.db"));
        prefs = std::make_unique<Preferences>(dataDir.file("preferences.ini"));
        provider = std::make_unique<PrinterProvider>(*prefs);
        nav.resize(1500, 820);
        // The test print button goes through this route, so it opens a real PrintReceiptScreen on
        // the fixture's provider and senders.
        nav.setRoute(QString::fromLatin1(Routes::printReceipt),
                     [this] { return new PrintReceiptScreen(*provider, senders); });
        nav.show();
        // A 30 ms display time lets bars pass quickly, so a queued second bar shows within a wait.
        SnackBarHost::of(&nav).setDisplayMs(30);
        // Bars are recorded when shown, so snackBars keeps the full order after each bar has gone.
        QObject::connect(&SnackBarHost::of(&nav), &SnackBarHost::barShown,
                         [this](const QString& text) { snackBars << text; });
    }
    // Screens are deleted first, then the provider, the preferences and the database, because the
    // screens were built on references to all three.
    void TearDown() override {
        while (nav.depth() > 0) {
            QWidget* top = nav.top();
            nav.removeWidget(top);
            delete top;
        }
        provider.reset();
        prefs.reset();
        testDatabase().close();
    }

    // Built anew on every open(), so fake contents and withOrderDisplays set beforehand apply to
    // that screen. The logo is written to documentsFolder, and the 10 ms scan time keeps Bluetooth
    // scans short.
    PrinterSettingsServices services() {
        PrinterSettingsServices s{*prefs, *provider, testDatabase()};
        s.spooler = &spooler;
        s.bluetooth = &bluetooth;
        s.imagePicker = &picker;
        s.documentsFolder = dataDir.file("Documents");
        s.bluetoothScanTime = std::chrono::milliseconds(10);
        s.orderDisplays = withOrderDisplays;
        return s;
    }
    PrinterSettingsScreen* open() {
        auto* screen = new PrinterSettingsScreen(services());
        nav.push(screen);
        return screen;
    }
    template <typename T> T* find(QWidget* in, const QString& name) {
        T* w = in->findChild<T*>(name);
        EXPECT_NE(w, nullptr) << name.toStdString();
        return w;
    }
    // Found as QAbstractButton, so the same helper clicks push buttons, radio buttons and check
    // boxes.
    void click(QWidget* in, const QString& name) { QTest::mouseClick(find<QAbstractButton>(in, name), Qt::LeftButton); }
    void save(PrinterSettingsBase* screen) {
        QSignalSpy saved(screen, &PrinterSettingsBase::saved);
        click(screen, "saveButton");
        // Saving finishes asynchronously; exactly one saved signal must arrive within the wait.
        ASSERT_TRUE(testsupport::waitUntil([&] { return saved.count() == 1; }));
    }
    // Chooses a type in the list as the cashier does.
    void chooseType(QWidget* screen, int position) {
        auto* box = find<QComboBox>(screen, "printerTypeBox");
        box->setCurrentIndex(position);
        // setCurrentIndex does not emit activated, which Qt sends only on user interaction, so it
        // is emitted here to reach the screen's handler. Positions are 0 Network, 1 Bluetooth and
        // 2 USB.
        emit box->activated(position);
    }
    bool sawSnackBar(const QString& text) {
        // Waits until the text appears anywhere in the recorded history, not only as the current
        // bar.
        return testsupport::waitUntil([&] { return snackBars.contains(text); });
    }

    testsupport::ScopedDataDir dataDir;
    std::unique_ptr<Preferences> prefs;
    std::unique_ptr<PrinterProvider> provider;
    FakeSpooler spooler;
    FakeBluetooth bluetooth;
    FakePicker picker;
    TestPrintSenders senders;
    Navigator nav;
    QStringList snackBars;
    // False unless a test sets it before open(); it decides whether the order displays button is
    // built.
    bool withOrderDisplays = false;
};

} // namespace

TEST_F(PrinterSettingsTest, FreshInstallationOpensWithDefaultsAndSavesNAForTheLocation) {
    SettingsRepository settings(testDatabase());
    // Seven company settings, address2 null and email among them, are stored before the screen
    // opens.
    for (const auto& [name, value] : std::vector<std::pair<QString, QVariant>>{{"Company_name", "Pennywell Stores"},
                                                                               {"address1", "1 Quay"},
                                                                               {"address2", QVariant()},
                                                                               {"phone", "555-0100"},
                                                                               {"Companyno", "C-42"},
                                                                               {"Taxno", "TX-9"},
                                                                               {"email", "shop@example.com"}})
        settings.addSetting(Row{{"name", name}, {"type", "company"}, {"value", value}});

    auto* screen = open();
    // The six company values are copied on opening ("" for a null value); other settings are not.
    EXPECT_EQ(prefs->getString("Company_name"), "Pennywell Stores");
    EXPECT_EQ(prefs->getString("address2"), "");
    EXPECT_EQ(prefs->getString("Taxno"), "TX-9");
    EXPECT_FALSE(prefs->contains("email"));

    EXPECT_EQ(find<QLabel>(screen, "appBarTitle")->text(), "Printer Settings");
    EXPECT_EQ(find<QLabel>(screen, "printerHeading")->text(), "Receipt Printer");
    auto* type = find<QComboBox>(screen, "printerTypeBox");
    // A fresh store opens on Network, the first of three types.
    EXPECT_EQ(type->currentText(), "Network");
    EXPECT_EQ(type->count(), 3);
    EXPECT_EQ(find<QLineEdit>(screen, "printerAddressField")->text(), "");
    // Hidden while the address is empty; typing an address shows it, as the order printer test
    // checks.
    EXPECT_TRUE(find<QPushButton>(screen, "disconnectButton")->isHidden());
    EXPECT_TRUE(find<QRadioButton>(screen, "width58")->isChecked());
    QStringList checked;
    for (const auto& [key, defaultValue] : PrinterSettingsScreen::printOptions()) {
        EXPECT_EQ(find<QCheckBox>(screen, "option:" + key)->isChecked(), defaultValue) << key.toStdString();
    }
    EXPECT_TRUE(find<QCheckBox>(screen, "printLocationCheck")->isChecked());
    // No location is chosen yet, so the box shows its placeholder with index -1.
    EXPECT_EQ(find<QComboBox>(screen, "locationBox")->currentIndex(), -1);
    EXPECT_TRUE(find<QPushButton>(screen, "configureOrderPrinterButton")->isVisible());
    // The test print stays disabled until a printer configuration has been saved.
    EXPECT_FALSE(find<QPushButton>(screen, "testPrintButton")->isEnabled()) << "nothing saved yet";

    save(screen);
    EXPECT_TRUE(sawSnackBar("Settings Saved"));
    // With the location check on but no location chosen, the save writes "NA" to all three
    // location keys.
    for (const char* key : {PrefKeys::PrintLocation, PrefKeys::PrintLocationAddress1, PrefKeys::PrintLocationAddress2})
        EXPECT_EQ(prefs->getString(key), "NA") << key;
    // The type is stored as its position (0 for Network), and the width as its text, "58 mm".
    EXPECT_EQ(prefs->getInt(PrefKeys::printerType), 0);
    EXPECT_EQ(prefs->getString(PrefKeys::printerAddress), "");
    EXPECT_EQ(prefs->getString(PrefKeys::printerName), "");
    EXPECT_EQ(prefs->getString(PrefKeys::selectedWidth), "58 mm");
    for (const auto& [key, defaultValue] : PrinterSettingsScreen::printOptions())
        EXPECT_EQ(prefs->getBool(key), defaultValue) << key.toStdString();
    ASSERT_TRUE(provider->printerConfig());
    // Saving also makes the provider return the receipt printer: Network with an empty address and
    // name.
    EXPECT_EQ(*provider->printerConfig(), PrinterConfig(PrinterType::Network, "", ""));
}

// The printer types and paper widths are shown translated; the preferences keep the untranslated width.
TEST_F(PrinterSettingsTest, TypesAndWidthsAreShownTranslatedAndStoredAsBefore) {
    // Installed for the test's life; marked(context, text) gives the form the screen must show
    // when its text passes through the translator under that context.
    testsupport::MarkingTranslator translation;
    auto* screen = open();
    auto* type = find<QComboBox>(screen, "printerTypeBox");
    QStringList types;
    for (int i = 0; i < type->count(); ++i)
        types << type->itemText(i);
    const auto marked = &testsupport::MarkingTranslator::marked;
    EXPECT_EQ(types, (QStringList{marked("PrinterType", "Network"), marked("PrinterType", "Bluetooth"),
                                  marked("PrinterType", "USB")}));
    for (const char* width : {"58", "80", "100"})
        EXPECT_EQ(find<QRadioButton>(screen, QStringLiteral("width%1").arg(QLatin1String(width)))->text(),
                  marked("PrinterConnectionPanel", QStringLiteral("%1 mm").arg(QLatin1String(width))));

    click(screen, "width80");
    save(screen);
    // The stored width stays "80 mm" whatever the translated label reads, and the type stays the
    // number 0.
    EXPECT_EQ(prefs->getString(PrefKeys::selectedWidth), "80 mm");
    EXPECT_EQ(prefs->getInt(PrefKeys::printerType), 0);
}

TEST_F(PrinterSettingsTest, ChoosingALocationFillsItsLinesAndTurningItOffStoresNA) {
    LocationRepository locations(testDatabase());
    // L2 ("Market") has a null second address line, which the save must turn into "NA".
    locations.addLocation(
        Row{{"locatCode", "L1"}, {"locatName", "Quay"}, {"companyaddress1", "1 Quay"}, {"companyaddress2", "Harbour"}});
    locations.addLocation(Row{{"locatCode", "L2"},
                              {"locatName", "Market"},
                              {"companyaddress1", "5 Market Sq"},
                              {"companyaddress2", QVariant()}});
    auto* screen = open();
    auto* box = find<QComboBox>(screen, "locationBox");
    ASSERT_EQ(box->count(), 2);
    EXPECT_EQ(box->placeholderText(), "Select Location");
    box->setCurrentIndex(1);
    // Emitted by hand, as in chooseType, so the screen fills the location lines as on a user pick.
    emit box->activated(1);
    save(screen);
    EXPECT_EQ(prefs->getString(PrefKeys::PrintLocation), "Market");
    EXPECT_EQ(prefs->getString(PrefKeys::PrintLocationAddress1), "5 Market Sq");
    EXPECT_EQ(prefs->getString(PrefKeys::PrintLocationAddress2), "NA"); // not set

    // Opened again: the stored location is shown; turning the box off clears it and saves "NA" three times.
    nav.pop();
    // The reopened screen reads the stored location back into the box.
    screen = open();
    box = find<QComboBox>(screen, "locationBox");
    EXPECT_EQ(box->currentText(), "Market");
    auto* check = find<QCheckBox>(screen, "printLocationCheck");
    EXPECT_TRUE(check->isChecked());
    EXPECT_TRUE(box->isEnabled());
    // Clicked 8 pixels in, half-way down; unchecking also disables the location box.
    QTest::mouseClick(check, Qt::LeftButton, {}, QPoint(8, check->height() / 2));
    EXPECT_FALSE(check->isChecked());
    EXPECT_FALSE(box->isEnabled());
    save(screen);
    for (const char* key : {PrefKeys::PrintLocation, PrefKeys::PrintLocationAddress1, PrefKeys::PrintLocationAddress2})
        EXPECT_EQ(prefs->getString(key), "NA") << key;
    nav.pop();
    screen = open();
    // Once all three keys hold "NA", a reopened screen starts with the check off, while a fresh
    // store starts with it on.
    EXPECT_FALSE(find<QCheckBox>(screen, "printLocationCheck")->isChecked());
}

TEST_F(PrinterSettingsTest, OrderPrinterSaveLeavesTheReceiptKeysAndBecomesCurrent) {
    auto* screen = open();
    // Typing an address makes the disconnect button appear.
    QTest::keyClicks(find<QLineEdit>(screen, "printerAddressField"), "192.168.1.50");
    EXPECT_FALSE(find<QPushButton>(screen, "disconnectButton")->isHidden());
    click(screen, "width80");
    save(screen);
    // Set directly so the keys compared below include a non-empty logo path as well.
    prefs->setString(PrefKeys::printerLogoPath, "/somewhere/logo.bmp");
    QMap<QString, QVariant> before;
    // Absent keys are recorded as "<absent>", so a key that appears later also shows up as a
    // change.
    for (const QString& key : receiptKeys())
        before[key] = prefs->getString(key).value_or("<absent>");

    click(screen, "configureOrderPrinterButton");
    // The configure button pushes the order printer screen onto the navigator.
    auto* order = qobject_cast<OrderPrinterSettingsScreen*>(nav.top());
    ASSERT_NE(order, nullptr);
    EXPECT_EQ(find<QLabel>(order, "appBarTitle")->text(), "Order Printer Settings");
    EXPECT_EQ(find<QLabel>(order, "printerHeading")->text(), "Order Printer");
    // The order screen has no location check box at all.
    EXPECT_EQ(find<QLineEdit>(order, "printerAddressField")->text(), ""); // its own keys, none stored yet
    EXPECT_TRUE(find<QRadioButton>(order, "width58")->isChecked());
    EXPECT_EQ(order->findChild<QCheckBox*>("printLocationCheck"), nullptr);
    QTest::keyClicks(find<QLineEdit>(order, "printerAddressField"), "10.0.0.9");
    click(order, "width100");
    save(order);
    EXPECT_TRUE(sawSnackBar("Order Printer Settings Saved"));

    // The order printer uses its own Order* keys: address, type 0 for Network, an empty name and
    // width "100 mm".
    EXPECT_EQ(prefs->getString(PrefKeys::OrderprinterAddress), "10.0.0.9");
    EXPECT_EQ(prefs->getInt(PrefKeys::OrderprinterType), 0);
    EXPECT_EQ(prefs->getString(PrefKeys::OrderprinterName), "");
    EXPECT_EQ(prefs->getString(PrefKeys::OrderselectedWidth), "100 mm");
    for (const QString& key : receiptKeys())
        EXPECT_EQ(prefs->getString(key).value_or("<absent>"), before[key]) << key.toStdString();
    ASSERT_TRUE(provider->printerConfig());
    // After this save the provider returns the order printer, the configuration saved last.
    EXPECT_EQ(*provider->printerConfig(), PrinterConfig(PrinterType::Network, "10.0.0.9", ""));

    // Disconnect empties the address and saves at once.
    QSignalSpy saved(order, &PrinterSettingsBase::saved);
    click(order, "disconnectButton");
    ASSERT_TRUE(testsupport::waitUntil([&] { return saved.count() == 1; }));
    EXPECT_EQ(prefs->getString(PrefKeys::OrderprinterAddress), "");
    EXPECT_EQ(find<QLineEdit>(order, "printerAddressField")->text(), "");
    EXPECT_TRUE(find<QPushButton>(order, "disconnectButton")->isHidden());
    // Disconnect on the order screen leaves the receipt printer's address as it was.
    EXPECT_EQ(prefs->getString(PrefKeys::printerAddress), "192.168.1.50");
}

// Escape leaves either printer settings screen as the back arrow does, also from inside its address field.
TEST_F(PrinterSettingsTest, EscapeLeavesTheScreen) {
    auto* below = new QWidget;
    nav.push(below);
    auto* screen = open();
    click(screen, "configureOrderPrinterButton");
    // Three deep: the widget below, the receipt settings and the order settings. Each Escape
    // removes one screen.
    ASSERT_EQ(nav.depth(), 3);
    QTest::keyClick(find<QLineEdit>(nav.top(), "printerAddressField"), Qt::Key_Escape);
    ASSERT_EQ(nav.top(), screen);
    QTest::keyClick(find<QLineEdit>(screen, "printerAddressField"), Qt::Key_Escape);
    EXPECT_EQ(nav.top(), below);
    EXPECT_EQ(nav.depth(), 1);
}

TEST_F(PrinterSettingsTest, UsbDialogListsTheSpoolersPrintersOrSaysThereAreNone) {
    auto* screen = open();
    QSignalSpy done(screen, &PrinterSettingsBase::deviceChoiceFinished);
    // Position 2 (USB) opens the USB dialog; with the spooler listing nothing, it shows the
    // no-printers label.
    chooseType(screen, 2);
    UsbDeviceDialog* dialog = nullptr;
    ASSERT_TRUE(testsupport::waitUntil([&] { return (dialog = screen->findChild<UsbDeviceDialog*>()) != nullptr; }));
    EXPECT_EQ(dialog->windowTitle(), "Select USB/BLE Printer");
    EXPECT_EQ(find<QLabel>(dialog, "noPrintersLabel")->text(), "No USB/BLE printers found.");
    click(dialog, "cancelButton");

    // Cancelling still ends the device choice, and the address stays empty.
    ASSERT_TRUE(testsupport::waitUntil([&] { return done.count() == 1; }));
    EXPECT_EQ(find<QLineEdit>(screen, "printerAddressField")->text(), "");

    spooler.printers = {{"Kitchen", "Stopped"}, {"POS-80", "Idle"}};
    chooseType(screen, 2);
    // Waits until the dialog found is also visible, not merely present as a child.
    ASSERT_TRUE(testsupport::waitUntil([&] {
        dialog = screen->findChild<UsbDeviceDialog*>();
        return dialog && dialog->isVisible();
    }));
    auto* list = find<QListWidget>(dialog, "printerList");
    ASSERT_EQ(list->count(), 2);
    // Each entry shows the printer name and, on a second line, "Connected: " with its state.
    EXPECT_EQ(list->item(1)->text(), "POS-80\nConnected: Idle");
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(list->item(1)).center());
    ASSERT_TRUE(testsupport::waitUntil([&] { return done.count() == 2; }));
    // A click on an entry puts the printer's name into the address field.
    EXPECT_EQ(find<QLineEdit>(screen, "printerAddressField")->text(), "POS-80");
    save(screen);
    // USB is saved as type 2, with the spooler's printer name as its address.
    EXPECT_EQ(prefs->getInt(PrefKeys::printerType), 2);
    EXPECT_EQ(prefs->getString(PrefKeys::printerAddress), "POS-80");
}

TEST_F(PrinterSettingsTest, BluetoothDialogScansListsAndReturnsTheChosenDevice) {
    auto* screen = open();
    QSignalSpy done(screen, &PrinterSettingsBase::deviceChoiceFinished);
    chooseType(screen, 1);
    BluetoothSelectionDialog* dialog = nullptr;
    ASSERT_TRUE(testsupport::waitUntil([&] { return (dialog = screen->findChild<BluetoothSelectionDialog*>()); }));
    EXPECT_EQ(dialog->windowTitle(), "Select Bluetooth Printer");
    // The dialog scans as soon as it opens; scanning() turning false marks the end of that first
    // scan.
    ASSERT_TRUE(testsupport::waitUntil([&] { return bluetooth.scans == 1 && !dialog->scanning(); }));
    EXPECT_FALSE(find<QLabel>(dialog, "noDevicesLabel")->isHidden());
    EXPECT_EQ(find<QLabel>(dialog, "noDevicesLabel")->text(), "No Devices Found");

    bluetooth.devices = {{"Scanner", "11:22:33:44:55:66"}, {"POS Printer", "00:11:22:AA:BB:CC"}};
    click(dialog, "refreshButton");
    // Refresh runs a second scan, which now finds the two devices set just above.
    ASSERT_TRUE(testsupport::waitUntil([&] { return bluetooth.scans == 2 && !dialog->scanning(); }));
    auto* list = find<QListWidget>(dialog, "deviceList");
    ASSERT_EQ(list->count(), 2);
    // Each entry shows the device name over its address.
    EXPECT_EQ(list->item(1)->text(), "POS Printer\n00:11:22:AA:BB:CC");
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(list->item(1)).center());
    ASSERT_TRUE(testsupport::waitUntil([&] { return done.count() == 1; }));
    save(screen);
    EXPECT_EQ(prefs->getInt(PrefKeys::printerType), 1);
    // Bluetooth is saved as type 1, with the device's address, not its name.
    EXPECT_EQ(prefs->getString(PrefKeys::printerAddress), "00:11:22:AA:BB:CC");

    // Closed without a choice: the address stays.
    chooseType(screen, 1);
    // Choosing Bluetooth again opens a dialog that runs a third scan.
    ASSERT_TRUE(testsupport::waitUntil([&] {
        dialog = screen->findChild<BluetoothSelectionDialog*>();
        return dialog && bluetooth.scans == 3 && !dialog->scanning();
    }));
    click(dialog, "closeButton");
    ASSERT_TRUE(testsupport::waitUntil([&] { return done.count() == 2; }));
    EXPECT_EQ(find<QLineEdit>(screen, "printerAddressField")->text(), "00:11:22:AA:BB:CC");
}

TEST_F(PrinterSettingsTest, LogoSelection) {
    auto* screen = open();
    // Waits for logoSelectionFinished, so every bar this selection shows has been queued.
    auto select = [&] {
        QSignalSpy done(screen, &PrinterSettingsScreen::logoSelectionFinished);
        click(screen, "selectLogoButton");
        EXPECT_TRUE(testsupport::waitUntil([&] { return done.count() == 1; }));
    };
    // Cancelled: two bars, in order, and nothing stored.
    select();
    // With no answer the picker returns nothing: "No file selected" shows, then "No image
    // selected".
    ASSERT_TRUE(sawSnackBar("No image selected"));
    EXPECT_EQ(snackBars, (QStringList{"No file selected", "No image selected"}));
    EXPECT_FALSE(prefs->contains(PrefKeys::printerLogoPath));

    picker.failure = "portal not available";
    snackBars.clear();
    select();
    ASSERT_TRUE(sawSnackBar("No image selected"));
    // The exception text follows "Error" with two spaces, and the same "No image selected" bar
    // comes after it.
    EXPECT_EQ(snackBars, (QStringList{"Error  portal not available", "No image selected"}));
    picker.failure.clear();

    // A PNG named like a JPEG: decoded by content, stored as BMP.
    QImage first(50, 20, QImage::Format_RGB32);
    first.fill(Qt::red);
    // PNG bytes in a file ending in .jpg; the screen must decode it by content.
    ASSERT_TRUE(first.save(dataDir.file("first.jpg"), "PNG"));
    picker.answer = dataDir.file("first.jpg");
    snackBars.clear();
    select();
    ASSERT_TRUE(sawSnackBar("Image saved successfully"));
    // The logo always lands as logo_windows.bmp in the documents folder, stored with native
    // separators.
    const QString path = QDir::toNativeSeparators(QDir(dataDir.file("Documents")).filePath("logo_windows.bmp"));
    EXPECT_EQ(prefs->getString(PrefKeys::printerLogoPath), path);
    QFile bmp(path);
    ASSERT_TRUE(bmp.open(QIODevice::ReadOnly));
    // "BM" at the start of the file, and the original 50 by 20 size, show it was converted to BMP.
    EXPECT_EQ(bmp.read(2), "BM");
    bmp.close();
    EXPECT_EQ(QImageReader(path).size(), QSize(50, 20));
    EXPECT_FALSE(find<QLabel>(screen, "logoPreview")->isHidden());

    // A second logo replaces the file at the same path.
    QImage second(80, 30, QImage::Format_RGB32);
    second.fill(Qt::blue);
    ASSERT_TRUE(second.save(dataDir.file("second.png")));
    picker.answer = dataDir.file("second.png");
    snackBars.clear();
    select();
    ASSERT_TRUE(sawSnackBar("Image saved successfully"));
    EXPECT_EQ(prefs->getString(PrefKeys::printerLogoPath), path);
    EXPECT_EQ(QImageReader(path).size(), QSize(80, 30));
    // The second logo overwrote the first, so the folder holds a single file.
    EXPECT_EQ(QDir(dataDir.file("Documents")).entryList(QDir::Files), QStringList{"logo_windows.bmp"});

    // A file that does not decode says so and keeps the logo there is.
    QFile text(dataDir.file("notes.png"));
    ASSERT_TRUE(text.open(QIODevice::WriteOnly));
    text.write("not an image");
    text.close();
    picker.answer = text.fileName();
    snackBars.clear();
    select();
    // Exactly one bar appears, and the logo already saved keeps its 80 by 30 size.
    ASSERT_TRUE(testsupport::waitUntil([&] { return snackBars.size() == 1; }));
    EXPECT_TRUE(snackBars.first().startsWith("This file is not an image the till can read"))
        << snackBars.first().toStdString();
    EXPECT_EQ(QImageReader(path).size(), QSize(80, 30));
}

TEST_F(PrinterSettingsTest, TestPrintAfterASaveReachesTheNetworkPrinter) {
    QTcpServer printer;
    ASSERT_TRUE(printer.listen(QHostAddress::LocalHost, 0));
    QByteArray received;
    bool closed = false;
    // Plays a network printer on a free local port, collecting the bytes sent and noting the
    // disconnect that ends the print.
    QObject::connect(&printer, &QTcpServer::newConnection, [&] {
        QTcpSocket* s = printer.nextPendingConnection();
        QObject::connect(s, &QTcpSocket::readyRead, [&received, s] { received += s->readAll(); });
        QObject::connect(s, &QTcpSocket::disconnected, [&closed] { closed = true; });
    });
    senders.setNetworkPort(printer.serverPort());

    auto* screen = open();
    QTest::keyClicks(find<QLineEdit>(screen, "printerAddressField"), "127.0.0.1");
    save(screen);
    // A saved configuration is what enables the test print button.
    ASSERT_TRUE(find<QPushButton>(screen, "testPrintButton")->isEnabled());
    click(screen, "testPrintButton");
    // The button navigates through the printReceipt route set in SetUp.
    auto* testPrint = qobject_cast<PrintReceiptScreen*>(nav.top());
    ASSERT_NE(testPrint, nullptr);
    QSignalSpy finished(testPrint, &PrintReceiptScreen::testPrintFinished);
    click(testPrint, "printReceiptButton");
    // Waits for both the finish signal and the disconnect, so the bytes are complete before
    // comparing them.
    ASSERT_TRUE(testsupport::waitUntil([&] { return finished.count() == 1 && closed; }));
    EXPECT_EQ(received, ReceiptBuilder::buildTestPrint());
}

TEST_F(PrinterSettingsTest, PreviewShowsTheSampleReceiptWithTheScreensChoices) {
    prefs->setString(PrefKeys::Company_name, "Pennywell Stores");
    LocationRepository(testDatabase()).addLocation(Row{{"locatCode", "L1"}, {"locatName", "Quay"}});
    auto* screen = open();
    click(screen, "width80");
    auto* box = find<QComboBox>(screen, "locationBox");
    box->setCurrentIndex(0);
    emit box->activated(0);
    // The tax-paid option is turned off on screen only, without saving.
    find<QCheckBox>(screen, QString("option:") + PrefKeys::PrintTaxPaidLine)->setChecked(false);

    click(screen, "previewButton");
    ReceiptPreviewDialog* dialog = nullptr;
    ASSERT_TRUE(testsupport::waitUntil([&] { return (dialog = screen->findChild<ReceiptPreviewDialog*>()); }));
    // The dialog's receipt picture is 32 dots wider than the 80 mm paper profile.
    EXPECT_EQ(dialog->receipt().width(), escpos::PaperProfile::mm80().widthDots + 32);

    // The preview bytes are laid out again with the 80 mm profile, so their text lines can be
    // checked.
    const auto texts = receiptpreview::layout(screen->previewBytes(), escpos::PaperProfile::mm80()).texts();
    EXPECT_EQ(texts.first(), "Quay");                  // the chosen location is the title, unsaved as it is
    EXPECT_TRUE(texts.contains("Grand Total: 11.56")); // the sample sale as the till prices it
    // With the tax-paid option off, no line contains "Tax: ".
    EXPECT_FALSE(texts.join('\n').contains("Tax: "));
    EXPECT_FALSE(prefs->contains(PrefKeys::selectedWidth)) << "a preview saves nothing";
    click(dialog, "closePreviewButton");
}

TEST_F(PrinterSettingsTest, OrderDisplaysButtonOnlyInARunWithDisplays) {
    auto* plain = open();
    // Without order displays, the button is not created at all.
    EXPECT_EQ(plain->findChild<QPushButton*>("orderDisplaysButton"), nullptr);

    withOrderDisplays = true;
    // The route is replaced by a plain named widget, so the click can be checked without a real
    // displays screen.
    nav.setRoute(QString::fromLatin1(Routes::orderDisplays), [] {
        auto* stand = new QWidget;
        stand->setObjectName("displaysScreen");
        return stand;
    });
    auto* screen = open();
    click(screen, "orderDisplaysButton");
    ASSERT_TRUE(testsupport::waitUntil([&] { return nav.top()->objectName() == "displaysScreen"; }));
}

// Saves both screens and the preview as pictures when QUILLMART_SCREENSHOT_DIR names a folder (docs/screenshots).
TEST_F(PrinterSettingsTest, Screenshots) {
    if (testsupport::screenshotDir().isEmpty())
        GTEST_SKIP() << "no picture folder set";
    applyDarkTheme(*qApp);
    withOrderDisplays = true; // as in the program
    prefs->setString(PrefKeys::Company_name, "Pennywell Stores");
    prefs->setString(PrefKeys::phone, "555-0100");
    prefs->setString(PrefKeys::Taxno, "TX-9");
    prefs->setString(PrefKeys::Companyno, "C-42");
    // One location, so index 0 below selects it.
    LocationRepository(testDatabase()).addLocation(Row{{"locatCode", "L1"}, {"locatName", "Harbour Street"}});
    QImage logo(240, 80, QImage::Format_RGB32);
    logo.fill(Qt::white);
    {
        QPainter p(&logo);
        p.setPen(QPen(Qt::black, 6));
        p.drawRoundedRect(QRectF(4, 4, 232, 72), 12, 12);
        QFont f("DejaVu Sans");
        f.setPixelSize(34);
        f.setBold(true);
        p.setFont(f);
        p.drawText(logo.rect(), Qt::AlignCenter, "PENNYWELL");
    }
    ASSERT_TRUE(logo.save(dataDir.file("logo.png")));
    picker.answer = dataDir.file("logo.png");

    auto* screen = open();
    QTest::keyClicks(find<QLineEdit>(screen, "printerAddressField"), "192.168.1.50");
    auto* box = find<QComboBox>(screen, "locationBox");
    box->setCurrentIndex(0);
    emit box->activated(0);
    QSignalSpy logoDone(screen, &PrinterSettingsScreen::logoSelectionFinished);
    click(screen, "selectLogoButton");
    ASSERT_TRUE(testsupport::waitUntil([&] { return logoDone.count() == 1; }));
    // The picture shows the screen, not the passing "Image saved successfully" bar.
    ASSERT_TRUE(testsupport::waitUntil([&] {
        const QLabel* bar = SnackBarHost::of(&nav).currentBar();
        return (!bar || !bar->isVisible()) && SnackBarHost::of(&nav).pendingCount() == 0;
    }));
    testsupport::saveScreenshot(&nav, "printer-settings.png");

    click(screen, "previewButton");
    ReceiptPreviewDialog* dialog = nullptr;
    ASSERT_TRUE(testsupport::waitUntil([&] { return (dialog = screen->findChild<ReceiptPreviewDialog*>()); }));
    // Made 900 pixels tall, so the picture shows more of the receipt.
    dialog->resize(dialog->sizeHint().width(), 900);
    testsupport::saveScreenshot(dialog, "receipt-preview.png");
    dialog->close();

    click(screen, "configureOrderPrinterButton");
    // The order printer screen is now on top of the navigator.
    auto* order = nav.top();
    QTest::keyClicks(find<QLineEdit>(order, "printerAddressField"), "192.168.1.51");
    testsupport::saveScreenshot(&nav, "order-printer-settings.png");
}
