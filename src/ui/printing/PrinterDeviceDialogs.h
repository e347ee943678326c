#pragma once

#include "printing/BluetoothClient.h"
#include "printing/SpoolerClient.h"

#include <QDialog>
#include <chrono>
#include <functional>
#include <optional>
#include <qcoro/qcorotask.h>

class QLabel;
class QListWidget;
class QListWidgetItem;
class QProgressBar;
class QToolButton;

// "Select Bluetooth Printer": scans for Bluetooth devices (100 ms after it opens, and again on refresh) and
// lists what the scan found by name and address. Choosing a device closes it with that device's identifier;
// the close button closes it with nothing. Clicking outside does not close it.
class BluetoothSelectionDialog : public QDialog {
    Q_OBJECT
public:
    BluetoothSelectionDialog(BluetoothClient& client, std::chrono::milliseconds scanTime, QWidget* parent = nullptr);

    // The identifier of the chosen device; empty until one is chosen.
    QString chosenId() const { return chosen_; }
    bool scanning() const { return scanning_; }

    // Starts a scan unless one runs: empties the list, shows the progress bar, fills the list when it ends.
    void startScan();

signals:
    void scanFinished();

private:
    static QCoro::Task<> scan(QPointer<BluetoothSelectionDialog> self, BluetoothClient& client,
                              std::chrono::milliseconds scanTime);
    void showDevices(const QList<BluetoothDeviceEntry>& devices);

    BluetoothClient& client_;
    std::chrono::milliseconds scanTime_;
    bool scanning_ = false;
    QString chosen_;
    QProgressBar* progress_;
    QListWidget* list_;
    QLabel* empty_;
    QToolButton* refresh_;
};

// Switches the adapter on and lets the cashier choose a device; the identifier, or nothing when the dialog was
// closed (or the adapter could not be switched on: context then shows why).
QCoro::Task<std::optional<QString>> chooseBluetoothPrinter(QWidget* context, BluetoothClient& client,
                                                           std::chrono::milliseconds scanTime);

// "Select USB/BLE Printer": the spooler's printers, one row each with the name and "Connected: " and its state,
// or "No USB/BLE printers found."; "Cancel" closes it.
class UsbDeviceDialog : public QDialog {
    Q_OBJECT
public:
    UsbDeviceDialog(const QList<SpoolerPrinter>& printers, QWidget* parent = nullptr);
    std::optional<SpoolerPrinter> chosen() const { return chosen_; }

private:
    QList<SpoolerPrinter> printers_;
    std::optional<SpoolerPrinter> chosen_;
};

// Lists the spooler's printers off the UI thread (a failure is logged as "Error scanning printers: " and leaves
// the list empty), shows the dialog and calls onSelected with the printer the cashier tapped.
QCoro::Task<> showUsbDeviceDialog(QWidget* context, SpoolerClient& spooler,
                                  std::function<void(const SpoolerPrinter&)> onSelected);
