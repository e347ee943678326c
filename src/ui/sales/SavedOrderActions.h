#pragma once

#include "models/CustomerModel.h"

#include <QObject>
#include <functional>
#include <qcoro/qcorotask.h>

class AppContext;
class CartProvider;
class QPushButton;
class QToolButton;
class QWidget;
class ReceiptPrinter;

// The sales screen's saved orders: the "Save Order" button (F4), which puts the sale in the cart aside, and the save
// icon (F8), which opens the saved-orders dialog and puts the order picked there back into the cart. The screen
// places the two buttons; the keys work anywhere on its window.
class SavedOrderActions : public QObject {
    Q_OBJECT
public:
    // customerChosen makes a recalled order's customer the screen's customer.
    SavedOrderActions(QWidget* screen, AppContext& ctx, CartProvider& cart, ReceiptPrinter* printer,
                      std::function<void(const CustomerModel&)> customerChosen);

    QPushButton* saveOrderButton() const { return saveButton_; }
    QToolButton* savedOrdersButton() const { return listButton_; }

    QCoro::Task<void> saveOrder();
    QCoro::Task<void> openSavedOrders();
    QCoro::Task<void> recallSavedOrder(qint64 id);

private:
    QWidget* screen_;
    AppContext& ctx_;
    CartProvider& cart_;
    ReceiptPrinter* printer_;
    std::function<void(const CustomerModel&)> customerChosen_;
    QPushButton* saveButton_;
    QToolButton* listButton_;
    bool busy_ = false;
};
