/*
 * Builds the printer panel and keeps type_ and address_ as its state, apart from the widgets: the
 * type list and address field write into them only on user actions, while load and setAddress
 * write both the state and the widgets without emitting typeChosen. The paper width is not stored;
 * width() reads the checked radio button each time, whose id is its position in widths().
 */
#include "ui/printing/PrinterConnectionPanel.h"

#include <QButtonGroup>
#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

namespace {

QLabel* heading(const QString& text, QWidget* parent) {
    auto* label = new QLabel(text, parent);
    label->setProperty("role", QStringLiteral("sectionHeading"));
    return label;
}

} // namespace

const QStringList& PrinterConnectionPanel::widths() {
    // The preferences keep these texts; the buttons show them translated.
    static const QStringList list = {QStringLiteral(QT_TR_NOOP("58 mm")), QStringLiteral(QT_TR_NOOP("80 mm")),
                                     QStringLiteral(QT_TR_NOOP("100 mm"))};
    // The static list is built once and returned by reference, so callers share the same
    // untranslated texts.
    return list;
}

PrinterConnectionPanel::PrinterConnectionPanel(const QString& title, QWidget* parent) : QWidget(parent) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    auto* head = heading(title, this);
    head->setObjectName(QStringLiteral("printerHeading"));
    layout->addWidget(head);

    typeBox_ = new QComboBox(this);
    typeBox_->setObjectName(QStringLiteral("printerTypeBox"));
    for (PrinterType t : {PrinterType::Network, PrinterType::Bluetooth, PrinterType::USB})
        typeBox_->addItem(printerTypeLabel(t), printerTypePosition(t));
    typeBox_->setMaximumWidth(320);
    layout->addWidget(typeBox_);

    auto* addressLabel = new QLabel(tr("Printer Address"), this);
    layout->addWidget(addressLabel);
    auto* addressRow = new QHBoxLayout;
    addressField_ = new QLineEdit(this);
    addressField_->setObjectName(QStringLiteral("printerAddressField"));
    addressField_->setPlaceholderText(tr("Printer Address"));
    addressField_->setMaximumWidth(480);
    addressLabel->setBuddy(addressField_);
    addressRow->addWidget(addressField_);
    disconnect_ = new QPushButton(tr("Disconnect"), this);
    disconnect_->setObjectName(QStringLiteral("disconnectButton"));
    addressRow->addWidget(disconnect_);
    addressRow->addStretch();
    layout->addLayout(addressRow);

    layout->addWidget(heading(tr("Paper Width"), this));
    auto* widthRow = new QHBoxLayout;
    widthGroup_ = new QButtonGroup(this);
    for (int i = 0; i < widths().size(); ++i) {
        // The stored untranslated text is translated here with this class's context, matching the
        // QT_TR_NOOP marks in widths().
        auto* radio = new QRadioButton(tr(widths().at(i).toUtf8().constData()), this);
        // The object name drops " mm", so "58 mm" gives "width58".
        radio->setObjectName(QStringLiteral("width%1").arg(QString(widths().at(i)).remove(QStringLiteral(" mm"))));
        // The button id equals the index in widths(), which width() and load rely on to map ids
        // and texts.
        widthGroup_->addButton(radio, i);
        widthRow->addWidget(radio);
    }
    widthRow->addStretch();
    layout->addLayout(widthRow);

    // activated fires only on a user choice, not on setCurrentIndex, so load never emits
    // typeChosen.
    connect(typeBox_, &QComboBox::activated, this, [this](int index) {
        // Item data that is no known position falls back to Network.
        type_ = printerTypeAt(typeBox_->itemData(index).toInt()).value_or(PrinterType::Network);
        emit typeChosen(type_);
    });
    // textEdited, unlike textChanged, does not fire on setText, so load and setAddress do not pass
    // through here.
    connect(addressField_, &QLineEdit::textEdited, this, [this](const QString& text) {
        address_ = text;
        updateDisconnect();
    });
    // The panel clears its own address and field, then leaves the rest to whoever handles
    // disconnectRequested.
    connect(disconnect_, &QPushButton::clicked, this, [this] {
        address_.clear();
        addressField_->clear();
        updateDisconnect();
        emit disconnectRequested();
    });
    // Starts as Network, no address and "58 mm", which also hides Disconnect.
    load(PrinterType::Network, QString(), widths().first());
}

QString PrinterConnectionPanel::width() const {
    const int id = widthGroup_->checkedId();
    // With no button checked, width() answers "58 mm".
    return id >= 0 ? widths().at(id) : widths().first();
}

void PrinterConnectionPanel::load(PrinterType type, const QString& address, const QString& width) {
    type_ = type;
    typeBox_->setCurrentIndex(printerTypePosition(type));
    address_ = address;
    addressField_->setText(address);
    // The match is exact: "80 mm" gives 1, while "80mm" gives -1 and leaves all buttons unchecked.
    const int id = int(widths().indexOf(width));
    if (id >= 0) {
        widthGroup_->button(id)->setChecked(true);
    } else {
        // A width this screen does not offer: none is chosen, and saving stores "58 mm".
        widthGroup_->setExclusive(false);
        for (auto* b : widthGroup_->buttons())
            b->setChecked(false);
        widthGroup_->setExclusive(true);
    }
    updateDisconnect();
}

void PrinterConnectionPanel::setAddress(const QString& address) {
    address_ = address;
    addressField_->setText(address);
    updateDisconnect();
}

void PrinterConnectionPanel::updateDisconnect() {
    // An address of only spaces still counts as set and shows the button.
    disconnect_->setVisible(!address_.isEmpty());
}
