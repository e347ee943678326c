#pragma once

#include "ui/checkout/PaymentRunner.h"

#include <QDialog>

class CartProvider;
class QLabel;
class QLineEdit;
class QPushButton;
class CardPaymentApprovalDialog;

// The card checkout: the card amount (the whole cart total), notes, tip and service charge. Pay opens the approval
// dialog on top; when that closes, this one closes too.
class CardCheckoutDialog : public QDialog {
    Q_OBJECT
public:
    CardCheckoutDialog(CartProvider& cart, PaymentRunner pay, QWidget* parent = nullptr);

    // The card dialogs' own amount formatter (see formatCardAmount).
    static QString formatAmount(const QString& text);

    QString totalText() const { return totalText_; }
    // The approval dialog while it is open.
    CardPaymentApprovalDialog* approvalDialog() const;
    // True once the approval stored the sale.
    bool paid() const { return paid_; }

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    void recompute();
    void updateBalance();
    void onChargeEdited(QLineEdit* field, bool isServiceCharge);
    QCoro::Task<void> openApproval();

    CartProvider& cart_;
    PaymentRunner payment_;
    QString totalText_ = QStringLiteral("0.0");
    QString amountText_; // the hidden amount field: follows the total
    bool approving_ = false;
    bool paid_ = false;

    QLabel* balanceLabel_;
    QLabel* cardAmountLabel_;
    QLineEdit* notesField_;
    QLineEdit* tipField_;
    QLineEdit* serviceChargeField_;
    QPushButton* payButton_;
    QPushButton* cancelButton_;
};
