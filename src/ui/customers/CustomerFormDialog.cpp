/*
 * Builds the add and edit customer form from an optional existing record, then turns the fields
 * back into a CustomerModel and hands it, with that record, to CustomerBook::save. The constructor
 * fills every field either from the existing customer or from a default CustomerModel. Only the
 * Save button reaches save(). save() refuses a blank name, keeps the dialog open with the error
 * text when the book throws, and accepts the dialog only after a successful write.
 */
#include "ui/customers/CustomerFormDialog.h"

#include "common/Log.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace {
std::optional<QString> optionalText(const QLineEdit* edit) {
    // An empty field is stored as "" (the cashier cleared it), as the form always gives text.
    return edit->text();
}
} // namespace

CustomerFormDialog::CustomerFormDialog(CustomerBook customers, std::optional<CustomerModel> existing, QWidget* parent)
    : QDialog(parent), customers_(std::move(customers)), existing_(std::move(existing)) {
    setObjectName(QStringLiteral("customerFormDialog"));
    const QString title = existing_ ? tr("Edit Customer") : tr("Add Customer");
    setWindowTitle(title);
    setModal(true);
    setMinimumWidth(560);

    auto* layout = new QVBoxLayout(this);
    auto* heading = new QLabel(title);
    heading->setObjectName(QStringLiteral("formTitle"));
    layout->addWidget(heading);

    form_ = new QFormLayout;
    form_->setLabelAlignment(Qt::AlignRight | Qt::AlignVCenter);
    form_->setVerticalSpacing(10);
    // value_or gives a default customer on a new form, so every field below is filled the same way
    // whether adding or editing.
    const CustomerModel c = existing_.value_or(CustomerModel{});
    code_ = field(QStringLiteral("customerCodeField"), tr("Customer Code"), c.Cust_code);
    // The code is display-only and takes no focus, so Tab never stops on it; customerFromFields
    // still copies its text into the saved record.
    code_->setReadOnly(true);
    code_->setFocusPolicy(Qt::NoFocus);
    code_->setPlaceholderText(existing_ ? QString() : tr("given by the back office"));
    name_ = field(QStringLiteral("customerNameField"), tr("Customer Name"), c.Cust_name);
    nameError_ = new QLabel(tr("Required"));
    nameError_->setObjectName(QStringLiteral("customerNameError"));
    nameError_->hide();
    // The error label sits on its own unlabelled row directly under the name field and stays
    // hidden until save finds the name blank.
    form_->addRow(QString(), nameError_);
    phone_ = field(QStringLiteral("phoneField"), tr("Phone"), c.Cust_phone.value_or(QString()));
    email_ = field(QStringLiteral("emailField"), tr("Email"), c.Cust_email.value_or(QString()));
    address_ = field(QStringLiteral("addressField"), tr("Address"), c.Cust_address.value_or(QString()));
    taxExempt_ = new QCheckBox;
    taxExempt_->setObjectName(QStringLiteral("taxExemptCheck"));
    // Any isTaxExempt other than 1 shows as unchecked, and saving writes back only 1 or 0.
    taxExempt_->setChecked(c.isTaxExempt == 1);
    form_->addRow(tr("Tax Exempt"), taxExempt_);
    rewardStatus_ = field(QStringLiteral("rewardStatusField"), tr("Reward Program Status"),
                          c.rewardprogramsstatus.value_or(QString()));
    rewardPoints_ = field(QStringLiteral("rewardPointsField"), tr("Reward Points"), c.rewardpoints.value_or(QString()));
    layout->addLayout(form_);

    saveError_ = new QLabel;
    saveError_->setTextFormat(Qt::PlainText);
    saveError_->setObjectName(QStringLiteral("saveError"));
    saveError_->setWordWrap(true);
    saveError_->hide();
    layout->addWidget(saveError_);

    auto* buttons = new QDialogButtonBox;
    auto* cancel = buttons->addButton(tr("Cancel"), QDialogButtonBox::RejectRole);
    cancel->setObjectName(QStringLiteral("cancelButton"));
    // Cancel is not an auto-default button, so Enter in a line edit goes to Save, the default
    // button, and never cancels.
    cancel->setAutoDefault(false);
    auto* saveButton = buttons->addButton(tr("Save"), QDialogButtonBox::AcceptRole);
    saveButton->setObjectName(QStringLiteral("saveButton"));
    saveButton->setDefault(true);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    // Save is wired to its clicked signal rather than to the box's accepted signal, so the dialog
    // closes only when save() itself calls accept().
    connect(saveButton, &QPushButton::clicked, this, [this] { save(); });
    layout->addWidget(buttons);

    connect(name_, &QLineEdit::textChanged, this, [this](const QString& text) {
        if (!text.trimmed().isEmpty())
            nameError_->hide();
    });
    name_->setFocus();
}

QLineEdit* CustomerFormDialog::field(const QString& objectName, const QString& label, const QString& value) {
    auto* edit = new QLineEdit(value);
    edit->setObjectName(objectName);
    edit->setMinimumHeight(40);
    form_->addRow(label, edit);
    return edit;
}

// Builds a fresh record from the fields alone; nothing else of existing_ is copied, which is why
// save passes existing_ alongside it.
CustomerModel CustomerFormDialog::customerFromFields() const {
    CustomerModel c;
    c.Cust_name = name_->text();
    c.Cust_code = code_->text();
    c.Cust_phone = optionalText(phone_);
    c.Cust_email = optionalText(email_);
    c.Cust_address = optionalText(address_);
    c.isTaxExempt = taxExempt_->isChecked() ? 1 : 0;
    c.rewardprogramsstatus = optionalText(rewardStatus_);
    c.rewardpoints = optionalText(rewardPoints_);
    c.isSynced = false;
    c.SyncedAt = std::nullopt;
    return c;
}

bool CustomerFormDialog::save() {
    // A name made only of spaces counts as blank, but a valid name is stored untrimmed, as typed.
    if (name_->text().trimmed().isEmpty()) {
        nameError_->show();
        name_->setFocus();
        return false;
    }
    const CustomerModel customer = customerFromFields();
    try {
        customers_.save(existing_, customer);
    } catch (const std::exception& e) {
        // Nothing is lost: the form stays open with what the cashier typed.
        const QString why = QString::fromUtf8(e.what());
        diagnostic(QStringLiteral("Error saving customer: ") + why);
        saveError_->setText(tr("The customer could not be saved: ") + why);
        saveError_->show();
        return false;
    }
    accept();
    return true;
}
