#pragma once

#include "printing/PrinterConfig.h"
#include "printing/PrinterSettings.h"

#include <QImage>
#include <QMap>
#include <QWidget>
#include <chrono>
#include <memory>
#include <qcoro/qcorotask.h>

class AppDatabase;
class BluetoothClient;
class ImagePicker;
class Preferences;
class PrinterConnectionPanel;
class PrinterProvider;
class SpoolerClient;
class QCheckBox;
class QComboBox;
class QHBoxLayout;
class QKeyEvent;
class QLabel;
class QPushButton;

// What the printer settings screens use. The program hands in its spooler client (AppContext::spooler()); missing
// clients are the platform's, made for the screen alone: a spooler client, a QtBluetooth client, the desktop's file
// dialog, the user's Documents folder.
struct PrinterSettingsServices {
    PrinterSettingsServices(Preferences& prefs, PrinterProvider& provider, AppDatabase& database)
        : prefs(prefs), provider(provider), database(database) {}

    Preferences& prefs;
    PrinterProvider& provider;
    // Company details and locations for the receipt settings.
    AppDatabase& database;
    SpoolerClient* spooler = nullptr;
    BluetoothClient* bluetooth = nullptr;
    ImagePicker* imagePicker = nullptr;
    QString documentsFolder;
    std::chrono::milliseconds bluetoothScanTime{15000};
    // The run has order displays: the app bar offers "Order Displays" (route "/order-displays").
    bool orderDisplays = false;
};

// The common frame of both printer settings screens: an app bar with a back button and the title, the printer
// part (PrinterConnectionPanel) with the Bluetooth and USB device dialogs, and "Test Print", which opens the
// test print screen for the printer this screen saved (enabled once it has saved).
class PrinterSettingsBase : public QWidget {
    Q_OBJECT
public:
    PrinterSettingsBase(const QString& title, const QString& heading, const PrinterSettingsServices& services,
                        QWidget* parent = nullptr);
    ~PrinterSettingsBase() override;

    // The save of the screen ("Save Configuration"); tests await it.
    virtual QCoro::Task<> saveConfiguration() = 0;

signals:
    void saved();
    // A device dialog closed (whatever the outcome).
    void deviceChoiceFinished();

protected:
    // Escape that no control of the screen wanted leaves it, as the back arrow does.
    void keyPressEvent(QKeyEvent* event) override;
    PrinterSettingsServices resolvedServices() const;
    PrinterConnectionPanel& panel() { return *panel_; }
    const PrinterConnectionPanel& panel() const { return *panel_; }
    QHBoxLayout& appBarActions() { return *appBarActions_; }
    QWidget* content() { return content_; }
    QPushButton* addButton(const QString& objectName, const QString& text);
    void finishSave();

    PrinterSettingsServices services_;
    PrinterSettingsStore store_;

private:
    QCoro::Task<> onTypeChosen(PrinterType type);
    void openTestPrint();

    std::unique_ptr<SpoolerClient> ownSpooler_;
    std::unique_ptr<BluetoothClient> ownBluetooth_;
    std::unique_ptr<ImagePicker> ownPicker_;
    PrinterConnectionPanel* panel_;
    QHBoxLayout* appBarActions_;
    QWidget* content_;
    QHBoxLayout* buttonRow_;
    QPushButton* testPrint_;
};

// "Printer Settings" (route "/print-settings"): the receipt printer, the paper width, the eight print options,
// the location printed on receipts and the logo; "Preview" shows the receipt as the printer would print it.
class PrinterSettingsScreen : public PrinterSettingsBase {
    Q_OBJECT
public:
    explicit PrinterSettingsScreen(const PrinterSettingsServices& services, QWidget* parent = nullptr);

    // The eight options in display order, with their defaults.
    static const std::vector<std::pair<QString, bool>>& printOptions();

    QCoro::Task<> saveConfiguration() override;
    QCoro::Task<> selectLogo();
    // Renders the sample receipt with what the screen shows now (saved or not) and opens it in a dialog.
    void showPreview();
    // The sample receipt's bytes with what the screen shows now.
    QByteArray previewBytes() const;

signals:
    void logoSelectionFinished();

private:
    void loadState();
    void chooseLocation(const QString& name);
    void openOrderPrinterSettings();
    // The stored settings with what the controls show now.
    ReceiptPrinterSettings shownSettings() const;

    // What the controls do not hold: the printer's name and the chosen location's address lines.
    ReceiptPrinterSettings settings_;
    QList<ReceiptLocation> locations_;
    std::vector<QCheckBox*> optionBoxes_;
    QCheckBox* locationCheck_;
    QComboBox* locationBox_;
    QLabel* logoPreview_;
};

// "Order Printer Settings": the order printer on its own four keys; no options, location or logo.
class OrderPrinterSettingsScreen : public PrinterSettingsBase {
    Q_OBJECT
public:
    explicit OrderPrinterSettingsScreen(const PrinterSettingsServices& services, QWidget* parent = nullptr);
    QCoro::Task<> saveConfiguration() override;

private:
    QString printerName_;
};
