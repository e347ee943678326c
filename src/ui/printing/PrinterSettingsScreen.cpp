#include "ui/printing/PrinterSettingsScreen.h"

#include "app/GuardedTask.h"
#include "common/Log.h"
#include "printing/BluetoothClient.h"
#include "printing/LogoStore.h"
#include "printing/PrinterProvider.h"
#include "printing/ReceiptBuilder.h"
#include "printing/SpoolerClient.h"
#include "printing/preview/ReceiptRenderer.h"
#include "printing/preview/SampleReceipt.h"
#include "store/LocationRepository.h"
#include "store/Preferences.h"
#include "store/SettingsRepository.h"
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
#include <QFileInfo>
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

QLabel* heading(const QString& text, QWidget* parent) {
    auto* label = new QLabel(text, parent);
    label->setStyleSheet(QStringLiteral("font-size: 20px; font-weight: bold; margin-top: 8px;"));
    return label;
}

// A small picture icon for "Select Logo", drawn in code like the program's other icons.
QIcon imageIcon() {
    QPixmap pixmap(32, 32);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(Qt::white, 2));
    p.drawRoundedRect(QRectF(3, 5, 26, 22), 3, 3);
    p.setBrush(Qt::white);
    p.drawEllipse(QPointF(11, 12), 2.5, 2.5);
    p.drawPolygon(QPolygonF({QPointF(6, 24), QPointF(14, 15), QPointF(19, 20), QPointF(22, 17), QPointF(27, 24)}));
    return QIcon(pixmap);
}

QString text(const Preferences& prefs, const char* key) {
    return prefs.getString(QString::fromLatin1(key)).value_or(QString());
}

std::optional<QString> optionalText(const QVariant& value) {
    if (value.isNull() || !value.isValid())
        return std::nullopt;
    return value.toString();
}

} // namespace

// ================================================================ common frame

PrinterSettingsBase::PrinterSettingsBase(const QString& title, const QString& headingText,
                                         const PrinterSettingsServices& services, QWidget* parent)
    : QWidget(parent), services_(services) {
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
    if (services_.documentsFolder.isEmpty())
        services_.documentsFolder = LogoStore::documentsFolder();

    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);

    auto* bar = new QWidget(this);
    bar->setObjectName(QStringLiteral("appBar"));
    bar->setAttribute(Qt::WA_StyledBackground);
    bar->setStyleSheet(QStringLiteral("#appBar { background: #1565c0; } #appBar QLabel { color: white; }"
                                      "#appBar QToolButton, #appBar QPushButton { color: white; }"));
    bar->setFixedHeight(64);
    auto* barLayout = new QHBoxLayout(bar);
    barLayout->setContentsMargins(8, 0, 16, 0);
    auto* back = new QToolButton(bar);
    back->setObjectName(QStringLiteral("backButton"));
    back->setText(QStringLiteral("\u2190"));
    back->setToolTip(QStringLiteral("Back"));
    back->setStyleSheet(QStringLiteral("font-size: 24px;"));
    connect(back, &QToolButton::clicked, this, [this] { ScreenAppBar::goBack(this); });
    barLayout->addWidget(back);
    auto* titleLabel = new QLabel(title, bar);
    titleLabel->setObjectName(QStringLiteral("appBarTitle"));
    titleLabel->setStyleSheet(QStringLiteral("font-size: 24px; font-weight: bold;"));
    barLayout->addWidget(titleLabel);
    barLayout->addStretch();
    appBarActions_ = new QHBoxLayout;
    barLayout->addLayout(appBarActions_);
    outer->addWidget(bar);

    auto* scroll = new QScrollArea(this);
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

    buttonRow_ = new QHBoxLayout;
    buttonRow_->setContentsMargins(24, 8, 24, 16);
    auto* save = new QPushButton(QStringLiteral("Save Configuration"), this);
    save->setObjectName(QStringLiteral("saveButton"));
    save->setMinimumHeight(48);
    buttonRow_->addWidget(save);
    testPrint_ = new QPushButton(QStringLiteral("Test Print"), this);
    testPrint_->setObjectName(QStringLiteral("testPrintButton"));
    testPrint_->setMinimumHeight(48);
    testPrint_->setEnabled(false);
    testPrint_->setToolTip(QStringLiteral("Save the configuration first, then print a test receipt on this printer"));
    buttonRow_->addWidget(testPrint_);
    buttonRow_->addStretch();
    outer->addLayout(buttonRow_);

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
    QWidget::keyPressEvent(event);
}

PrinterSettingsServices PrinterSettingsBase::resolvedServices() const {
    return services_;
}

QPushButton* PrinterSettingsBase::addButton(const QString& objectName, const QString& label) {
    auto* button = new QPushButton(label, this);
    button->setObjectName(objectName);
    button->setMinimumHeight(48);
    buttonRow_->insertWidget(buttonRow_->count() - 1, button);
    return button;
}

void PrinterSettingsBase::finishSave() {
    testPrint_->setEnabled(true);
    emit saved();
}

QCoro::Task<> PrinterSettingsBase::onTypeChosen(PrinterType type) {
    QPointer<PrinterSettingsBase> self(this);
    if (type == PrinterType::Bluetooth) {
        const auto id = co_await chooseBluetoothPrinter(this, *services_.bluetooth, services_.bluetoothScanTime);
        if (!self)
            co_return;
        if (id && !id->isEmpty())
            panel_->setAddress(*id);
    } else if (type == PrinterType::USB) {
        // Named, not a temporary of the co_await expression: g++ 12 may destroy such temporaries twice.
        std::function<void(const SpoolerPrinter&)> onSelected = [self](const SpoolerPrinter& printer) {
            if (self)
                self->panel_->setAddress(printer.name);
        };
        co_await showUsbDeviceDialog(this, *services_.spooler, std::move(onSelected));
        if (!self)
            co_return;
    }
    emit deviceChoiceFinished();
}

void PrinterSettingsBase::openTestPrint() {
    Navigator* nav = Navigator::of(this);
    const QString route = QString::fromLatin1(Routes::printReceipt);
    if (nav && nav->hasRoute(route))
        nav->pushNamed(route);
}

// ================================================================ receipt printer

const std::vector<std::pair<QString, bool>>& PrinterSettingsScreen::printOptions() {
    static const std::vector<std::pair<QString, bool>> options = {
        {QString::fromLatin1(PrefKeys::PrintReceipt), true},
        {QString::fromLatin1(PrefKeys::PrintOrderOnCheckout), true},
        {QString::fromLatin1(PrefKeys::PrintSaveOrder), false},
        {QString::fromLatin1(PrefKeys::PrintTaxNumber), true},
        {QString::fromLatin1(PrefKeys::PrintCompanyName), true},
        {QString::fromLatin1(PrefKeys::PrintTaxPaidLine), true},
        {QString::fromLatin1(PrefKeys::PrintSocialSitesLinks), true},
        {QString::fromLatin1(PrefKeys::PrintBarcode), true},
    };
    return options;
}

PrinterSettingsScreen::PrinterSettingsScreen(const PrinterSettingsServices& services, QWidget* parent)
    : PrinterSettingsBase(QStringLiteral("Printer Settings"), QStringLiteral("Receipt Printer"), services, parent) {
    setObjectName(QStringLiteral("PrinterSettingsScreen"));
    auto* orderButton = new QPushButton(QStringLiteral("Configure Order Printer"), this);
    orderButton->setObjectName(QStringLiteral("configureOrderPrinterButton"));
    orderButton->setStyleSheet(QStringLiteral("QPushButton { background: #0d47a1; padding: 8px 14px; }"));
    appBarActions().addWidget(orderButton);
    connect(orderButton, &QPushButton::clicked, this, &PrinterSettingsScreen::openOrderPrinterSettings);
    if (services_.orderDisplays) {
        auto* displaysButton = new QPushButton(QStringLiteral("Order Displays"), this);
        displaysButton->setObjectName(QStringLiteral("orderDisplaysButton"));
        displaysButton->setStyleSheet(orderButton->styleSheet());
        appBarActions().addWidget(displaysButton);
        connect(displaysButton, &QPushButton::clicked, this, [this] {
            if (Navigator* nav = Navigator::of(this))
                nav->pushNamed(QString::fromLatin1(Routes::orderDisplays));
        });
    }

    auto* layout = static_cast<QVBoxLayout*>(content()->layout());
    auto* grid = new QGridLayout;
    grid->setHorizontalSpacing(24);
    int i = 0;
    for (const auto& [key, defaultValue] : printOptions()) {
        Q_UNUSED(defaultValue);
        auto* box = new QCheckBox(key, content());
        box->setObjectName(QStringLiteral("option:") + key);
        grid->addWidget(box, i / 4, i % 4);
        optionBoxes_.push_back(box);
        ++i;
    }
    layout->addSpacing(8);
    layout->addLayout(grid);

    layout->addWidget(heading(QStringLiteral("Print Location on Receipt"), content()));
    auto* locationRow = new QHBoxLayout;
    locationCheck_ = new QCheckBox(content());
    locationCheck_->setObjectName(QStringLiteral("printLocationCheck"));
    locationCheck_->setToolTip(QStringLiteral("Print Location on Receipt"));
    locationRow->addWidget(locationCheck_);
    locationBox_ = new QComboBox(content());
    locationBox_->setObjectName(QStringLiteral("locationBox"));
    locationBox_->setPlaceholderText(QStringLiteral("Select Location"));
    locationBox_->setMinimumWidth(320);
    locationRow->addWidget(locationBox_);
    locationRow->addStretch();
    layout->addLayout(locationRow);

    auto* logoButton = new QPushButton(imageIcon(), QStringLiteral("Select Logo"), content());
    logoButton->setObjectName(QStringLiteral("selectLogoButton"));
    logoButton->setIconSize(QSize(24, 24));
    logoButton->setMaximumWidth(240);
    layout->addSpacing(8);
    layout->addWidget(logoButton);
    logoPreview_ = new QLabel(content());
    logoPreview_->setObjectName(QStringLiteral("logoPreview"));
    logoPreview_->hide();
    layout->addWidget(logoPreview_);
    layout->addStretch();

    auto* preview = addButton(QStringLiteral("previewButton"), QStringLiteral("Preview"));
    preview->setToolTip(QStringLiteral("See a sample receipt as this printer would print it"));

    connect(locationCheck_, &QCheckBox::toggled, this, [this](bool on) {
        printLocation_ = on;
        locationBox_->setEnabled(on);
        if (!on) {
            locationName_.reset();
            locationAddress1_.reset();
            locationAddress2_.reset();
            locationBox_->setCurrentIndex(-1);
        }
    });
    connect(locationBox_, &QComboBox::activated, this,
            [this](int index) { chooseLocation(locationBox_->itemText(index)); });
    connect(logoButton, &QPushButton::clicked, this,
            [this] { startGuarded(selectLogo(), QStringLiteral("logo selection")); });
    connect(preview, &QPushButton::clicked, this, &PrinterSettingsScreen::showPreview);

    copyCompanyDetails();
    loadState();
}

void PrinterSettingsScreen::copyCompanyDetails() {
    Preferences& prefs = services_.prefs;
    try {
        for (const QVariantMap& row :
             SettingsRepository(services_.database).getSettingsByNames(SettingNames::companyDetailNames())) {
            const QVariant value = row.value(QStringLiteral("value"));
            prefs.setString(row.value(QStringLiteral("name")).toString(),
                            value.isNull() ? QString() : value.toString());
        }
        prefs.sync();
    } catch (const std::exception& e) {
        diagnostic(QStringLiteral("Printer settings: company details not copied: ") + QString::fromUtf8(e.what()));
    }
}

void PrinterSettingsScreen::loadState() {
    const Preferences& prefs = services_.prefs;
    const PrinterConfig config = loadPrinterConfig(prefs, PrinterKeys::receipt());
    printerName_ = config.name;
    panel().load(config.type, config.address,
                 prefs.getString(QString::fromLatin1(PrefKeys::selectedWidth)).value_or(QStringLiteral("58 mm")));

    for (size_t i = 0; i < optionBoxes_.size(); ++i) {
        const auto& [key, defaultValue] = printOptions()[i];
        optionBoxes_[i]->setChecked(prefs.getBool(key).value_or(defaultValue));
    }

    try {
        locations_ = LocationRepository(services_.database).getAllLocations();
    } catch (const std::exception& e) {
        diagnostic(QStringLiteral("Printer settings: locations not loaded: ") + QString::fromUtf8(e.what()));
    }
    locationBox_->clear();
    for (const QVariantMap& row : locations_)
        locationBox_->addItem(row.value(QStringLiteral("locatName")).toString());

    const auto stored = prefs.getString(QString::fromLatin1(PrefKeys::PrintLocation));
    const bool on = !stored || *stored != QLatin1String("NA");
    if (on) {
        locationName_ = stored;
        locationAddress1_ = prefs.getString(QString::fromLatin1(PrefKeys::PrintLocationAddress1));
        locationAddress2_ = prefs.getString(QString::fromLatin1(PrefKeys::PrintLocationAddress2));
    }
    locationCheck_->setChecked(on);
    printLocation_ = on;
    locationBox_->setEnabled(on);
    locationBox_->setCurrentIndex(locationName_ ? locationBox_->findText(*locationName_) : -1);
}

void PrinterSettingsScreen::chooseLocation(const QString& name) {
    for (const QVariantMap& row : locations_) {
        if (row.value(QStringLiteral("locatName")).toString() != name)
            continue;
        locationName_ = name;
        locationAddress1_ = optionalText(row.value(QStringLiteral("companyaddress1")));
        locationAddress2_ = optionalText(row.value(QStringLiteral("companyaddress2")));
        return;
    }
}

QCoro::Task<> PrinterSettingsScreen::saveConfiguration() {
    Preferences& prefs = services_.prefs;
    const PrinterConfig config(panel().type(), panel().address(), printerName_);
    services_.provider.setPrinterConfig(config);
    prefs.setString(PrefKeys::printerName, config.name);
    prefs.setString(PrefKeys::printerAddress, config.address);
    prefs.setInt(PrefKeys::printerType, printerTypePosition(config.type));
    prefs.setString(PrefKeys::selectedWidth, panel().width());
    const QString na = QStringLiteral("NA");
    if (printLocation_) {
        prefs.setString(PrefKeys::PrintLocation, locationName_.value_or(na));
        prefs.setString(PrefKeys::PrintLocationAddress1, locationAddress1_.value_or(na));
        prefs.setString(PrefKeys::PrintLocationAddress2, locationAddress2_.value_or(na));
    } else {
        prefs.setString(PrefKeys::PrintLocation, na);
        prefs.setString(PrefKeys::PrintLocationAddress1, na);
        prefs.setString(PrefKeys::PrintLocationAddress2, na);
    }
    for (size_t i = 0; i < optionBoxes_.size(); ++i)
        prefs.setBool(printOptions()[i].first, optionBoxes_[i]->isChecked());
    prefs.sync();
    showCustomSnackBar(this, QStringLiteral("Settings Saved"));
    finishSave();
    co_return;
}

QCoro::Task<> PrinterSettingsScreen::selectLogo() {
    QPointer<PrinterSettingsScreen> self(this);
    std::optional<QString> file;
    QString failure;
    try {
        file = co_await services_.imagePicker->pickImage(this);
    } catch (const std::exception& e) {
        failure = QString::fromUtf8(e.what());
    }
    if (!self)
        co_return;
    if (!failure.isEmpty() || !file) {
        showCustomSnackBar(this, failure.isEmpty() ? QStringLiteral("No file selected")
                                                   : QStringLiteral("Error  ") + failure);
        showCustomSnackBar(this, QStringLiteral("No image selected"));
        emit logoSelectionFinished();
        co_return;
    }
    try {
        const QString path = LogoStore::storeLogo(*file, services_.documentsFolder);
        services_.prefs.setString(PrefKeys::printerLogoPath, path);
        services_.prefs.sync();
        QImageReader reader(path);
        const QImage logo = reader.read();
        logoPreview_->setPixmap(QPixmap::fromImage(logo.height() > 120 ? logo.scaledToHeight(120) : logo));
        logoPreview_->show();
        showCustomSnackBar(this, QStringLiteral("Image saved successfully"));
    } catch (const std::exception& e) {
        showCustomSnackBar(this, QString::fromUtf8(e.what()));
    }
    emit logoSelectionFinished();
}

QByteArray PrinterSettingsScreen::previewBytes() const {
    const Preferences& prefs = services_.prefs;
    ReceiptOptions options;
    options.printLocation = printLocation_ && locationName_ ? *locationName_ : QStringLiteral("NA");
    auto option = [this](const char* key) {
        for (size_t i = 0; i < optionBoxes_.size(); ++i)
            if (printOptions()[i].first == QLatin1String(key))
                return optionBoxes_[i]->isChecked();
        return true;
    };
    options.printTaxNumber = option(PrefKeys::PrintTaxNumber);
    options.printCompanyName = option(PrefKeys::PrintCompanyName);
    options.printTaxPaidLine = option(PrefKeys::PrintTaxPaidLine);
    options.printSocialSitesLinks = option(PrefKeys::PrintSocialSitesLinks);
    const ReceiptCompany company{text(prefs, PrefKeys::Company_name), text(prefs, PrefKeys::phone),
                                 text(prefs, PrefKeys::Taxno), text(prefs, PrefKeys::Companyno)};
    QImage logo;
    const QString logoPath = text(prefs, PrefKeys::printerLogoPath);
    if (!logoPath.isEmpty() && QFileInfo::exists(logoPath)) {
        QImageReader reader(logoPath);
        reader.setDecideFormatFromContent(true);
        logo = reader.read();
    }
    const auto paper = escpos::PaperProfile::fromWidthSetting(const_cast<PrinterSettingsScreen*>(this)->panel().width())
                           .value_or(escpos::PaperProfile::mm58());
    return ReceiptBuilder::buildReceipt(
        receiptpreview::sampleReceiptData(paper, company, options, logo, QDateTime::currentDateTime()));
}

void PrinterSettingsScreen::showPreview() {
    const QString width = panel().width();
    const auto paper = escpos::PaperProfile::fromWidthSetting(width).value_or(escpos::PaperProfile::mm58());
    const QImage picture = receiptpreview::render(previewBytes(), paper);
    auto* dialog = new ReceiptPreviewDialog(picture, QStringLiteral("Sample receipt on %1 paper").arg(width), this);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->open();
}

void PrinterSettingsScreen::openOrderPrinterSettings() {
    if (Navigator* nav = Navigator::of(this))
        nav->push(new OrderPrinterSettingsScreen(resolvedServices()));
}

// ================================================================ order printer

OrderPrinterSettingsScreen::OrderPrinterSettingsScreen(const PrinterSettingsServices& services, QWidget* parent)
    : PrinterSettingsBase(QStringLiteral("Order Printer Settings"), QStringLiteral("Order Printer"), services, parent) {
    setObjectName(QStringLiteral("OrderPrinterSettingsScreen"));
    const PrinterConfig config = loadPrinterConfig(services_.prefs, PrinterKeys::order());
    printerName_ = config.name;
    panel().load(
        config.type, config.address,
        services_.prefs.getString(QString::fromLatin1(PrefKeys::OrderselectedWidth)).value_or(QStringLiteral("58 mm")));
    static_cast<QVBoxLayout*>(content()->layout())->addStretch();
}

QCoro::Task<> OrderPrinterSettingsScreen::saveConfiguration() {
    Preferences& prefs = services_.prefs;
    const PrinterConfig config(panel().type(), panel().address(), printerName_);
    services_.provider.setOrderPrinterConfig(config);
    prefs.setString(PrefKeys::OrderprinterName, config.name);
    prefs.setString(PrefKeys::OrderprinterAddress, config.address);
    prefs.setInt(PrefKeys::OrderprinterType, printerTypePosition(config.type));
    prefs.setString(PrefKeys::OrderselectedWidth, panel().width());
    prefs.sync();
    showCustomSnackBar(this, QStringLiteral("Order Printer Settings Saved"));
    finishSave();
    co_return;
}
