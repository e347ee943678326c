/*
 * Implements the Bluetooth and USB device pickers and the coroutines that run them.
 * BluetoothSelectionDialog shows one of three views in a fixed body (progress bar while scanning,
 * device list, or "No Devices Found") and runs each scan as a static coroutine holding a QPointer,
 * so a scan that ends after the dialog is gone touches nothing. chooseBluetoothPrinter and
 * showUsbDeviceDialog each open their dialog with open(), await finished, read the choice from the
 * still living dialog and only then call deleteLater. A failed Bluetooth scan is shown in the
 * message bar and leaves an empty list; a failed USB listing is only logged.
 */
#include "ui/printing/PrinterDeviceDialogs.h"

#include "common/Log.h"
#include "ui/common/Feedback.h"

#include <QCoreApplication>
#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QStackedLayout>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>
#include <qcoro/qcorosignal.h>

namespace {

// Called only with a set exception_ptr; rethrowing it recovers what() from standard exceptions,
// and any other thrown type gives "unknown error".
QString errorText(const std::exception_ptr& failure) {
    try {
        std::rethrow_exception(failure);
    } catch (const std::exception& e) {
        return QString::fromUtf8(e.what());
    } catch (...) {
        return QCoreApplication::translate("BluetoothSelectionDialog", "unknown error");
    }
}

QLabel* titleLabel(const QString& text, QWidget* parent) {
    auto* title = new QLabel(text, parent);
    title->setObjectName(QStringLiteral("dialogTitle"));
    title->setProperty("role", QStringLiteral("subHeading"));
    return title;
}

} // namespace

// ---------------------------------------------------------------- Bluetooth

BluetoothSelectionDialog::BluetoothSelectionDialog(BluetoothClient& client, std::chrono::milliseconds scanTime,
                                                   QWidget* parent)
    : QDialog(parent), client_(client), scanTime_(scanTime) {
    setObjectName(QStringLiteral("bluetoothSelectionDialog"));
    setWindowTitle(tr("Select Bluetooth Printer"));
    setModal(true);
    auto* layout = new QVBoxLayout(this);

    auto* header = new QHBoxLayout;
    header->addWidget(titleLabel(tr("Select Bluetooth Printer"), this));
    header->addStretch();
    refresh_ = new QToolButton(this);
    refresh_->setObjectName(QStringLiteral("refreshButton"));
    refresh_->setText(QStringLiteral("\u21bb"));
    refresh_->setToolTip(tr("Scan again"));
    header->addWidget(refresh_);
    auto* close = new QToolButton(this);
    close->setObjectName(QStringLiteral("closeButton"));
    close->setText(QStringLiteral("\u2715"));
    close->setToolTip(tr("Close"));
    header->addWidget(close);
    layout->addLayout(header);

    auto* body = new QWidget(this);
    // A fixed size keeps the dialog from resizing as the three views replace one another.
    body->setFixedSize(400, 200);
    auto* stack = new QVBoxLayout(body);
    stack->setContentsMargins(0, 0, 0, 0);
    progress_ = new QProgressBar(body);
    progress_->setObjectName(QStringLiteral("scanProgress"));
    progress_->setRange(0, 0); // busy
    progress_->setTextVisible(false);
    list_ = new QListWidget(body);
    list_->setObjectName(QStringLiteral("deviceList"));
    empty_ = new QLabel(tr("No Devices Found"), body);
    empty_->setObjectName(QStringLiteral("noDevicesLabel"));
    empty_->setAlignment(Qt::AlignCenter);
    stack->addWidget(progress_);
    stack->addWidget(list_);
    stack->addWidget(empty_);
    layout->addWidget(body);
    // Until the first scan starts, only the "No Devices Found" label is visible.
    progress_->hide();
    list_->hide();

    connect(refresh_, &QToolButton::clicked, this, &BluetoothSelectionDialog::startScan);
    connect(close, &QToolButton::clicked, this, &QDialog::reject);
    // Activation (double-click or Enter) and a single click both choose the device; its identifier
    // is read from the item's UserRole data.
    connect(list_, &QListWidget::itemActivated, this, [this](QListWidgetItem* item) {
        chosen_ = item->data(Qt::UserRole).toString();
        accept();
    });
    connect(list_, &QListWidget::itemClicked, this, [this](QListWidgetItem* item) {
        chosen_ = item->data(Qt::UserRole).toString();
        accept();
    });
    // The first scan is deferred by 100 ms, so the constructor returns and the dialog opens before
    // scanning begins.
    QTimer::singleShot(100, this, &BluetoothSelectionDialog::startScan);
}

void BluetoothSelectionDialog::startScan() {
    // scanning_ and the disabled refresh button keep a second scan from starting while one runs.
    if (scanning_)
        return;
    scanning_ = true;
    list_->clear();
    list_->hide();
    empty_->hide();
    progress_->show();
    refresh_->setEnabled(false);
    // The returned task is not kept; it goes on by itself, and the QPointer lets it notice when
    // the dialog has been deleted.
    scan(this, client_, scanTime_);
}

QCoro::Task<> BluetoothSelectionDialog::scan(QPointer<BluetoothSelectionDialog> self, BluetoothClient& client,
                                             std::chrono::milliseconds scanTime) {
    QList<BluetoothDeviceEntry> devices;
    std::exception_ptr failure;
    try {
        devices = co_await client.scanDevices(scanTime);
    } catch (...) {
        failure = std::current_exception();
    }
    // A dialog deleted during the scan drops the result, including any failure.
    if (!self)
        co_return; // closed while scanning
    if (failure)
        showCustomSnackBar(self, tr("Start Scan Error: ") + errorText(failure));
    // After a failure devices is still empty, so the dialog shows "No Devices Found" as well as
    // the message.
    self->showDevices(devices);
}

void BluetoothSelectionDialog::showDevices(const QList<BluetoothDeviceEntry>& devices) {
    scanning_ = false;
    progress_->hide();
    refresh_->setEnabled(true);
    for (const auto& device : devices) {
        // A blank or all-whitespace name shows "(no name)"; each row reads name, a line break,
        // then the identifier.
        const QString name = device.name.trimmed().isEmpty() ? tr("(no name)") : device.name;
        auto* item = new QListWidgetItem(name + QLatin1Char('\n') + device.id, list_);
        item->setData(Qt::UserRole, device.id);
    }
    list_->setVisible(!devices.isEmpty());
    empty_->setVisible(devices.isEmpty());
    emit scanFinished();
}

QCoro::Task<std::optional<QString>> chooseBluetoothPrinter(QWidget* context, BluetoothClient& client,
                                                           std::chrono::milliseconds scanTime) {
    QPointer<QWidget> guard(context);
    try {
        // switchOn is called synchronously; if it throws, no dialog opens and the reason goes to
        // context's message bar.
        client.switchOn();
    } catch (const std::exception& e) {
        showCustomSnackBar(context,
                           QCoreApplication::translate("BluetoothSelectionDialog", "Bluetooth is not available: ") +
                               QString::fromUtf8(e.what()));
        co_return std::nullopt;
    }
    // Deleted only after its answer has arrived: QCoro delivers finished() queued, and a dialog deleted on close
    // would take the answer with it.
    auto* dialog = new BluetoothSelectionDialog(client, scanTime, context);
    QPointer<BluetoothSelectionDialog> watched(dialog);
    dialog->open();
    const int result = co_await qCoro(dialog, &QDialog::finished);
    // A dialog destroyed while open, for example together with context, gives nothing.
    if (!watched)
        co_return std::nullopt;
    // A rejected dialog, or an accepted one without a chosen identifier, gives an empty id and so
    // nothing.
    const QString id = result == QDialog::Accepted ? watched->chosenId() : QString();
    watched->deleteLater();
    if (id.isEmpty())
        co_return std::nullopt;
    co_return id;
}

// ---------------------------------------------------------------- USB

UsbDeviceDialog::UsbDeviceDialog(const QList<SpoolerPrinter>& printers, QWidget* parent)
    : QDialog(parent), printers_(printers) {
    setObjectName(QStringLiteral("usbDeviceDialog"));
    setWindowTitle(tr("Select USB/BLE Printer"));
    setModal(true);
    setMinimumWidth(420);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(titleLabel(tr("Select USB/BLE Printer"), this));
    if (printers_.isEmpty()) {
        auto* none = new QLabel(tr("No USB/BLE printers found."), this);
        none->setObjectName(QStringLiteral("noPrintersLabel"));
        layout->addWidget(none);
    } else {
        auto* list = new QListWidget(this);
        list->setObjectName(QStringLiteral("printerList"));
        for (const auto& printer : printers_)
            new QListWidgetItem(printer.name + tr("\nConnected: ") + printer.state, list);
        layout->addWidget(list);
        // Rows are added in the order of printers_, so a row number indexes printers_ directly;
        // value() returns a default printer if the row is out of range.
        connect(list, &QListWidget::itemClicked, this, [this, list](QListWidgetItem* item) {
            chosen_ = printers_.value(list->row(item));
            accept();
        });
    }
    auto* buttons = new QDialogButtonBox(this);
    QPushButton* cancel = buttons->addButton(tr("Cancel"), QDialogButtonBox::RejectRole);
    cancel->setObjectName(QStringLiteral("cancelButton"));
    // Only Cancel has the reject role, so it is the button that closes the dialog with nothing.
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(buttons);
}

QCoro::Task<> showUsbDeviceDialog(QWidget* context, SpoolerClient& spooler,
                                  std::function<void(const SpoolerPrinter&)> onSelected) {
    QPointer<QWidget> guard(context);
    QList<SpoolerPrinter> printers;
    std::exception_ptr failure;
    try {
        const QList<SpoolerPrinter> listed = co_await listPrinterStatesAsync(spooler);
        // Printers without a name are dropped, so the dialog's rows refer to this filtered list.
        for (const auto& printer : listed) {
            if (!printer.name.isEmpty())
                printers.push_back(printer);
        }
    } catch (...) {
        failure = std::current_exception();
    }
    // A failure is logged and the dialog still opens, showing "No USB/BLE printers found.".
    if (failure)
        diagnostic(QStringLiteral("Error scanning printers: ") + errorText(failure));
    // A context deleted while listing gets no dialog.
    if (!guard)
        co_return;
    auto* dialog = new UsbDeviceDialog(printers, context);
    QPointer<UsbDeviceDialog> watched(dialog);
    dialog->open();
    const int result = co_await qCoro(dialog, &QDialog::finished); // delivered queued: see chooseBluetoothPrinter
    if (!watched)
        co_return;
    const auto chosen = result == QDialog::Accepted ? watched->chosen() : std::nullopt;
    watched->deleteLater();
    // onSelected is called only for an accepted choice while context still exists.
    if (chosen && guard)
        onSelected(*chosen);
}
