#pragma once

#include "models/CustomerModel.h"
#include "models/FilterData.h"
#include "models/ProductModel.h"
#include "models/ProductTile.h"

#include <QMap>
#include <QWidget>
#include <functional>
#include <optional>
#include <qcoro/qcorotask.h>

class AppContext;
class CartList;
class CartProvider;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QStackedWidget;
class QToolButton;
class ProductGridView;
class ReceiptPrinter;
class SalesDrawer;
class SavedOrderActions;

// The sales screen: the product grid with search, filter and refresh on the left; the amount due with CHECKOUT,
// the payment type, the customer and the cart list on the right; an app bar with the unsent-sales indicator and
// the barcode scan area; a drawer leading to the other screens. On start it makes sure a catalogue exists, the
// till is open and the sale has a default customer.
class HomePage : public QWidget {
    Q_OBJECT
public:
    // The drawer entries, in the order shown.
    static const QStringList& drawerEntries();

    // printer may be null (nothing is printed).
    HomePage(AppContext& ctx, CartProvider& cart, ReceiptPrinter* printer = nullptr, QWidget* parent = nullptr);
    ~HomePage() override;

    // An action for a drawer entry whose screen lives elsewhere (Printer Settings, Add Customer, Sales log,
    // Refund, Diagnostics, Check for Updates). Entries without an action stay hidden.
    void setDrawerAction(const QString& entry, std::function<void()> action);

    ProductGridView* grid() const { return grid_; }
    CartList* cartList() const { return cartList_; }
    FilterData& filter() { return filter_; }
    bool isLoading() const { return loading_; }
    bool isStarted() const { return started_; }
    const std::optional<CustomerModel>& currentCustomer() const;
    QString customerLabel() const { return customerLabel_; }
    const std::optional<QString>& lastScannedCode() const { return lastScannedCode_; }
    const QString& currentPaymentType() const { return currentPaymentType_; }

    // ---- actions (the buttons call these; tests may too)
    void loadAllProducts();
    void loadFilteredProducts();
    QCoro::Task<void> checkout();
    QCoro::Task<void> chooseCustomer();
    QCoro::Task<void> openFilterDialog();
    QCoro::Task<void> openPriceChange(int position);
    // One code delivered by the scanner.
    void onCodeScanned(const QString& code);
    void openDrawer();
    void closeDrawer();

signals:
    // The start sequence has ended (also after a failed first-start download).
    void startFinished();

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    QWidget* buildAppBar();
    QWidget* buildProductPanel();
    QWidget* buildCartPanel();
    void installShortcuts();

    QCoro::Task<void> start();
    QCoro::Task<void> firstStartCheck();
    QCoro::Task<void> tillCheck();
    void selectDefaultCustomer();
    void copyCompanySettings();
    void setProducts(QList<ProductTile> products);
    void setLoading(bool loading);
    void setCurrentCustomer(std::optional<CustomerModel> customer, const QString& label);
    void onCartChanged();
    void onCustomerChanged();
    void onProductTapped(const ProductTile& tile);
    QCoro::Task<void> openOptions(ProductModel product);
    void addToCart(const ProductModel& product, double quantity);

    // drawer entries
    void onDrawerEntry(const QString& entry);
    QCoro::Task<void> syncData();
    QCoro::Task<void> withdrawCash();
    QCoro::Task<void> teamSummary();
    QCoro::Task<void> logout();

    AppContext& ctx_;
    CartProvider& cart_;
    ReceiptPrinter* printer_;
    FilterData filter_;

    bool loading_ = false;
    bool started_ = false;
    bool checkoutRunning_ = false;
    QString currentPaymentType_ = QStringLiteral("CASH");
    QString customerLabel_ = QStringLiteral("Select Customer");
    bool settingCustomer_ = false;
    std::optional<QString> lastScannedCode_;
    QMap<QString, std::function<void()>> drawerActions_;

    ProductGridView* grid_ = nullptr;
    QStackedWidget* gridStack_ = nullptr;
    QLineEdit* search_ = nullptr;
    QPushButton* checkoutButton_ = nullptr;
    QLabel* checkoutAmount_ = nullptr;
    QLabel* changeDue_ = nullptr;
    QComboBox* paymentType_ = nullptr;
    QPushButton* customerButton_ = nullptr;
    CartList* cartList_ = nullptr;
    QPushButton* unsent_ = nullptr;
    QLabel* scanArea_ = nullptr;
    SalesDrawer* drawer_ = nullptr;
    SavedOrderActions* savedOrders_ = nullptr;
};
