/*
 * Edits one cart line's price and quantity in a modal dialog, and writes the result back with
 * updateToCart when Pay is pressed. The dialog holds a copy of the line, and each typed or keypad
 * change runs updateBalance, which reads the edited fields into that copy and reprices tax and
 * total through previewPrice. Price and discount start read-only and open only after the authorize
 * callback approves. The keypad writes to whichever field target_ names, and a locked field cannot
 * become that target. Notes bypass the line and go to the cart on each change.
 */
#include "ui/sales/ManualPriceChangeDialog.h"

#include "app/GuardedTask.h"
#include "common/FormatAmount.h"
#include "common/Money.h"
#include "selling/CartProvider.h"
#include "selling/PriceFigures.h"
#include "selling/PricedSale.h"
#include "ui/checkout/AmountKeypad.h"
#include "ui/checkout/CheckoutAlert.h"
#include "ui/common/Feedback.h"

#include <QAction>
#include <QEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

namespace {

// Text that does not parse as a number counts as 0.0, so "abc" reads as 0 rather than failing.
double readNumber(const QString& text) {
    bool ok = false;
    const double value = text.toDouble(&ok);
    return ok ? value : 0.0;
}

QWidget* labelled(const QString& caption, QWidget* field) {
    auto* box = new QWidget;
    auto* layout = new QVBoxLayout(box);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(2);
    layout->addWidget(new QLabel(caption));
    layout->addWidget(field);
    return box;
}

QAction* addEditAction(QLineEdit* field, const QString& objectName, const QString& toolTip) {
    // The action sits at the field's trailing edge, and its glyph is drawn centred into a
    // transparent 22 by 22 pixmap that becomes the icon.
    auto* action = field->addAction(QIcon(), QLineEdit::TrailingPosition);
    action->setObjectName(objectName);
    action->setText(QStringLiteral("\u270E"));
    action->setToolTip(toolTip);
    // A text glyph as icon keeps the program free of icon files.
    QPixmap pixmap(22, 22);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setPen(QColor(0x90, 0xca, 0xf9));
    QFont font = painter.font();
    font.setPixelSize(18);
    painter.setFont(font);
    painter.drawText(pixmap.rect(), Qt::AlignCenter, QStringLiteral("\u270E"));
    painter.end();
    action->setIcon(QIcon(pixmap));
    return action;
}

} // namespace

ManualPriceChangeDialog::ManualPriceChangeDialog(int position, const ProductModel& line, CartProvider& cart,
                                                 Authorize authorize, QWidget* parent)
    : QDialog(parent), position_(position), line_(line), cart_(cart), authorize_(std::move(authorize)),
      openedPrice_(line.p_price), openedPriceChanged_(line.priceChanged) {
    setObjectName(QStringLiteral("manualPriceChangeDialog"));
    setWindowTitle(tr("Manual Price Change"));
    setModal(true);

    auto* layout = new QVBoxLayout(this);
    auto* title = new QLabel(tr("Manual Price Change"));
    title->setObjectName(QStringLiteral("title"));
    QFont titleFont = title->font();
    titleFont.setPointSizeF(titleFont.pointSizeF() * 1.5);
    titleFont.setBold(true);
    title->setFont(titleFont);
    layout->addWidget(title);
    auto* lineName = new QLabel(line_.p_name);
    lineName->setTextFormat(Qt::PlainText);
    lineName->setObjectName(QStringLiteral("lineName"));
    layout->addWidget(lineName);

    // Every figure is priced by the selling layer: the line as the cart charges it, the tax and total as typed.
    const PricePreview opened = previewPrice(line_.p_price, line_.p_Quantity, line_.p_Taxamount);
    price_ = makeAmountField("priceField", formatAmount(formatMoney(line_.p_price)));
    // The discount field starts from tierFieldCents, a figure in cents turned into money for
    // display.
    discount_ = makeAmountField("discountField", formatAmount(formatMoney(money::fromCents(tierFieldCents(line_)))));
    tax_ = makeAmountField("taxField", formatAmount(formatMoney(money::fromCents(opened.unitTaxCents))));
    total_ = makeAmountField("totalPriceField", formatAmount(formatMoney(money::fromCents(opened.totalCents))));
    quantity_ = makeAmountField("qtyField", formatAmount(formatMoney(line_.p_Quantity)));
    // Price and discount stay read-only until a PIN unlocks them. The total is always computed, so
    // it takes no focus.
    price_->setReadOnly(true);
    discount_->setReadOnly(true);
    total_->setReadOnly(true);
    total_->setFocusPolicy(Qt::NoFocus);

    QAction* editPrice = addEditAction(price_, QStringLiteral("priceEditButton"), tr("Unlock the price (PIN)"));
    connect(editPrice, &QAction::triggered, this,
            [this] { startGuarded(unlockPrice(), QStringLiteral("unlockPrice")); });
    QAction* editDiscount =
        addEditAction(discount_, QStringLiteral("discountEditButton"), tr("Unlock the discount (PIN)"));
    connect(editDiscount, &QAction::triggered, this,
            [this] { startGuarded(unlockDiscount(), QStringLiteral("unlockDiscount")); });

    auto* body = new QHBoxLayout;
    auto* fields = new QGridLayout;
    fields->addWidget(labelled(tr("Price"), price_), 0, 0);
    fields->addWidget(labelled(tr("Discount"), discount_), 0, 1);
    fields->addWidget(labelled(tr("Tax"), tax_), 0, 2);
    fields->addWidget(labelled(tr("Qty"), quantity_), 1, 0);
    fields->addWidget(labelled(tr("Total Price"), total_), 1, 1, 1, 2);

    auto* notesBox = new QGroupBox(tr("Notes"));
    notesBox->setObjectName(QStringLiteral("notesSection"));
    auto* notesLayout = new QVBoxLayout(notesBox);
    notes_ = new QPlainTextEdit;
    notes_->setObjectName(QStringLiteral("notesField"));
    notes_->setPlaceholderText(tr("Enter Notes for the order "));
    notes_->setTabChangesFocus(true);
    notes_->setFixedHeight(notes_->fontMetrics().lineSpacing() * 3 + 16);
    notes_->setPlainText(cart_.orderNotes()); // the sale's notes so far: the field shows what the sale carries
    // Each change in the notes writes the whole text to the cart at once, so the cart's notes
    // change even if the dialog is then cancelled.
    connect(notes_, &QPlainTextEdit::textChanged, this, [this] { cart_.setOrderNotes(notes_->toPlainText()); });
    notesLayout->addWidget(notes_);
    fields->addWidget(notesBox, 2, 0, 1, 3);

    auto* fieldsPanel = new QWidget;
    fieldsPanel->setLayout(fields);
    body->addWidget(fieldsPanel, 3);
    auto* keypad = new AmountKeypad;
    connect(keypad, &AmountKeypad::keyPressed, this, &ManualPriceChangeDialog::handleKeypadInput);
    body->addWidget(keypad, 2);
    layout->addLayout(body);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    auto* cancel = new QPushButton(tr("Cancel"));
    cancel->setObjectName(QStringLiteral("cancelButton"));
    cancel->setToolTip(tr("Cancel (Esc)"));
    cancel->setAutoDefault(false);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    auto* payButton = new QPushButton(tr("Pay"));
    payButton->setObjectName(QStringLiteral("payButton"));
    payButton->setToolTip(tr("Pay (Enter)"));
    // Pay is the default button, so Enter pays. Cancel has auto-default off, so a focused Cancel
    // does not take Enter over.
    payButton->setDefault(true);
    connect(payButton, &QPushButton::clicked, this, &ManualPriceChangeDialog::pay);
    buttons->addWidget(cancel);
    buttons->addWidget(payButton);
    layout->addLayout(buttons);

    // This first run shows the line's tax and total before any edit. Focusing the quantity then
    // makes it the keypad's target through the event filter.
    updateBalance();
    quantity_->setFocus();
}

QLineEdit* ManualPriceChangeDialog::makeAmountField(const char* objectName, const QString& text) {
    auto* field = new QLineEdit(text);
    field->setObjectName(QLatin1String(objectName));
    field->setAlignment(Qt::AlignRight);
    // The dialog watches each amount field's events to follow which field the keypad should write
    // to.
    field->installEventFilter(this);
    // textEdited fires only for user edits, not for setText, so the reformatting in onEdited does
    // not trigger itself again.
    connect(field, &QLineEdit::textEdited, this, [this, field] { onEdited(field); });
    return field;
}

bool ManualPriceChangeDialog::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::FocusIn && watched == quantity_) {
        // Typing replaces the quantity rather than adding digits to it.
        QTimer::singleShot(0, quantity_, [field = quantity_] { field->selectAll(); });
    }
    // A mouse press counts as well, so clicking a field that already has focus still moves the
    // keypad target to it.
    if (event->type() == QEvent::FocusIn || event->type() == QEvent::MouseButtonPress) {
        if (watched == price_)
            onFocusChanged(Target::Price);
        else if (watched == discount_)
            onFocusChanged(Target::Discount);
        else if (watched == quantity_)
            onFocusChanged(Target::Quantity);
    }
    // The base result is returned, so the events still reach the field.
    return QDialog::eventFilter(watched, event);
}

void ManualPriceChangeDialog::markEdited(QLineEdit* field) {
    // Only price and quantity are flagged; updateBalance reads a field into the line copy only
    // once its flag is set.
    if (field == price_)
        priceEdited_ = true;
    else if (field == quantity_)
        quantityEdited_ = true;
}

void ManualPriceChangeDialog::onEdited(QLineEdit* field) {
    markEdited(field);
    // Typed text is reformatted at once, so the field always shows the amount format.
    field->setText(formatAmount(field->text()));
    field->setCursorPosition(int(field->text().size()));
    if (field == price_ || field == discount_ || field == quantity_)
        updateBalance();
}

QLineEdit* ManualPriceChangeDialog::fieldOf(Target target) const {
    switch (target) {
    case Target::Price:
        return price_;
    case Target::Discount:
        return discount_;
    case Target::Quantity:
        return quantity_;
    case Target::None:
        break;
    }
    // Target::None gives null, which makes the keypad ignore its keys.
    return nullptr;
}

void ManualPriceChangeDialog::updateBalance() {
    // The fields show two decimals; a value the cashier did not touch keeps its full precision (a 0.755 kg
    // line stays 0.755 kg, a price below a cent stays as it was).
    if (priceEdited_) {
        line_.p_price = readNumber(price_->text());
        // A price of the line's own from now on (the PIN approved it), unless it is typed back as it was.
        line_.priceChanged = openedPriceChanged_ || line_.p_price != openedPrice_;
    }
    if (quantityEdited_)
        line_.p_Quantity = readNumber(quantity_->text());
    // Tax and total are recomputed from the line copy in cents. The tax field gets unitTaxCents.
    const PricePreview preview = previewPrice(line_.p_price, line_.p_Quantity, line_.p_Taxamount);
    total_->setText(formatMoney(money::fromCents(preview.totalCents)));
    tax_->setText(formatMoney(money::fromCents(preview.unitTaxCents)));
}

void ManualPriceChangeDialog::onFocusChanged(Target target) {
    // A locked field cannot become the target, so the keypad keeps writing to the previous one.
    if ((target == Target::Price && priceLocked_) || (target == Target::Discount && discountLocked_))
        return;
    target_ = target;
}

void ManualPriceChangeDialog::handleKeypadInput(const QString& key) {
    QLineEdit* field = fieldOf(target_);
    if (!field)
        return;
    QString buffer;
    // Only the digits of the current text are kept, dropping separators and the decimal point, so
    // formatAmount rebuilds the display from a plain digit string.
    for (const QChar c : field->text())
        if (c.isDigit())
            buffer.append(c);
    // C empties the value and the next compared key removes the last digit. A digit replaces the
    // whole value when the field's text is selected and is appended otherwise; any other key
    // changes nothing.
    if (key == QStringLiteral("C")) {
        buffer.clear();
    } else if (key == QStringLiteral("\u2190")) {
        buffer.chop(1);
    } else if (key.size() == 1 && key.at(0).isDigit()) {
        if (field->hasSelectedText())
            buffer = key;
        else
            buffer.append(key);
    } else {
        return;
    }
    // Keypad input marks the field as edited, just like typing does, so updateBalance reads it.
    markEdited(field);
    field->setText(formatAmount(buffer));
    field->setCursorPosition(int(field->text().size()));
    updateBalance();
}

QCoro::Task<void> ManualPriceChangeDialog::unlockPrice() {
    QPointer<ManualPriceChangeDialog> self(this);
    const bool granted = co_await authorize_(this);
    // The dialog may close while authorize_ is awaited, so the QPointer is checked before any
    // member is touched.
    if (!self)
        co_return;
    if (!granted) {
        // A refusal is reported in the message bar and the price stays locked.
        showCustomSnackBar(this, tr("Authentication Failed"));
        co_return;
    }
    priceLocked_ = false;
    price_->setReadOnly(false);
    price_->setFocus();
    target_ = Target::Price;
}

QCoro::Task<void> ManualPriceChangeDialog::unlockDiscount() {
    QPointer<ManualPriceChangeDialog> self(this);
    const bool granted = co_await authorize_(this);
    // For the discount, a refusal returns quietly with the field still locked.
    if (!self || !granted)
        co_return;
    discountLocked_ = false;
    discount_->setReadOnly(false);
    discount_->setFocus();
    target_ = Target::Discount;
}

void ManualPriceChangeDialog::pay() {
    // An empty price or a negative one gets an alert, and the dialog stays open.
    if (price_->text().isEmpty() || readNumber(price_->text()) < 0) {
        showCheckoutAlert(this, tr("Please Enter a Valid amount to pay"));
        return;
    }
    // The edited copy is written back at the position given when the dialog opened, then the
    // dialog is accepted.
    cart_.updateToCart(position_, line_);
    accept();
}
