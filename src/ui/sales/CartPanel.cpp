/*
 * Builds the cart column of the sales screen and runs what its controls start. The constructor
 * lays out the checkout button, change label, charge notice, payment type row, customer button and
 * CartList, then subscribes to the cart's changed and customerChanged signals. Payment type and
 * customer are written into CartProvider and read back through those signals, and settingCustomer_
 * keeps setCustomer's own write from replacing its label. Checkout, the customer picker and the
 * price change are coroutines handed to startGuarded. Checkout and chooseCustomer check a QPointer
 * to the panel after each await, because the panel can go away while a dialog is open.
 */
#include "ui/sales/CartPanel.h"

#include "app/AppContext.h"
#include "app/CashierPrompts.h"
#include "app/GuardedTask.h"
#include "common/FormatAmount.h"
#include "common/Money.h"
#include "selling/CartProvider.h"
#include "selling/CustomerBook.h"
#include "selling/PaymentProcess.h"
#include "ui/checkout/Checkout.h"
#include "ui/common/AmountButton.h"
#include "ui/common/ChargeNotice.h"
#include "ui/common/Feedback.h"
#include "ui/common/TouchControls.h"
#include "ui/sales/CartList.h"
#include "ui/sales/CustomerDialog.h"
#include "ui/sales/ManualPriceChangeDialog.h"

#include <QComboBox>
#include <QCoroSignal>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QShortcut>
#include <QVBoxLayout>

CartPanel::CartPanel(AppContext& ctx, CartProvider& cart, ReceiptPrinter* printer, QPushButton* saveOrderButton,
                     QWidget* parent)
    : QWidget(parent), ctx_(ctx), cart_(cart), printer_(printer) {
    setObjectName(QStringLiteral("cartPanel"));
    QVBoxLayout* layout = panelColumn(this);
    checkoutButton_ =
        new AmountButton({QStringLiteral("checkoutButton"), QStringLiteral("checkoutAmount"), tr("CHECKOUT"),
                          QStringLiteral("checkoutLabel"), QStringLiteral("go"), tr("Checkout (F12)")});
    layout->addWidget(checkoutButton_);
    connect(checkoutButton_, &QPushButton::clicked, this,
            [this] { startGuarded(checkout(), QStringLiteral("checkout")); });

    // The change to hand back after a cash sale, big enough to read across the counter; it goes once the next
    // item is added.
    changeDue_ = new QLabel;
    changeDue_->setObjectName(QStringLiteral("changeDue"));
    changeDue_->setAlignment(Qt::AlignCenter);
    changeDue_->hide();
    layout->addWidget(changeDue_);
    layout->addWidget(new ChargeNotice(cart_, this));

    auto* row = new QHBoxLayout;
    row->setSpacing(8);
    paymentType_ = touchComboBox(QStringLiteral("paymentTypeCombo"), tr("Payment type (F6 switches)"));
    paymentType_->addItem(tr("CASH"), QStringLiteral("CASH"));
    paymentType_->addItem(tr("CARD"), QStringLiteral("CARD"));
    paymentType_->addItem(tr("Pay Later"), QStringLiteral("PayLater"));
    // The item data, not the translated text, goes to the cart, so the cart always gets "CASH",
    // "CARD" or "PayLater" whatever the language.
    connect(paymentType_, &QComboBox::activated, this,
            [this](int index) { cart_.SetselectedPaymentType(paymentType_->itemData(index).toString()); });
    row->addWidget(paymentType_, 1);
    if (saveOrderButton)
        row->addWidget(saveOrderButton, 1);
    layout->addLayout(row);

    // The customer has a row of its own: a long name shortens with an ellipsis, never squeezes the others.
    customerButton_ = CustomerDialog::newPickerButton(customerLabel_);
    connect(customerButton_, &QPushButton::clicked, this,
            [this] { startGuarded(chooseCustomer(), QStringLiteral("customer picker")); });
    layout->addWidget(customerButton_);

    // Removing one line or all lines asks for the same PIN prompt that the price change dialog
    // uses, with the asking widget as its context.
    cartList_ = new CartList(cart_, [this](QWidget* context) { return ctx_.prompts().authenticate(context); });
    cartList_->setToolTip(tr("Cart lines (F10)"));
    connect(cartList_, &CartList::lineTapped, this,
            [this](int position) { startGuarded(openPriceChange(position), QStringLiteral("price change")); });
    layout->addWidget(cartList_, 1);

    connect(&cart_, &CartProvider::changed, this, &CartPanel::onCartChanged);
    connect(&cart_, &CartProvider::customerChanged, this, &CartPanel::onCustomerChanged);
    // Run once directly so the amount, the change and the payment type match the cart before it
    // emits its first signal.
    onCartChanged();
}

void CartPanel::installKeys(QWidget* screen, Qt::ShortcutContext context) {
    // Each shortcut is owned by screen and fires only under context, but its slot is connected
    // with the panel as receiver, so it stops firing when the panel is destroyed.
    auto add = [&](Qt::Key key, auto slot) {
        auto* shortcut = new QShortcut(QKeySequence(key), screen);
        shortcut->setContext(context);
        connect(shortcut, &QShortcut::activated, this, slot);
    };
    add(Qt::Key_F6, [this] { nextPaymentType(); });
    add(Qt::Key_F7, [this] { startGuarded(chooseCustomer(), QStringLiteral("customer picker")); });
    // The cart lines by keyboard: Up/Down move, Enter changes the line, Delete removes it (PIN), Escape leaves.
    add(Qt::Key_F10, [this] { cartList_->focusLine(0); });
    add(Qt::Key_F12, [this] { startGuarded(checkout(), QStringLiteral("checkout")); });
}

void CartPanel::nextPaymentType() {
    // Wraps with modulo: with the three items, Pay Later at index 2 gives (2 + 1) % 3 = 0, CASH.
    // The combo is not touched here; it only moves when onCartChanged reads the cart's type back.
    const int next = (paymentType_->currentIndex() + 1) % paymentType_->count();
    cart_.SetselectedPaymentType(paymentType_->itemData(next).toString());
}

void CartPanel::onCartChanged() {
    checkoutButton_->setAmount(formatMoney(cart_.cartTotalAmount()));
    // The label shows only while the cart reports a change amount in cents; the cents are turned
    // into money only for formatting.
    const std::optional<qint64> change = cart_.lastChangeCents();
    changeDue_->setVisible(change.has_value());
    if (change)
        changeDue_->setText(tr("Change ") + formatMoney(money::fromCents(*change)));
    // A payment type the combo does not list gives -1, and the combo stays on its previous item.
    const int index = paymentType_->findData(cart_.selectedPaymentType());
    if (index >= 0)
        paymentType_->setCurrentIndex(index);
}

// ---------------------------------------------------------------- customer

void CartPanel::setCustomer(std::optional<CustomerModel> customer, const QString& label) {
    // The cart holds the sale's customer; the button shows the label chosen here.
    settingCustomer_ = true;
    // While the flag is raised, a customerChanged emitted during this write makes
    // onCustomerChanged return early. Without it, the label would be replaced by the customer's
    // name or "Select Customer" before the caller's label is set.
    cart_.setSelectedCustomer(std::move(customer));
    settingCustomer_ = false;
    customerLabel_ = label;
    customerButton_->setText(label);
}

void CartPanel::onCustomerChanged() {
    // Another screen sharing the cart chose the customer: the button follows, so screen and sale agree.
    if (settingCustomer_)
        return;
    // With no customer on the cart, the button goes back to the "Select Customer" prompt.
    customerLabel_ = cart_.selectedCustomer ? cart_.selectedCustomer->Cust_name : tr("Select Customer");
    customerButton_->setText(customerLabel_);
}

void CartPanel::selectDefaultCustomer() {
    // The cash customer shows its name; another first customer keeps the button's label.
    if (const std::optional<DefaultCustomer> chosen = CustomerBook::of(cart_).defaultCustomer())
        setCustomer(chosen->customer, chosen->isCash ? chosen->customer.Cust_name : customerLabel_);
}

QCoro::Task<void> CartPanel::chooseCustomer() {
    QPointer<CartPanel> self(this);
    const std::optional<CustomerModel> chosen = co_await pickCustomer(cart_, this);
    // pickCustomer has already made the choice the cart's customer. setCustomer writes it again
    // and sets the button to the name, but only if the panel survived the wait.
    if (self && chosen)
        setCustomer(*chosen, chosen->Cust_name);
}

// ---------------------------------------------------------------- checkout

QCoro::Task<void> CartPanel::checkout() {
    if (checkoutRunning_)
        co_return; // one checkout at a time: no second dialog, no double sale
    if (cart_.orderLines().isEmpty()) {
        showCustomSnackBar(this, tr("The cart is empty"));
        co_return;
    }
    if (!cart_.selectedCustomer) {
        showCustomSnackBar(this, tr("Please select customer"));
        co_return;
    }
    // Taken before any await, so currentPaymentType() reports this checkout even if the combo
    // changes while its dialog is open.
    currentPaymentType_ = cart_.selectedPaymentType();
    QPointer<CartPanel> self(this);
    checkoutRunning_ = true;
    checkoutButton_->setEnabled(false);
    // The flag and the button are restored on both the normal and the exception path. This happens
    // only while self is non-null, because the panel can be destroyed during an await.
    auto done = [&] {
        if (self) {
            checkoutRunning_ = false;
            checkoutButton_->setEnabled(true);
        }
    };
    try {
        // A type matching none of the three branches runs no checkout and only re-enables the
        // button.
        if (currentPaymentType_ == QStringLiteral("CASH")) {
            co_await runCashCheckout(this, cart_, printer_);
        } else if (currentPaymentType_ == QStringLiteral("PayLater")) {
            try {
                co_await ProcessPayment(cart_, printer_);
            } catch (const std::exception& e) {
                // Only a Pay Later failure is shown to the cashier here. The rethrow passes it on
                // to the outer catch and out of the task.
                if (self)
                    showCustomSnackBar(this, QString::fromUtf8(e.what()));
                throw;
            }
        } else if (currentPaymentType_ == QStringLiteral("CARD")) {
            co_await runCardCheckout(this, cart_, printer_);
        }
    } catch (...) {
        // Unlocks first and then rethrows, so a failed checkout does not leave CHECKOUT disabled.
        done();
        throw;
    }
    done();
}

QCoro::Task<void> CartPanel::openPriceChange(int position) {
    // A tap on a position the cart no longer has, for example after a line went, opens nothing.
    if (position < 0 || position >= cart_.orderLines().size())
        co_return;
    // The dialog is a child of the panel and is watched by a QPointer, so it is deleted afterwards
    // only if it still exists once finished arrives.
    QPointer<ManualPriceChangeDialog> dialog = new ManualPriceChangeDialog(
        position, cart_.orderLines().at(position), cart_,
        [this](QWidget* context) { return ctx_.prompts().authenticate(context); }, this);
    dialog->open();
    co_await qCoro(dialog.data(), &QDialog::finished);
    if (dialog)
        dialog->deleteLater();
}
