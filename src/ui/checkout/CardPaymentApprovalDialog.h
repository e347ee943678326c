#pragma once

#include "ui/checkout/PaymentRunner.h"

#include <QDialog>

class CartProvider;
class QLabel;
class QLineEdit;
class QPushButton;

// The cashier confirms the card amount and records the last four digits of the card; Approve stores the sale.
class CardPaymentApprovalDialog : public QDialog {
    Q_OBJECT
public:
    CardPaymentApprovalDialog(CartProvider& cart, PaymentRunner pay, QWidget* parent = nullptr);

    // The card dialogs' own amount formatter (see formatCardAmount).
    static QString formatAmount(const QString& text);

    QString amountText() const { return amountText_; }
    bool isPaying() const { return paying_; }
    bool paid() const { return paid_; }

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    void onApprove();
    QCoro::Task<void> approve();

    CartProvider& cart_;
    PaymentRunner payment_;
    QString amountText_ = QStringLiteral("0.0");
    bool paying_ = false;
    bool paid_ = false;

    QLabel* amountLabel_;
    QLineEdit* cardNumberField_;
    QLabel* cardNumberCount_;
    QPushButton* approveButton_;
    QPushButton* cancelButton_;
};
