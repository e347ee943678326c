#pragma once

#include "models/CustomerModel.h"

#include <QWidget>
#include <optional>
#include <qcoro/qcorotask.h>

class AmountButton;
class AppContext;
class CartList;
class CartProvider;
class QComboBox;
class QLabel;
class QPushButton;
class ReceiptPrinter;

// The right half of the sales screen: CHECKOUT with the amount due, the change of the last cash sale, the payment
// type, the "Save Order" button, the customer and the cart lines. It runs the checkout of the payment type chosen,
// the customer picker and the manual price change of a tapped line.
class CartPanel : public QWidget {
    Q_OBJECT
public:
    // saveOrderButton is placed beside the payment type; printer may be null (nothing is printed).
    CartPanel(AppContext& ctx, CartProvider& cart, ReceiptPrinter* printer, QPushButton* saveOrderButton,
              QWidget* parent = nullptr);

    CartList* cartList() const { return cartList_; }
    QString customerLabel() const { return customerLabel_; }
    // The payment type of the last checkout started.
    const QString& currentPaymentType() const { return currentPaymentType_; }

    // Makes customer the sale's customer; the customer button shows label.
    void setCustomer(std::optional<CustomerModel> customer, const QString& label);
    // The sale's customer at start: the cash customer, else the first customer (the button keeps its prompt).
    void selectDefaultCustomer();
    // The next payment type (F6), after Pay Later the first again.
    void nextPaymentType();

    QCoro::Task<void> checkout();
    QCoro::Task<void> chooseCustomer();
    QCoro::Task<void> openPriceChange(int position);

    // The panel's keys on screen: F6 payment type, F7 customer, F10 the cart lines, F12 CHECKOUT.
    void installKeys(QWidget* screen, Qt::ShortcutContext context);

private:
    void onCartChanged();
    void onCustomerChanged();

    AppContext& ctx_;
    CartProvider& cart_;
    ReceiptPrinter* printer_;
    bool checkoutRunning_ = false;
    bool settingCustomer_ = false;
    QString currentPaymentType_ = QStringLiteral("CASH");
    QString customerLabel_ = tr("Select Customer");

    AmountButton* checkoutButton_ = nullptr;
    QLabel* changeDue_ = nullptr;
    QComboBox* paymentType_ = nullptr;
    QPushButton* customerButton_ = nullptr;
    CartList* cartList_ = nullptr;
};
