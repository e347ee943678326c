#pragma once

#include <QLabel>

class CartProvider;

// A service charge in force on the cart, shown where the cashier sees the amount due (sales screen, refund page):
// a charge typed in a checkout dialog is never hidden in the total. Hidden while there is none.
class ChargeNotice : public QLabel {
    Q_OBJECT
public:
    explicit ChargeNotice(CartProvider& cart, QWidget* parent = nullptr);
    void refresh();

private:
    CartProvider& cart_;
};
