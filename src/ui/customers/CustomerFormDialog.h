#pragma once

#include "models/CustomerModel.h"
#include "selling/CustomerBook.h"

#include <QDialog>
#include <optional>

class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;

// The customer form: "Add Customer" for a new customer, "Edit Customer" for a listed one. Save checks that the
// name is filled in ("Required" under it otherwise, nothing written), then stores the customer as waiting for
// upload (isSynced 0) and closes. The code is shown and never edited: a new customer gets its code from the back
// office when it is uploaded. Enter saves, Escape cancels.
class CustomerFormDialog : public QDialog {
    Q_OBJECT
public:
    // existing: the customer to edit (read with its rowid), or nothing for a new customer.
    CustomerFormDialog(CustomerBook customers, std::optional<CustomerModel> existing, QWidget* parent = nullptr);

    bool isNewCustomer() const { return !existing_; }
    // The record the fields describe (name, code, phone, e-mail, address, tax exempt, reward status and points;
    // isSynced 0, no SyncedAt).
    CustomerModel customerFromFields() const;
    // Checks the form and writes the customer; true when it was stored (the dialog is then accepted).
    bool save();

private:
    CustomerBook customers_;
    QLineEdit* field(const QString& objectName, const QString& label, const QString& value);

    std::optional<CustomerModel> existing_;
    QLineEdit* code_;
    QLineEdit* name_;
    QLabel* nameError_;
    QLineEdit* phone_;
    QLineEdit* email_;
    QLineEdit* address_;
    QCheckBox* taxExempt_;
    QLineEdit* rewardStatus_;
    QLineEdit* rewardPoints_;
    QLabel* saveError_;
    class QFormLayout* form_;
};
