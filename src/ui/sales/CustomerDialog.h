#pragma once

#include "models/CustomerModel.h"

#include <QAbstractListModel>
#include <QDialog>
#include <optional>
#include <qcoro/qcorotask.h>

class CartProvider;
class QLabel;
class QLineEdit;
class QListView;
class QPushButton;

// The customers the picker shows: name, "Phone: ..." and "Email: ..." per row.
class CustomerListModel : public QAbstractListModel {
    Q_OBJECT
public:
    enum Role { NameRole = Qt::UserRole + 1, PhoneTextRole, EmailTextRole, CodeRole };

    using QAbstractListModel::QAbstractListModel;

    void setCustomers(QList<CustomerModel> customers);
    const QList<CustomerModel>& customers() const { return customers_; }

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;

private:
    QList<CustomerModel> customers_;
};

// The customer picker ("Customers"): searches the customers the back office knows (synced ones only) by code,
// name, phone or e-mail. Choosing one makes it the cart's customer and closes the picker.
class CustomerDialog : public QDialog {
    Q_OBJECT
public:
    CustomerDialog(CartProvider& cart, QWidget* parent = nullptr);

    // The button of a selling screen that opens the picker (F7 on the screen): it shows label, shortened with an
    // ellipsis when too long, and never takes the focus.
    static QPushButton* newPickerButton(const QString& label);

    // The customer chosen, or nothing when the picker was closed.
    const std::optional<CustomerModel>& chosen() const { return chosen_; }
    CustomerListModel* listModel() const { return model_; }

    void search(const QString& text);
    void choose(int row);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    CartProvider& cart_;
    std::optional<CustomerModel> chosen_;
    CustomerListModel* model_;
    QLineEdit* search_;
    QListView* list_;
    QLabel* empty_;
};

// Opens the picker over parent and waits for it: the customer chosen (already the cart's customer), or nothing when
// the picker was closed or parent went away meanwhile.
QCoro::Task<std::optional<CustomerModel>> pickCustomer(CartProvider& cart, QWidget* parent);
