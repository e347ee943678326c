/*
 * Approval step of the card checkout: it shows the cart total read once at construction, takes the
 * last four card digits and runs the injected payment routine. onApprove checks the digits and
 * does nothing while a payment is running. approve marks the dialog as paying, puts the digits
 * into the cart, awaits the routine and accepts on success. The Approve button is enabled only
 * while neither this dialog's paying_ flag nor the cart's payment-in-progress flag is set.
 */
#include "ui/checkout/CardPaymentApprovalDialog.h"

#include "common/FormatAmount.h"
#include "common/Log.h"
#include "selling/CartProvider.h"
#include "selling/CheckoutRules.h"
#include "ui/checkout/CheckoutAlert.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QVBoxLayout>

namespace {
constexpr int kCardDigits = 4;
}

CardPaymentApprovalDialog::CardPaymentApprovalDialog(CartProvider& cart, PaymentRunner pay, QWidget* parent)
    : QDialog(parent), cart_(cart), payment_(std::move(pay)) {
    setObjectName(QStringLiteral("CardPaymentApprovalDialog"));
    setWindowTitle(tr("Card Payment"));
    setModal(true);

    auto* cardBox = new QFrame(this);
    cardBox->setFrameShape(QFrame::StyledPanel);
    auto* cardLayout = new QVBoxLayout(cardBox);
    auto* cardCaption = new QLabel(tr("Card Number"), cardBox);
    cardCaption->setAlignment(Qt::AlignCenter);
    cardNumberField_ = new QLineEdit(cardBox);
    cardNumberField_->setObjectName(QStringLiteral("cardNumberField"));
    cardNumberField_->setMaxLength(kCardDigits);
    cardNumberField_->setInputMethodHints(Qt::ImhDigitsOnly);
    // The validator and the length limit keep the field to at most four digits, but fewer digits
    // are still accepted while typing.
    cardNumberField_->setValidator(
        new QRegularExpressionValidator(QRegularExpression(QStringLiteral("\\d{0,4}")), cardNumberField_));
    cardNumberField_->setPlaceholderText(tr("Last four digits"));
    cardNumberField_->setMinimumHeight(48);
    QFont f = cardNumberField_->font();
    f.setPointSize(20);
    cardNumberField_->setFont(f);
    cardNumberCount_ = new QLabel(cardBox);
    cardNumberCount_->setObjectName(QStringLiteral("cardNumberCount"));
    cardNumberCount_->setAlignment(Qt::AlignRight);
    cardLayout->addWidget(cardCaption);
    cardLayout->addWidget(cardNumberField_);
    cardLayout->addWidget(cardNumberCount_);

    auto* boxes = new QHBoxLayout;
    boxes->setSpacing(16);
    boxes->addWidget(makeAmountBox(tr("Amount"), QStringLiteral("approvalAmountLabel"), &amountLabel_, this));
    boxes->addWidget(cardBox);

    approveButton_ = new QPushButton(tr("Approve"), this);
    approveButton_->setObjectName(QStringLiteral("approveButton"));
    approveButton_->setDefault(true);
    cancelButton_ = new QPushButton(tr("Cancel"), this);
    cancelButton_->setObjectName(QStringLiteral("approvalCancelButton"));
    cancelButton_->setAutoDefault(false);
    for (auto* b : {approveButton_, cancelButton_})
        b->setMinimumSize(140, 52);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(cancelButton_);
    buttons->addWidget(approveButton_);

    auto* root = new QVBoxLayout(this);
    root->setContentsMargins(24, 24, 24, 24);
    root->setSpacing(16);
    root->addLayout(boxes);
    root->addLayout(buttons);
    setMinimumWidth(520);

    // Read once: the amount to approve is the total at the moment the cashier asked to pay.
    amountText_ = formatAmount(formatMoney(cart_.cartTotalAmount()));
    amountLabel_->setText(amountText_);

    const auto showCount = [this] {
        // Shows the typed digits against the limit, for example "3/4" after three digits.
        cardNumberCount_->setText(QStringLiteral("%1/%2").arg(cardNumberField_->text().size()).arg(kCardDigits));
    };
    showCount();
    connect(cardNumberField_, &QLineEdit::textChanged, this, showCount);
    // Approve comes back on only when the cart's payment ends and this dialog is not paying
    // itself.
    connect(&cart_, &CartProvider::paymentInProgressChanged, this,
            [this](bool running) { approveButton_->setEnabled(!running && !paying_); });
    approveButton_->setEnabled(!cart_.isPaymentInProgress());
    connect(approveButton_, &QPushButton::clicked, this, &CardPaymentApprovalDialog::onApprove);
    connect(cancelButton_, &QPushButton::clicked, this, &QDialog::reject);
    cardNumberField_->setFocus();
}

QString CardPaymentApprovalDialog::formatAmount(const QString& text) {
    return formatCardAmount(text);
}

void CardPaymentApprovalDialog::onApprove() {
    if (paying_ || cart_.isPaymentInProgress())
        return; // the sale is already being stored; a second press must not store it twice
    const QString number = cardNumberField_->text();
    static const QRegularExpression fourDigits(QStringLiteral("^\\d{4}$"));
    // Only exactly four digits pass; "123", for example, shows the alert and leaves the dialog
    // open.
    if (!fourDigits.match(number).hasMatch()) {
        showCheckoutAlert(this, tr("Please Enter last four digits for card number"));
        return;
    }
    approve();
}

QCoro::Task<void> CardPaymentApprovalDialog::approve() {
    QPointer<CardPaymentApprovalDialog> self(this);
    // paying_ is set before the first await, so a click or key press during the payment returns
    // early from onApprove.
    paying_ = true;
    approveButton_->setEnabled(false);
    // The digits go into the cart before the payment routine is awaited.
    cart_.setCardBumber(cardNumberField_->text());
    try {
        co_await payment_();
    } catch (const std::exception& e) {
        diagnostic(QStringLiteral("ERROR: card payment failed: ") + QString::fromUtf8(e.what()));
        if (self) {
            paying_ = false;
            approveButton_->setEnabled(!cart_.isPaymentInProgress());
        }
        co_return;
    }
    // The dialog may have been destroyed during the await; then nothing more is done.
    if (!self)
        co_return;
    paying_ = false;
    paid_ = true;
    // accept emits finished with Accepted, which the card checkout waits for before closing itself
    // as paid.
    if (isVisible())
        accept();
}

void CardPaymentApprovalDialog::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        onApprove();
        return;
    }
    QDialog::keyPressEvent(event); // Escape cancels
}
