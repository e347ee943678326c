#pragma once

#include "selling/SavedOrders.h"

#include <QAbstractTableModel>
#include <QDialog>
#include <QIcon>
#include <functional>
#include <optional>
#include <qcoro/qcorotask.h>

class CartProvider;
class QLabel;
class QLineEdit;
class QPushButton;
class QTableView;

// The saved orders as the dialog lists them: time, user, customer, lines and total.
class SavedOrdersModel : public QAbstractTableModel {
    Q_OBJECT
public:
    enum Column { TimeColumn, UserColumn, CustomerColumn, LinesColumn, TotalColumn, ColumnCount };
    enum Role { IdRole = Qt::UserRole + 1 };

    using QAbstractTableModel::QAbstractTableModel;

    void setOrders(QList<SavedOrderSummary> orders);
    const QList<SavedOrderSummary>& orders() const { return orders_; }

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

private:
    QList<SavedOrderSummary> orders_;
};

// The saved-orders dialog ("Saved Orders"): the orders put aside on this till, newest first, searchable by
// customer. "Recall" hands the highlighted order to the callback and closes the dialog; "Delete" asks for the PIN
// and removes the order for good. By keyboard: type to search, Up/Down to move, Enter recalls, Alt+D deletes,
// Escape closes.
class ViewSavedOrdersDialog : public QDialog {
    Q_OBJECT
public:
    using RecallCallback = std::function<void(qint64 id)>;
    using Authenticate = std::function<QCoro::Task<bool>(QWidget* context)>;

    ViewSavedOrdersDialog(const CartProvider& cart, RecallCallback onRecall, Authenticate authenticate,
                          QWidget* parent = nullptr);

    SavedOrdersModel* ordersModel() const { return model_; }
    // The highlighted order's id, or nothing when the list is empty.
    std::optional<qint64> currentId() const;

    void search(const QString& text);
    void recall(int row);
    QCoro::Task<void> deleteOrder(int row);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    const CartProvider& cart_;
    void reload();
    void showError(const QString& text);

    RecallCallback onRecall_;
    Authenticate authenticate_;
    SavedOrdersModel* model_;
    QLineEdit* search_;
    QTableView* table_;
    QLabel* empty_;
    QLabel* error_;
    QPushButton* recall_;
    QPushButton* delete_;
    bool deleting_ = false;
};

// Asked before a saved order is recalled into a cart that already holds lines: save those lines as an order of
// their own first (the default: nothing gets mixed), add the saved order's lines to them, or cancel (nothing).
// The dialog is named "recallIntoCartDialog", its buttons "saveCartFirstButton", "addToCartButton" and
// "cancelButton".
QCoro::Task<std::optional<RecallMode>> askRecallIntoCart(QWidget* context, int linesInCart);

// The sales screen's save icon (a disk), drawn in code in the given colour.
QIcon savedOrdersIcon(const QColor& color, int size = 48);
