#pragma once

#include "ui/checkout/PaymentRunner.h"

#include <QDialog>
#include <QList>

class CartProvider;
class QLabel;
class QLineEdit;
class QPushButton;
class AmountKeypad;
class CollapsibleSection;

// The cash checkout: amount due, four suggested amounts, a keypad and the tendered amount with its balance, plus
// notes, tip and service charge. Pay hands the sale to payment processing and closes when it is stored.
class CheckoutDialog : public QDialog {
    Q_OBJECT
public:
    CheckoutDialog(CartProvider& cart, PaymentRunner pay, QWidget* parent = nullptr);

    // Applies one keypad key: a digit appends, "C" clears, "←" removes the last digit.
    void handleKeypadInput(const QString& key);

    QString totalText() const { return totalText_; }
    QString balanceText() const { return balanceText_; }
    QList<double> suggestions() const { return suggestions_; }
    bool isPaying() const { return paying_; }
    // True once a sale has been stored through this dialog.
    bool paid() const { return paid_; }

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    void recompute();
    void updateBalance();
    void onTenderedEdited(const QString& text);
    void onChargeEdited(QLineEdit* field, bool isServiceCharge);
    void onPay();
    QCoro::Task<void> pay();
    void showAlert(const QString& message);

    CartProvider& cart_;
    PaymentRunner payment_;
    QString totalText_ = QStringLiteral("0.0");
    QString balanceText_ = QStringLiteral("0.0");
    QList<double> suggestions_;
    bool paying_ = false;
    bool paid_ = false;

    QLabel* totalLabel_;
    QList<QPushButton*> tiles_;
    QLineEdit* tenderedField_;
    QLabel* balanceLabel_;
    QLineEdit* notesField_;
    QLineEdit* tipField_;
    QLineEdit* serviceChargeField_;
    CollapsibleSection* notesSection_;
    CollapsibleSection* tipSection_;
    CollapsibleSection* serviceChargeSection_;
    AmountKeypad* keypad_;
    QPushButton* payButton_;
    QPushButton* cancelButton_;
};
