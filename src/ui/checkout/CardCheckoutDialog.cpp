/*
 * Card checkout dialog that keeps the cart in step with what the cashier types and then hands off
 * to the approval dialog. Edits to notes, tip and service charge write straight into the cart. The
 * cart's changed signal triggers recompute, which reformats the total for the card amount and sets
 * the tendered amounts. Pay or Enter runs openApproval as a coroutine: it opens
 * CardPaymentApprovalDialog as a child, waits for its finished signal and then closes this dialog
 * with the same outcome.
 */
#include "ui/checkout/CardCheckoutDialog.h"

#include "common/FormatAmount.h"
#include "common/Log.h"
#include "selling/CartProvider.h"
#include "selling/CheckoutRules.h"
#include "ui/checkout/CardPaymentApprovalDialog.h"
#include "ui/checkout/CheckoutAlert.h"
#include "ui/checkout/CollapsibleSection.h"

#include <QCoro/QCoroSignal>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// Empty or unparsable text counts as 0.0, so a cleared field sets the charge to zero.
double readAmount(const QString& text) {
    bool ok = false;
    const double value = text.toDouble(&ok);
    return ok ? value : 0.0;
}

QLineEdit* makeField(const QString& objectName, const QString& hint, QWidget* parent) {
    auto* field = new QLineEdit(parent);
    field->setObjectName(objectName);
    field->setPlaceholderText(hint);
    field->setMinimumHeight(40);
    return field;
}

} // namespace

CardCheckoutDialog::CardCheckoutDialog(CartProvider& cart, PaymentRunner pay, QWidget* parent)
    : QDialog(parent), cart_(cart), payment_(std::move(pay)) {
    setObjectName(QStringLiteral("CardCheckoutDialog"));
    setWindowTitle(tr("Checkout"));
    setModal(true);

    auto* boxes = new QHBoxLayout;
    boxes->setSpacing(16);
    boxes->addWidget(makeAmountBox(tr("Balance Amount"), QStringLiteral("balanceLabel"), &balanceLabel_, this));
    boxes->addWidget(makeAmountBox(tr("Card Amount"), QStringLiteral("cardAmountLabel"), &cardAmountLabel_, this));

    notesField_ = makeField(QStringLiteral("notesField"), tr("Enter Notes for the order "), this);
    tipField_ = makeField(QStringLiteral("tipField"), tr("Enter Tip Amount "), this);
    serviceChargeField_ = makeField(QStringLiteral("serviceChargeField"), tr("Enter Services charge "), this);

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
    root->setSpacing(12);
    root->addLayout(boxes);
    root->addWidget(new CollapsibleSection(tr("Notes"), notesField_, true, this));
    root->addWidget(new CollapsibleSection(tr("Tip"), tipField_, true, this));
    root->addWidget(new CollapsibleSection(tr("Service Charge"), serviceChargeField_, true, this));
    root->addStretch();
    root->addLayout(buttons);
    setMinimumWidth(560);

    // textEdited fires only on the user's edits, so the setText calls below fill the fields
    // without writing back to the cart.
    connect(notesField_, &QLineEdit::textEdited, this, [this](const QString& text) { cart_.setOrderNotes(text); });
    connect(tipField_, &QLineEdit::textEdited, this, [this] { onChargeEdited(tipField_, false); });
    connect(serviceChargeField_, &QLineEdit::textEdited, this, [this] { onChargeEdited(serviceChargeField_, true); });
    connect(payButton_, &QPushButton::clicked, this, [this] { openApproval(); });
    connect(cancelButton_, &QPushButton::clicked, this, &QDialog::reject);
    // The cart's changed signal, for example after a tip changes the total, reformats the card
    // amount.
    connect(&cart_, &CartProvider::changed, this, &CardCheckoutDialog::recompute);

    // The fields show what the cart's total already uses.
    notesField_->setText(cart_.orderNotes());
    serviceChargeField_->setText(serviceChargeText(cart_.serviceCharge()));

    recompute();
    notesField_->setFocus();
}

QString CardCheckoutDialog::formatAmount(const QString& text) {
    cl(QStringLiteral("formatAmount called"));
    return formatCardAmount(text);
}

CardPaymentApprovalDialog* CardCheckoutDialog::approvalDialog() const {
    return findChild<CardPaymentApprovalDialog*>(QString(), Qt::FindDirectChildrenOnly);
}

void CardCheckoutDialog::recompute() {
    cl(QStringLiteral("didchangeDepenecies  called"));
    // The total goes through formatMoney and then the card formatter; amountText_ always mirrors
    // it.
    totalText_ = formatAmount(formatMoney(cart_.cartTotalAmount()));
    amountText_ = totalText_;
    cardAmountLabel_->setText(totalText_);
    updateBalance();
}

void CardCheckoutDialog::updateBalance() {
    // The whole total goes on the card, so nothing is ever left to pay in cash.
    balanceLabel_->setText(QStringLiteral("0.0"));
    // The tendered amounts are set only for payment type CARD: the full total on the card and zero
    // cash. For any other type the cart is left as it is.
    if (cart_.selectedPaymentType() == QStringLiteral("CARD")) {
        cart_.cardTendered = cart_.cartTotalAmount();
        cart_.cashTendered = 0;
    }
}

void CardCheckoutDialog::onChargeEdited(QLineEdit* field, bool isServiceCharge) {
    // Input that isAcceptedChargeInput rejects is wiped, so it reaches the cart as 0.
    if (!isAcceptedChargeInput(field->text()))
        field->clear();
    const double value = readAmount(field->text());
    if (isServiceCharge)
        cart_.setServiceCharge(value);
    else
        cart_.setTipAmount(value);
}

QCoro::Task<void> CardCheckoutDialog::openApproval() {
    // approving_ stops a second Pay click or Enter from opening another approval dialog while one
    // is already open.
    if (approving_)
        co_return;
    approving_ = true;
    // The QPointer lets the coroutine notice that this dialog was destroyed while it waited for
    // finished.
    QPointer<CardCheckoutDialog> self(this);
    auto* approval = new CardPaymentApprovalDialog(cart_, payment_, this);
    approval->open();
    const int result = co_await qCoro(approval, &QDialog::finished);
    approval->deleteLater(); // not on close: that would swallow the queued finished() we wait for
    // Once the dialog is destroyed no member may be touched, so the coroutine returns before
    // resetting approving_.
    if (!self)
        co_return;
    approving_ = false;
    // Approved or cancelled, the card checkout ends with its approval.
    paid_ = result == QDialog::Accepted;
    // done is skipped when this dialog is already hidden.
    if (isVisible())
        done(paid_ ? QDialog::Accepted : QDialog::Rejected);
}

void CardCheckoutDialog::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        // Return and Enter go straight to openApproval instead of QDialog's default-button
        // handling.
        openApproval();
        return;
    }
    QDialog::keyPressEvent(event); // Escape cancels
}
