/*
 * Builds the cash checkout dialog and keeps its labels, suggestion tiles and the cart in step. The
 * constructor lays out the widgets, connects each input to the cart and ends with recompute.
 * recompute reads the cart total, refreshes the tiles and calls updateBalance, which derives the
 * balance from the tendered text and, for a CASH payment type, writes the tendered amounts back
 * into the cart. Keypad keys, physical keys, tiles and typed text all rewrite the tendered field,
 * and each rewrite reaches updateBalance through textChanged. onPay checks the amount and starts
 * the pay coroutine, which blocks a second sale and accepts the dialog once the payment runner has
 * finished.
 */
#include "ui/checkout/CheckoutDialog.h"

#include "common/FormatAmount.h"
#include "common/Log.h"
#include "common/Money.h"
#include "selling/CartProvider.h"
#include "selling/CheckoutRules.h"
#include "ui/checkout/AmountKeypad.h"
#include "ui/checkout/CheckoutAlert.h"
#include "ui/checkout/CollapsibleSection.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// Text that does not parse, the empty string included, reads as 0.0, so a cleared field counts as
// nothing tendered rather than as an error.
double readAmount(const QString& text) {
    bool ok = false;
    const double value = text.toDouble(&ok);
    return ok ? value : 0.0;
}

// The field is owned by parent. Its 40-pixel minimum height is only a floor: the tendered field
// raises it to 56 afterwards.
QLineEdit* makeField(const QString& objectName, const QString& hint, QWidget* parent) {
    auto* field = new QLineEdit(parent);
    field->setObjectName(objectName);
    field->setPlaceholderText(hint);
    field->setMinimumHeight(40);
    return field;
}

} // namespace

CheckoutDialog::CheckoutDialog(CartProvider& cart, PaymentRunner pay, QWidget* parent)
    : QDialog(parent), cart_(cart), payment_(std::move(pay)) {
    setObjectName(QStringLiteral("CheckoutDialog"));
    setWindowTitle(tr("Checkout"));
    setModal(true);

    auto* left = new QVBoxLayout;
    left->setSpacing(12);

    auto* dueRow = new QHBoxLayout;
    auto* dueCaption = new QLabel(tr("Amount Due"), this);
    totalLabel_ = new QLabel(this);
    totalLabel_->setObjectName(QStringLiteral("totalLabel"));
    QFont dueFont = totalLabel_->font();
    dueFont.setPointSize(22);
    dueFont.setBold(true);
    totalLabel_->setFont(dueFont);
    dueRow->addWidget(dueCaption);
    dueRow->addStretch();
    dueRow->addWidget(totalLabel_);
    left->addLayout(dueRow);

    auto* tileGrid = new QGridLayout;
    tileGrid->setSpacing(8);
    // The four tiles fill a 2x2 grid at row i / 2, column i % 2, so tile 3 sits at row 1, column
    // 1. Because they never take the focus, the tendered field keeps it.
    for (int i = 0; i < 4; ++i) {
        auto* tile = new QPushButton(this);
        tile->setObjectName(QStringLiteral("suggestion%1").arg(i));
        tile->setAutoDefault(false);
        tile->setFocusPolicy(Qt::NoFocus);
        tile->setMinimumHeight(64);
        QFont f = tile->font();
        f.setPointSize(18);
        tile->setFont(f);
        connect(tile, &QPushButton::clicked, this, [this, i] {
            // getSuggestedDenominations may return fewer than four amounts. A tile without one is
            // blank, and clicking it does nothing. setText fires textChanged, so the balance
            // follows the chosen amount.
            if (i < suggestions_.size())
                tenderedField_->setText(formatMoney(suggestions_[i]));
        });
        tileGrid->addWidget(tile, i / 2, i % 2);
        tiles_.append(tile);
    }
    left->addLayout(tileGrid);

    auto* tenderRow = new QHBoxLayout;
    tenderedField_ = makeField(QStringLiteral("tenderedField"), tr("Amount Tendered"), this);
    tenderedField_->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
    QFont tenderFont = tenderedField_->font();
    tenderFont.setPointSize(20);
    tenderedField_->setFont(tenderFont);
    tenderedField_->setMinimumHeight(56);
    tenderRow->addWidget(tenderedField_, 3);
    tenderRow->addWidget(makeAmountBox(tr("Balance"), QStringLiteral("balanceLabel"), &balanceLabel_, this), 2);
    left->addLayout(tenderRow);

    notesField_ = makeField(QStringLiteral("notesField"), tr("Enter Notes for the order "), this);
    tipField_ = makeField(QStringLiteral("tipField"), tr("Enter Tip Amount "), this);
    serviceChargeField_ = makeField(QStringLiteral("serviceChargeField"), tr("Enter Services charge "), this);
    notesSection_ = new CollapsibleSection(tr("Notes"), notesField_, true, this);
    tipSection_ = new CollapsibleSection(tr("Tip"), tipField_, false, this);
    serviceChargeSection_ = new CollapsibleSection(tr("Service Charge"), serviceChargeField_, false, this);
    notesSection_->setObjectName(QStringLiteral("notesSection"));
    tipSection_->setObjectName(QStringLiteral("tipSection"));
    serviceChargeSection_->setObjectName(QStringLiteral("serviceChargeSection"));
    left->addWidget(notesSection_);
    left->addWidget(tipSection_);
    left->addWidget(serviceChargeSection_);
    left->addStretch();

    keypad_ = new AmountKeypad(this);
    keypad_->setMinimumWidth(300);

    auto* body = new QHBoxLayout;
    body->setSpacing(24);
    body->addLayout(left, 3);
    body->addWidget(keypad_, 2);

    payButton_ = new QPushButton(tr("Pay"), this);
    payButton_->setObjectName(QStringLiteral("payButton"));
    payButton_->setDefault(true);
    cancelButton_ = new QPushButton(tr("Cancel"), this);
    cancelButton_->setObjectName(QStringLiteral("cancelButton"));
    cancelButton_->setAutoDefault(false);
    for (auto* b : {payButton_, cancelButton_})
        b->setMinimumSize(140, 52);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(cancelButton_);
    buttons->addWidget(payButton_);

    auto* root = new QVBoxLayout(this);
    root->setContentsMargins(24, 24, 24, 24);
    root->setSpacing(16);
    root->addLayout(body);
    root->addLayout(buttons);

    // Every change of the tendered text, however made, recomputes the balance and the cart's tendered amounts.
    tenderedField_->setText(QStringLiteral("0.00"));
    // textChanged also fires on setText, unlike textEdited, so keypad, tile and reformatted input
    // all reach updateBalance. The "0.00" set just above comes before this connection, and
    // recompute at the end of the constructor covers it. onTenderedEdited listens only to
    // textEdited, so its own setText does not call it again.
    connect(tenderedField_, &QLineEdit::textChanged, this, [this] { updateBalance(); });
    connect(tenderedField_, &QLineEdit::textEdited, this, &CheckoutDialog::onTenderedEdited);
    connect(keypad_, &AmountKeypad::keyPressed, this, &CheckoutDialog::handleKeypadInput);
    connect(notesField_, &QLineEdit::textEdited, this, [this](const QString& text) { cart_.setOrderNotes(text); });
    connect(tipField_, &QLineEdit::textEdited, this, [this] { onChargeEdited(tipField_, false); });
    connect(serviceChargeField_, &QLineEdit::textEdited, this, [this] { onChargeEdited(serviceChargeField_, true); });
    connect(payButton_, &QPushButton::clicked, this, &CheckoutDialog::onPay);
    connect(cancelButton_, &QPushButton::clicked, this, &QDialog::reject);
    // Any cart change recomputes the total, the tiles and the balance.
    connect(&cart_, &CartProvider::changed, this, &CheckoutDialog::recompute);
    // A payment started anywhere (this dialog or another screen) blocks Pay until it has finished.
    connect(&cart_, &CartProvider::paymentInProgressChanged, this,
            [this](bool running) { payButton_->setEnabled(!running && !paying_); });
    // paymentInProgressChanged reports only later changes, so the starting state of Pay is read
    // here.
    payButton_->setEnabled(!cart_.isPaymentInProgress());

    // The fields show what the cart's total already uses (a charge left in the cart is never hidden).
    notesField_->setText(cart_.orderNotes());
    // An empty service charge text leaves the section folded. Any other text opens it, so the
    // charge in the total is visible.
    serviceChargeField_->setText(serviceChargeText(cart_.serviceCharge()));
    if (!serviceChargeField_->text().isEmpty())
        serviceChargeSection_->setExpanded(true);

    // Runs after every label exists, to fill the total, the tiles and the balance. Selecting the
    // text lets the first key typed replace the shown amount.
    recompute();
    tenderedField_->setFocus();
    tenderedField_->selectAll();
}

// The tile texts are rebuilt from the new suggestions, and tiles beyond the list are blanked. The
// balance is recomputed last because the total may have changed.
void CheckoutDialog::recompute() {
    const double due = cart_.cartTotalAmount();
    totalText_ = formatMoney(due);
    totalLabel_->setText(totalText_);
    suggestions_ = getSuggestedDenominations(due);
    for (int i = 0; i < tiles_.size(); ++i)
        tiles_[i]->setText(i < suggestions_.size() ? formatMoney(suggestions_[i]) : QString());
    updateBalance();
}

// The balance comes in cents from cashBalance and is shown through money::fromCents. Only when the
// cart's payment type is CASH are the cart's tendered amounts overwritten: cash gets the tendered
// cents and card is set to 0.
void CheckoutDialog::updateBalance() {
    const CashBalance balance = cashBalance(cart_, readAmount(tenderedField_->text()));
    balanceText_ = formatMoney(money::fromCents(balance.balanceCents()));
    balanceLabel_->setText(balanceText_);
    if (cart_.selectedPaymentType() == QStringLiteral("CASH")) {
        cart_.cashTendered = money::fromCents(balance.tenderedCents);
        cart_.cardTendered = 0;
    }
}

// The current field is reduced to its significant digits, the key is applied, and formatAmount
// rebuilds the field. With "12.34" and key "5" the digits become "12345", read as cents. Any other
// key leaves the digits unchanged, but the field is still rewritten.
void CheckoutDialog::handleKeypadInput(const QString& key) {
    // The digits behind the amount, without the zeros that only pad it ("0.01" is the digit 1).
    QString digits;
    // Zeros are skipped only while no digit has been kept: "0.05" gives "5", and "10.00" gives
    // "1000".
    for (const QChar c : tenderedField_->text())
        if (c.isDigit() && !(digits.isEmpty() && c == QLatin1Char('0')))
            digits.append(c);
    if (key == QStringLiteral("C"))
        digits.clear();
    else if (key == QStringLiteral("←"))
        digits.chop(1);
    else if (key.size() == 1 && key.front().isDigit())
        digits.append(key);
    tenderedField_->setText(formatAmount(digits));
}

// The raw edited text, point included, goes to formatAmount. Moving the cursor to the end makes
// the next typed digit enter from the right.
void CheckoutDialog::onTenderedEdited(const QString& text) {
    // Typed text enters from the right like the keypad: the digits are read as cents.
    tenderedField_->setText(formatAmount(text));
    tenderedField_->setCursorPosition(tenderedField_->text().size());
}

// Input that isAcceptedChargeInput refuses empties the field, so the cart then gets 0 through
// readAmount. Every edit, accepted or not, updates the cart's tip or service charge.
void CheckoutDialog::onChargeEdited(QLineEdit* field, bool isServiceCharge) {
    if (!isAcceptedChargeInput(field->text()))
        field->clear();
    const double value = readAmount(field->text());
    if (isServiceCharge)
        cart_.setServiceCharge(value);
    else
        cart_.setTipAmount(value);
}

// Enter comes here too, so both paths share these checks. An empty tendered text, or one that
// cashBalance says is not enough, shows the alert and starts nothing.
void CheckoutDialog::onPay() {
    if (paying_ || cart_.isPaymentInProgress())
        return; // one sale per press: a second Pay while the first is being stored does nothing
    const QString tenderedText = tenderedField_->text();
    if (tenderedText.isEmpty() || !cashBalance(cart_, readAmount(tenderedText)).enough()) {
        showCheckoutAlert(this, tr("Please Enter a Valid amount to pay"));
        return;
    }
    // The task is not awaited: pay runs until its first suspension, and onPay returns while the
    // payment runner works.
    pay();
}

// self becomes null if the dialog is deleted while the payment runs, and no member is touched
// after resuming unless it is still set. A failed payment is logged and leaves the dialog open,
// with Pay enabled again unless another payment is running. Success marks the dialog paid, and it
// is accepted only if it is still shown.
QCoro::Task<void> CheckoutDialog::pay() {
    QPointer<CheckoutDialog> self(this);
    paying_ = true;
    payButton_->setEnabled(false);
    try {
        co_await payment_();
    } catch (const std::exception& e) {
        diagnostic(QStringLiteral("ERROR: cash payment failed: ") + QString::fromUtf8(e.what()));
        if (self) {
            paying_ = false;
            payButton_->setEnabled(!cart_.isPaymentInProgress());
        }
        co_return;
    }
    if (!self)
        co_return;
    paying_ = false;
    paid_ = true;
    if (isVisible())
        accept();
}

// Keys map onto keypad input: Backspace removes a digit, Delete and C clear, and Enter tries to
// pay.
void CheckoutDialog::keyPressEvent(QKeyEvent* event) {
    switch (event->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
        onPay();
        return;
    case Qt::Key_Backspace:
        handleKeypadInput(QStringLiteral("←"));
        return;
    case Qt::Key_Delete:
    case Qt::Key_C:
        handleKeypadInput(QStringLiteral("C"));
        return;
    default:
        break;
    }
    // Qt::Key_0 to Qt::Key_9 are consecutive codes, so Qt::Key_7 minus Qt::Key_0 gives 7, and the
    // key "7" is sent.
    if (event->key() >= Qt::Key_0 && event->key() <= Qt::Key_9) {
        handleKeypadInput(QString(QChar(u'0' + (event->key() - Qt::Key_0))));
        return;
    }
    QDialog::keyPressEvent(event); // Escape cancels
}
