/*
 * Builds the two printer settings screens on one shared frame. PrinterSettingsBase fills in any
 * client the caller left null with one it owns, lays out an app bar, a scrolling area holding the
 * PrinterConnectionPanel, and a bottom row with Save and Test Print. It wires Save, disconnect and
 * the panel's type choice to coroutines run through startGuarded. PrinterSettingsScreen adds the
 * print options, the location and the logo, and keeps a ReceiptPrinterSettings copy that
 * shownSettings merges with the controls for both saving and preview. OrderPrinterSettingsScreen
 * only loads and saves the printer, its name and the width through the same store.
 */
#include "ui/printing/PrinterSettingsScreen.h"

#include "app/GuardedTask.h"
#include "printing/BluetoothClient.h"
#include "printing/LogoStore.h"
#include "printing/SpoolerClient.h"
#include "printing/escpos/PaperProfile.h"
#include "printing/preview/ReceiptRenderer.h"
#include "ui/common/Feedback.h"
#include "ui/common/Navigator.h"
#include "ui/common/Routes.h"
#include "ui/common/ScreenAppBar.h"
#include "ui/printing/ImagePicker.h"
#include "ui/printing/PrinterConnectionPanel.h"
#include "ui/printing/PrinterDeviceDialogs.h"
#include "ui/printing/ReceiptPreviewDialog.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateTime>
#include <QGridLayout>
#include <QImageReader>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// Returns a label owned by parent and marked with the "role" property "sectionHeading", so style
// rules keyed on that property can pick it out.
QLabel* heading(const QString& text, QWidget* parent) {
    auto* label = new QLabel(text, parent);
    label->setProperty("role", QStringLiteral("sectionHeading"));
    return label;
}

// A small picture icon for "Select Logo", drawn in code like the program's other icons.
QIcon imageIcon() {
    QPixmap pixmap(32, 32);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(Qt::white, 2));
    // On a 32×32 transparent canvas this draws a rounded frame inset 3 px at the sides and 5 px
    // from the top, then a filled dot near its upper left and a filled outline of two peaks
    // resting on y=24.
    p.drawRoundedRect(QRectF(3, 5, 26, 22), 3, 3);
    p.setBrush(Qt::white);
    p.drawEllipse(QPointF(11, 12), 2.5, 2.5);
    p.drawPolygon(QPolygonF({QPointF(6, 24), QPointF(14, 15), QPointF(19, 20), QPointF(22, 17), QPointF(27, 24)}));
    return QIcon(pixmap);
}

} // namespace

// ================================================================ common frame

PrinterSettingsBase::PrinterSettingsBase(const QString& title, const QString& headingText,
                                         const PrinterSettingsServices& services, QWidget* parent)
    : QWidget(parent), services_(services), store_(services.prefs, services.database, services.provider) {
    // Each client the caller left null is replaced by one this screen creates and owns through a
    // unique_ptr, and services_ is pointed at it. Later code therefore dereferences
    // services_.bluetooth, spooler and imagePicker without checks. The owned objects live exactly
    // as long as this screen.
    if (!services_.bluetooth) {
        ownBluetooth_ = BluetoothClient::create();
        services_.bluetooth = ownBluetooth_.get();
    }
    if (!services_.imagePicker) {
        ownPicker_ = std::make_unique<FileDialogImagePicker>();
        services_.imagePicker = ownPicker_.get();
    }
    if (!services_.spooler) {
        ownSpooler_ = SpoolerClient::create();
        services_.spooler = ownSpooler_.get();
    }
    // An empty documentsFolder falls back to LogoStore::documentsFolder(), so selectLogo always
    // gets a folder to store into.
    if (services_.documentsFolder.isEmpty())
        services_.documentsFolder = LogoStore::documentsFolder();

    // Zero margins and spacing let the app bar, the scroll area and the button row meet edge to
    // edge.
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);

    auto* bar = new QWidget(this);
    bar->setObjectName(QStringLiteral("appBar"));
    bar->setAttribute(Qt::WA_StyledBackground);
    bar->setProperty("role", QStringLiteral("settingsBar"));
    bar->setFixedHeight(64);
    auto* barLayout = new QHBoxLayout(bar);
    barLayout->setContentsMargins(8, 0, 16, 0);
    auto* back = new QToolButton(bar);
    back->setObjectName(QStringLiteral("backButton"));
    back->setText(QStringLiteral("\u2190"));
    back->setToolTip(tr("Back"));
    // The back arrow and Escape, in keyPressEvent, both leave through ScreenAppBar::goBack(this).
    connect(back, &QToolButton::clicked, this, [this] { ScreenAppBar::goBack(this); });
    barLayout->addWidget(back);
    auto* titleLabel = new QLabel(title, bar);
    titleLabel->setObjectName(QStringLiteral("appBarTitle"));
    barLayout->addWidget(titleLabel);
    barLayout->addStretch();
    // appBarActions_ comes after the stretch, so buttons a subclass adds through appBarActions()
    // sit at the right end of the bar.
    appBarActions_ = new QHBoxLayout;
    barLayout->addLayout(appBarActions_);
    outer->addWidget(bar);

    auto* scroll = new QScrollArea(this);
    // A resizable widget makes content_ follow the viewport width. Stretch 1 gives the scroll area
    // all the height between the fixed 64 px bar and the button row.
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    content_ = new QWidget(scroll);
    auto* layout = new QVBoxLayout(content_);
    layout->setContentsMargins(24, 16, 24, 24);
    layout->setSpacing(8);
    panel_ = new PrinterConnectionPanel(headingText, content_);
    layout->addWidget(panel_);
    scroll->setWidget(content_);
    outer->addWidget(scroll, 1);

    // buttonRow_ ends in a stretch, and addButton inserts just before it, so extra buttons line up
    // after Save and Test Print.
    buttonRow_ = new QHBoxLayout;
    buttonRow_->setContentsMargins(24, 8, 24, 16);
    auto* save = new QPushButton(tr("Save Configuration"), this);
    save->setObjectName(QStringLiteral("saveButton"));
    save->setMinimumHeight(48);
    buttonRow_->addWidget(save);
    testPrint_ = new QPushButton(tr("Test Print"), this);
    testPrint_->setObjectName(QStringLiteral("testPrintButton"));
    testPrint_->setMinimumHeight(48);
    // Test Print starts disabled. finishSave is the only code here that enables it, so it becomes
    // usable after the first save in this screen's lifetime.
    testPrint_->setEnabled(false);
    testPrint_->setToolTip(tr("Save the configuration first, then print a test receipt on this printer"));
    buttonRow_->addWidget(testPrint_);
    buttonRow_->addStretch();
    outer->addLayout(buttonRow_);

    // Save and the panel's disconnect request both run the subclass's saveConfiguration. A
    // disconnect therefore stores whatever type, address and width the panel shows at that moment.
    connect(save, &QPushButton::clicked, this,
            [this] { startGuarded(saveConfiguration(), QStringLiteral("printer settings save")); });
    connect(testPrint_, &QPushButton::clicked, this, &PrinterSettingsBase::openTestPrint);
    connect(panel_, &PrinterConnectionPanel::typeChosen, this,
            [this](PrinterType type) { startGuarded(onTypeChosen(type), QStringLiteral("printer device choice")); });
    connect(panel_, &PrinterConnectionPanel::disconnectRequested, this,
            [this] { startGuarded(saveConfiguration(), QStringLiteral("printer disconnect")); });
}

PrinterSettingsBase::~PrinterSettingsBase() = default;

void PrinterSettingsBase::keyPressEvent(QKeyEvent* event) {
    // A dialog's keys never arrive here; the fields let Escape through.
    if (event->key() == Qt::Key_Escape && ScreenAppBar::goBack(this))
        return;
    // Reached for every other key, and for Escape when goBack reports it did not leave. QWidget's
    // default then ignores the event so the parent widget can still see it.
    QWidget::keyPressEvent(event);
}

// Returns a copy of services_ with the filled-in pointers. Defaulted clients are owned by this
// screen, so a screen built from the copy must not outlive this one.
PrinterSettingsServices PrinterSettingsBase::resolvedServices() const {
    return services_;
}

QPushButton* PrinterSettingsBase::addButton(const QString& objectName, const QString& label) {
    auto* button = new QPushButton(label, this);
    button->setObjectName(objectName);
    button->setMinimumHeight(48);
    // The insert index is count() - 1, just before the trailing stretch. With Save, Test Print and
    // the stretch, count is 3, so a new button goes in at 2, after Test Print.
    buttonRow_->insertWidget(buttonRow_->count() - 1, button);
    return button;
}

// Each subclass calls this after its store call, which turns on Test Print and then emits saved.
void PrinterSettingsBase::finishSave() {
    testPrint_->setEnabled(true);
    emit saved();
}

QCoro::Task<> PrinterSettingsBase::onTypeChosen(PrinterType type) {
    // The device dialogs are awaited, and the screen can be destroyed meanwhile. Every step after
    // an await first checks this guard.
    QPointer<PrinterSettingsBase> self(this);
    if (type == PrinterType::Bluetooth) {
        const auto id = co_await chooseBluetoothPrinter(this, *services_.bluetooth, services_.bluetoothScanTime);
        if (!self)
            co_return;
        // A missing or empty id leaves the panel's address as it was.
        if (id && !id->isEmpty())
            panel_->setAddress(*id);
    } else if (type == PrinterType::USB) {
        // Named, not a temporary of the co_await expression: g++ 12 may destroy such temporaries twice.
        std::function<void(const SpoolerPrinter&)> onSelected = [self](const SpoolerPrinter& printer) {
            // The dialog may call this at any time while it is open. The lambda therefore holds
            // the guard by value and touches the panel only while the screen exists.
            if (self)
                self->panel_->setAddress(printer.name);
        };
        co_await showUsbDeviceDialog(this, *services_.spooler, std::move(onSelected));
        if (!self)
            co_return;
    }
    // Emitted once the Bluetooth or USB dialog has closed, and at once for any other type. It is
    // never emitted when the screen is gone.
    emit deviceChoiceFinished();
}

void PrinterSettingsBase::openTestPrint() {
    Navigator* nav = Navigator::of(this);
    const QString route = QString::fromLatin1(Routes::printReceipt);
    // Does nothing when the screen has no Navigator or the print receipt route is not registered.
    if (nav && nav->hasRoute(route))
        nav->pushNamed(route);
}

// ================================================================ receipt printer

namespace {
// The print options' labels, which are their keys, for the translation file.
[[maybe_unused]] const char* const optionLabels[] = {
    QT_TRANSLATE_NOOP("PrinterSettingsScreen", "Print Receipt"),
    QT_TRANSLATE_NOOP("PrinterSettingsScreen", "Print Order on Checkout"),
    QT_TRANSLATE_NOOP("PrinterSettingsScreen", "Print Save Order"),
    QT_TRANSLATE_NOOP("PrinterSettingsScreen", "Print Tax Number"),
    QT_TRANSLATE_NOOP("PrinterSettingsScreen", "Print Company Name"),
    QT_TRANSLATE_NOOP("PrinterSettingsScreen", "Print Tax Paid Line"),
    QT_TRANSLATE_NOOP("PrinterSettingsScreen", "Print Social Sites Links"),
    QT_TRANSLATE_NOOP("PrinterSettingsScreen", "Print Barcode"),
};
} // namespace

const std::vector<std::pair<QString, bool>>& PrinterSettingsScreen::printOptions() {
    // The store's list fixes the order. The checkboxes are created in that order, and
    // settings_.options is read and rebuilt by the same index.
    return PrinterSettingsStore::printOptions();
}

PrinterSettingsScreen::PrinterSettingsScreen(const PrinterSettingsServices& services, QWidget* parent)
    : PrinterSettingsBase(tr("Printer Settings"), tr("Receipt Printer"), services, parent) {
    setObjectName(QStringLiteral("PrinterSettingsScreen"));
    auto* orderButton = new QPushButton(tr("Configure Order Printer"), this);
    orderButton->setObjectName(QStringLiteral("configureOrderPrinterButton"));
    orderButton->setProperty("role", QStringLiteral("appBarButton"));
    appBarActions().addWidget(orderButton);
    connect(orderButton, &QPushButton::clicked, this, &PrinterSettingsScreen::openOrderPrinterSettings);
    // The Order Displays button exists only when services_.orderDisplays is set. The order printer
    // button is always added.
    if (services_.orderDisplays) {
        auto* displaysButton = new QPushButton(tr("Order Displays"), this);
        displaysButton->setObjectName(QStringLiteral("orderDisplaysButton"));
        displaysButton->setProperty("role", QStringLiteral("appBarButton"));
        appBarActions().addWidget(displaysButton);
        connect(displaysButton, &QPushButton::clicked, this, [this] {
            if (Navigator* nav = Navigator::of(this))
                nav->pushNamed(QString::fromLatin1(Routes::orderDisplays));
        });
    }

    // The cast holds because the base constructor gave content_ a QVBoxLayout.
    auto* layout = static_cast<QVBoxLayout*>(content()->layout());
    auto* grid = new QGridLayout;
    grid->setHorizontalSpacing(24);
    int i = 0;
    for (const auto& [key, defaultValue] : printOptions()) {
        Q_UNUSED(defaultValue);
        // An option is labelled by its key (each marked for translation in optionLabels).
        auto* box = new QCheckBox(tr(key.toUtf8().constData()), content());
        box->setObjectName(QStringLiteral("option:") + key);
        // Four boxes per row: option i goes to row i / 4, column i % 4. For example, the sixth
        // option (i = 5) lands in row 1, column 1.
        grid->addWidget(box, i / 4, i % 4);
        optionBoxes_.push_back(box);
        ++i;
    }
    layout->addSpacing(8);
    layout->addLayout(grid);

    layout->addWidget(heading(tr("Print Location on Receipt"), content()));
    auto* locationRow = new QHBoxLayout;
    locationCheck_ = new QCheckBox(content());
    locationCheck_->setObjectName(QStringLiteral("printLocationCheck"));
    locationCheck_->setToolTip(tr("Print Location on Receipt"));
    locationRow->addWidget(locationCheck_);
    locationBox_ = new QComboBox(content());
    locationBox_->setObjectName(QStringLiteral("locationBox"));
    // The placeholder shows while the current index is -1, which is the state when no location is
    // chosen.
    locationBox_->setPlaceholderText(tr("Select Location"));
    locationBox_->setMinimumWidth(320);
    locationRow->addWidget(locationBox_);
    locationRow->addStretch();
    layout->addLayout(locationRow);

    auto* logoButton = new QPushButton(imageIcon(), tr("Select Logo"), content());
    logoButton->setObjectName(QStringLiteral("selectLogoButton"));
    logoButton->setIconSize(QSize(24, 24));
    logoButton->setMaximumWidth(240);
    layout->addSpacing(8);
    layout->addWidget(logoButton);
    logoPreview_ = new QLabel(content());
    logoPreview_->setObjectName(QStringLiteral("logoPreview"));
    // The preview label stays hidden until selectLogo stores a logo. loadState does not show an
    // earlier one.
    logoPreview_->hide();
    layout->addWidget(logoPreview_);
    layout->addStretch();

    auto* preview = addButton(QStringLiteral("previewButton"), tr("Preview"));
    preview->setToolTip(tr("See a sample receipt as this printer would print it"));

    connect(locationCheck_, &QCheckBox::toggled, this, [this](bool on) {
        // Unchecking clears the location name, both address lines and the combo selection, so a
        // save then stores no location. Checking only enables the combo; the fields stay empty
        // until a location is picked.
        settings_.printLocation = on;
        locationBox_->setEnabled(on);
        if (!on) {
            settings_.locationName.reset();
            settings_.locationAddress1.reset();
            settings_.locationAddress2.reset();
            locationBox_->setCurrentIndex(-1);
        }
    });
    // activated fires only on a user's choice, not on setCurrentIndex from loadState.
    // chooseLocation therefore runs only for picks.
    connect(locationBox_, &QComboBox::activated, this,
            [this](int index) { chooseLocation(locationBox_->itemText(index)); });
    connect(logoButton, &QPushButton::clicked, this,
            [this] { startGuarded(selectLogo(), QStringLiteral("logo selection")); });
    connect(preview, &QPushButton::clicked, this, &PrinterSettingsScreen::showPreview);

    // Opening the screen brings the company details up to date for its preview.
    store_.copyCompanyDetails();
    // Runs after every control and connection exists. When the stored flag is true, setChecked
    // also runs the toggled handler, which enables the combo and leaves the loaded fields alone.
    loadState();
}

void PrinterSettingsScreen::loadState() {
    // settings_ is replaced wholesale, including the printer name and location address lines that
    // no control shows.
    settings_ = store_.loadReceipt();
    panel().load(settings_.printer.type, settings_.printer.address, settings_.width);
    // Bounded by both sizes. Boxes beyond a shorter stored list keep their unchecked default, and
    // extra stored entries are ignored.
    for (size_t i = 0; i < optionBoxes_.size() && i < settings_.options.size(); ++i)
        optionBoxes_[i]->setChecked(settings_.options[i]);

    locations_ = store_.locations();
    locationBox_->clear();
    for (const ReceiptLocation& location : locations_)
        locationBox_->addItem(location.name);
    locationCheck_->setChecked(settings_.printLocation);
    locationBox_->setEnabled(settings_.printLocation);
    // A stored name that is no longer among the locations gives -1. The combo then shows the
    // placeholder while settings_ keeps the stored name and address lines.
    locationBox_->setCurrentIndex(settings_.locationName ? locationBox_->findText(*settings_.locationName) : -1);
}

void PrinterSettingsScreen::chooseLocation(const QString& name) {
    // The first location whose name matches wins. A name not in locations_ leaves settings_
    // unchanged.
    for (const ReceiptLocation& location : locations_) {
        if (location.name != name)
            continue;
        settings_.locationName = name;
        settings_.locationAddress1 = location.address1;
        settings_.locationAddress2 = location.address2;
        return;
    }
}

ReceiptPrinterSettings PrinterSettingsScreen::shownSettings() const {
    // Starts from settings_ so the printer name, the location fields and anything else without a
    // control carry over. The panel supplies the type, address and width. options is rebuilt with
    // exactly one entry per checkbox, in order.
    ReceiptPrinterSettings shown = settings_;
    shown.printer = PrinterConfig(panel().type(), panel().address(), settings_.printer.name);
    shown.width = panel().width();
    shown.options.clear();
    for (const QCheckBox* box : optionBoxes_)
        shown.options.push_back(box->isChecked());
    return shown;
}

QCoro::Task<> PrinterSettingsScreen::saveConfiguration() {
    // Synchronous apart from the task wrapper. It stores the merged settings, confirms with a
    // snackbar, then calls finishSave.
    store_.saveReceipt(shownSettings());
    showCustomSnackBar(this, tr("Settings Saved"));
    finishSave();
    co_return;
}

QCoro::Task<> PrinterSettingsScreen::selectLogo() {
    QPointer<PrinterSettingsScreen> self(this);
    std::optional<QString> file;
    QString failure;
    try {
        // A picker exception is kept as text rather than propagated, so the failure path below can
        // report it.
        file = co_await services_.imagePicker->pickImage(this);
    } catch (const std::exception& e) {
        failure = QString::fromUtf8(e.what());
    }
    if (!self)
        co_return;
    // Taken when the picker threw or returned no file. It reports the problem and emits
    // logoSelectionFinished without touching the store.
    if (!failure.isEmpty() || !file) {
        showCustomSnackBar(this, failure.isEmpty() ? tr("No file selected") : tr("Error  ") + failure);
        showCustomSnackBar(this, tr("No image selected"));
        emit logoSelectionFinished();
        co_return;
    }
    try {
        // The logo is read back from the path storeLogo returns, so the preview shows the stored
        // copy. Any exception from storing or reading is shown as its own message.
        const QString path = store_.storeLogo(*file, services_.documentsFolder);
        QImageReader reader(path);
        const QImage logo = reader.read();
        // Logos taller than 120 px are scaled to that height with the aspect ratio kept. For
        // example, 400×300 becomes 160×120, while 200×80 is shown as is.
        logoPreview_->setPixmap(QPixmap::fromImage(logo.height() > 120 ? logo.scaledToHeight(120) : logo));
        logoPreview_->show();
        showCustomSnackBar(this, tr("Image saved successfully"));
    } catch (const std::exception& e) {
        showCustomSnackBar(this, QString::fromUtf8(e.what()));
    }
    // Emitted whether storing succeeded or threw, but only while the screen still exists.
    emit logoSelectionFinished();
}

QByteArray PrinterSettingsScreen::previewBytes() const {
    // Uses the current time and the controls' current values, so unsaved changes appear in the
    // sample.
    return store_.sampleReceipt(shownSettings(), QDateTime::currentDateTime());
}

void PrinterSettingsScreen::showPreview() {
    const QString width = panel().width();
    // When the width setting yields no profile, the 58 mm profile is used.
    const auto paper = escpos::PaperProfile::fromWidthSetting(width).value_or(escpos::PaperProfile::mm58());
    const QImage picture = receiptpreview::render(previewBytes(), paper);
    auto* dialog = new ReceiptPreviewDialog(picture, tr("Sample receipt on %1 paper").arg(width), this);
    // open() shows the dialog window-modal without blocking. WA_DeleteOnClose frees it when it
    // closes.
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->open();
}

void PrinterSettingsScreen::openOrderPrinterSettings() {
    // The new screen gets resolvedServices(), so it reuses the clients this screen holds instead
    // of creating its own.
    if (Navigator* nav = Navigator::of(this))
        nav->push(new OrderPrinterSettingsScreen(resolvedServices()));
}

// ================================================================ order printer

OrderPrinterSettingsScreen::OrderPrinterSettingsScreen(const PrinterSettingsServices& services, QWidget* parent)
    : PrinterSettingsBase(tr("Order Printer Settings"), tr("Order Printer"), services, parent) {
    setObjectName(QStringLiteral("OrderPrinterSettingsScreen"));
    const OrderPrinterSettings settings = store_.loadOrder();
    // The panel does not show the printer's name, so it is kept here and written back unchanged by
    // saveConfiguration.
    printerName_ = settings.printer.name;
    panel().load(settings.printer.type, settings.printer.address, settings.width);
    // The trailing stretch keeps the panel at the top of the scroll area.
    static_cast<QVBoxLayout*>(content()->layout())->addStretch();
}

QCoro::Task<> OrderPrinterSettingsScreen::saveConfiguration() {
    // Builds the order settings from the panel's type, address and width plus the kept name, then
    // confirms and calls finishSave like the receipt screen.
    store_.saveOrder({PrinterConfig(panel().type(), panel().address(), printerName_), panel().width()});
    showCustomSnackBar(this, tr("Order Printer Settings Saved"));
    finishSave();
    co_return;
}
