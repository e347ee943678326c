#pragma once

#include "models/CustomerModel.h"
#include "models/FilterData.h"

#include <QMap>
#include <QWidget>
#include <functional>
#include <optional>
#include <qcoro/qcorotask.h>

class AppContext;
class CartList;
class CartPanel;
class CartProvider;
class ProductGridView;
class ProductPanel;
class ReceiptPrinter;
class SalesAppBar;
class SalesDrawer;
class SavedOrderActions;
struct BackofficeSyncSteps;

// The sales screen: the app bar over the product panel (left) and the cart panel (right), and the drawer leading to
// the other screens. On start it runs the start-up flow (a catalogue to sell from, the till open) and shows what it
// reports; once the till can sell, the sale gets its default customer. Scans reach it through the program's scan rule.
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

    ProductPanel* productPanel() const { return products_; }
    CartPanel* cartPanel() const { return cartPanel_; }
    ProductGridView* grid() const;
    CartList* cartList() const;
    FilterData& filter();
    bool isLoading() const;
    bool isStarted() const { return started_; }
    const std::optional<CustomerModel>& currentCustomer() const;
    QString customerLabel() const;
    const std::optional<QString>& lastScannedCode() const { return lastScannedCode_; }
    const QString& currentPaymentType() const;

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
    void installShortcuts();

    // Runs the start-up flow (app/StartUpFlow) and shows what it reports.
    QCoro::Task<void> start();
    // The back-office sync with this screen's wait dialog; a failure is shown in the message bar.
    QCoro::Task<bool> syncFromBackoffice(BackofficeSyncSteps steps);

    // drawer entries
    void onDrawerEntry(const QString& entry);
    QCoro::Task<void> syncData();
    QCoro::Task<void> withdrawCash();
    QCoro::Task<void> teamSummary();
    QCoro::Task<void> logout();

    AppContext& ctx_;
    CartProvider& cart_;
    bool started_ = false;
    std::optional<QString> lastScannedCode_;
    QMap<QString, std::function<void()>> drawerActions_;

    SavedOrderActions* savedOrders_ = nullptr;
    SalesAppBar* appBar_ = nullptr;
    ProductPanel* products_ = nullptr;
    CartPanel* cartPanel_ = nullptr;
    SalesDrawer* drawer_ = nullptr;
};
