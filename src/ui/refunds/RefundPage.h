#pragma once

#include "models/CustomerModel.h"

#include <QStringList>
#include <QWidget>
#include <optional>
#include <qcoro/qcorotask.h>

class AppContext;
class AmountButton;
class CartList;
class CartProvider;
class ProductGridView;
class ProductPanel;
class QComboBox;
class QLabel;
class QPushButton;
class ReceiptPrinter;

// The refund page ("Refund"): a small sales screen on which the cashier picks the returned goods from the
// catalogue (the sales screen's product panel, or the scanner) into the shared cart, chooses the reason, the customer
// and cash or card, and presses the refund button. After the PIN the refund is stored for upload and its receipt
// printed; the page stays open for the next refund. Lines picked and not refunded are still in the sales screen's
// cart afterwards.
// Keys: F2 search, F5 all products, F6 cash/card, F7 customer, F8 reason, F12 or Enter refund, Escape back.
class RefundPage : public QWidget {
    Q_OBJECT
public:
    // The reasons offered, in order; the first is the placeholder that is not accepted.
    static const QStringList& refundReasons();

    // printer may be null (nothing is printed).
    RefundPage(AppContext& ctx, CartProvider& cart, ReceiptPrinter* printer, QWidget* parent = nullptr);

    ProductPanel* productPanel() const { return products_; }
    ProductGridView* grid() const;
    CartList* cartList() const { return cartList_; }
    bool isLoading() const;
    QString customerLabel() const;

    // ---- actions (the buttons and keys call these; tests may too)
    void loadAllProducts();
    QCoro::Task<void> processRefund();
    QCoro::Task<void> chooseCustomer();
    void onCodeScanned(const QString& code);

protected:
    void keyPressEvent(QKeyEvent* event) override;

signals:
    // After every press of the refund button, whatever the outcome.
    void refundFinished();

private:
    QWidget* buildRefundPanel();
    void installShortcuts();
    void onCartChanged();

    AppContext& ctx_;
    CartProvider& cart_;
    ReceiptPrinter* printer_;
    bool refundRunning_ = false;
    QString paymentTypeCopy_ = QStringLiteral("CASH");

    ProductPanel* products_ = nullptr;
    AmountButton* refundButton_ = nullptr;
    QComboBox* reason_ = nullptr;
    QPushButton* customerButton_ = nullptr;
    QComboBox* paymentType_ = nullptr;
    CartList* cartList_ = nullptr;
    QLabel* scanArea_ = nullptr;
};
