/*
 * Lays out the refund page: a product panel for finding returned items beside a column with the
 * refund button, reason, customer, payment type and cart list. Every control reads and writes the
 * shared CartProvider. onCartChanged pulls the column's state back from the cart on each changed
 * signal. Scans, F-keys and Enter start the same coroutines as the buttons through startGuarded.
 * processRefund allows one run at a time, asks for a PIN, then hands the cart and the optional
 * printer to ProcessRefund.
 */
#include "ui/refunds/RefundPage.h"

#include "app/AppContext.h"
#include "app/CashierPrompts.h"
#include "app/ErrorHandlers.h"
#include "app/GuardedTask.h"
#include "common/FormatAmount.h"
#include "common/Log.h"
#include "selling/CartProvider.h"
#include "selling/PaymentProcess.h"
#include "ui/common/AmountButton.h"
#include "ui/common/ChargeNotice.h"
#include "ui/common/Feedback.h"
#include "ui/common/ScanReceiver.h"
#include "ui/common/ScreenAppBar.h"
#include "ui/common/TouchControls.h"
#include "ui/sales/CartList.h"
#include "ui/sales/CustomerDialog.h"
#include "ui/sales/ProductGridView.h"
#include "ui/sales/ProductPanel.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QShortcut>
#include <QVBoxLayout>

namespace {

QString exceptionText(const std::exception& e) {
    return QString::fromUtf8(e.what());
}

} // namespace

// Holds untranslated keys, which are translated only for display. Index 0, "Select Reason", is the
// entry onCartChanged falls back to when the cart's reason is not in the list.
const QStringList& RefundPage::refundReasons() {
    static const QStringList reasons{QStringLiteral(QT_TRANSLATE_NOOP("RefundPage", "Select Reason")),
                                     QStringLiteral(QT_TRANSLATE_NOOP("RefundPage", "Company Scrap")),
                                     QStringLiteral(QT_TRANSLATE_NOOP("RefundPage", "Customer Cancel")),
                                     QStringLiteral(QT_TRANSLATE_NOOP("RefundPage", "Customer exchange")),
                                     QStringLiteral(QT_TRANSLATE_NOOP("RefundPage", "Damage / Broken")),
                                     QStringLiteral(QT_TRANSLATE_NOOP("RefundPage", "Dead on Arrival")),
                                     QStringLiteral(QT_TRANSLATE_NOOP("RefundPage", "Expired")),
                                     QStringLiteral(QT_TRANSLATE_NOOP("RefundPage", "Faulty / Defective")),
                                     QStringLiteral(QT_TRANSLATE_NOOP("RefundPage", "Other Scrap")),
                                     QStringLiteral(QT_TRANSLATE_NOOP("RefundPage", "Wrong Order"))};
    return reasons;
}

RefundPage::RefundPage(AppContext& ctx, CartProvider& cart, ReceiptPrinter* printer, QWidget* parent)
    : QWidget(parent), ctx_(ctx), cart_(cart), printer_(printer) {
    setObjectName(QStringLiteral("RefundPage"));
    // The page itself holds the focus, so scanner digits reach no field by
    // accident.
    setFocusPolicy(Qt::StrongFocus);

    // A refund is paid back in cash or by card; a pay-later choice of the sales
    // screen does not apply here.
    if (cart_.selectedPaymentType() != QLatin1String("CASH") && cart_.selectedPaymentType() != QLatin1String("CARD"))
        cart_.SetselectedPaymentType(QStringLiteral("CASH"));

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    auto* bar = new ScreenAppBar(tr("Refund"));
    connect(bar, &ScreenAppBar::backRequested, this, [this] { ScreenAppBar::goBack(this); });
    scanArea_ = bar->addScanArea(tr("Scan a returned item anywhere on this screen"));
    layout->addWidget(bar);

    products_ = new ProductPanel(cart_, {tr("Search products (F2); Escape leaves the field")});

    auto* body = new QHBoxLayout;
    body->setContentsMargins(12, 12, 12, 12);
    body->setSpacing(14);
    body->addWidget(products_, 2);
    // Stretch factors of 2 and 1 give the product panel two thirds of the width.
    body->addWidget(buildRefundPanel(), 1);
    layout->addLayout(body, 1);

    // Needs products_ to exist, because its keys are installed first.
    installShortcuts();
    // Scans reach this page by the program's one scan rule: only while it is
    // shown and no dialog is open.
    new ScanReceiver(this, [this](const QString& code) { onCodeScanned(code); });
    connect(&cart_, &CartProvider::changed, this, &RefundPage::onCartChanged);
    // Called once directly so the column matches the cart before any change signal arrives.
    onCartChanged();
    loadAllProducts();
}

ProductGridView* RefundPage::grid() const {
    return products_->grid();
}

bool RefundPage::isLoading() const {
    return products_->isLoading();
}

void RefundPage::loadAllProducts() {
    products_->loadAllProducts();
}

// Returns the button's text: the customer's name, or "Select Customer" when none is chosen.
QString RefundPage::customerLabel() const {
    return customerButton_->text();
}

// ---------------------------------------------------------------- layout

QWidget* RefundPage::buildRefundPanel() {
    auto* panel = new QWidget;
    panel->setObjectName(QStringLiteral("refundPanel"));
    QVBoxLayout* layout = panelColumn(panel);
    refundButton_ =
        new AmountButton({QStringLiteral("refundButton"), QStringLiteral("refundAmount"), tr("Process Refund"),
                          QStringLiteral("refundLabel"), QStringLiteral("stop"), tr("Process Refund (F12)")});
    layout->addWidget(refundButton_);
    layout->addWidget(new ChargeNotice(cart_, this));
    connect(refundButton_, &QPushButton::clicked, this,
            [this] { startGuarded(processRefund(), QStringLiteral("refund")); });

    auto* row = new QHBoxLayout;
    row->setSpacing(8);
    reason_ = touchComboBox(QStringLiteral("refundReasonCombo"), tr("Refund reason (F8)"));
    // Shown translated; the sale keeps the reason as named here.
    for (const QString& reason : refundReasons())
        reason_->addItem(tr(reason.toUtf8().constData()), reason);
    // Writes the item's data, the untranslated key, to the cart. onCartChanged looks the reason up
    // by that same data.
    connect(reason_, &QComboBox::activated, this,
            [this](int index) { cart_.SetselectedRefundReason(reason_->itemData(index).toString()); });
    row->addWidget(reason_, 1);
    customerButton_ = CustomerDialog::newPickerButton(tr("Select Customer"));
    connect(customerButton_, &QPushButton::clicked, this,
            [this] { startGuarded(chooseCustomer(), QStringLiteral("customer picker")); });
    row->addWidget(customerButton_, 1);
    layout->addLayout(row);

    paymentType_ = touchComboBox(QStringLiteral("paymentTypeCombo"), tr("Paid back in cash or by card (F6 switches)"));
    // Index 0 is CASH and index 1 is CARD. The F6 shortcut relies on that order.
    paymentType_->addItems({tr("CASH"), tr("CARD")});
    connect(paymentType_, &QComboBox::activated, this,
            [this](int index) { cart_.SetselectedPaymentType(paymentType_->itemText(index)); });
    layout->addWidget(paymentType_);

    // CartList gets a callback that asks the context's prompts to authenticate over the widget it
    // passes.
    cartList_ = new CartList(cart_, [this](QWidget* context) { return ctx_.prompts().authenticate(context); });
    layout->addWidget(cartList_, 1);
    return panel;
}

void RefundPage::installShortcuts() {
    products_->installKeys(this, Qt::WidgetWithChildrenShortcut);
    auto add = [this](QKeySequence key, auto slot) {
        auto* shortcut = new QShortcut(key, this);
        // WidgetWithChildrenShortcut makes each key work only while focus is on this page or one
        // of its children.
        shortcut->setContext(Qt::WidgetWithChildrenShortcut);
        connect(shortcut, &QShortcut::activated, this, slot);
    };
    add(QKeySequence(Qt::Key_F6), [this] {
        // Toggles through the cart only: index 0 (CASH) switches to CARD, and anything else to
        // CASH. The combo follows in onCartChanged.
        cart_.SetselectedPaymentType(paymentType_->currentIndex() == 0 ? QStringLiteral("CARD")
                                                                       : QStringLiteral("CASH"));
    });
    add(QKeySequence(Qt::Key_F7), [this] { startGuarded(chooseCustomer(), QStringLiteral("customer picker")); });
    add(QKeySequence(Qt::Key_F8), [this] { reason_->showPopup(); });
    add(QKeySequence(Qt::Key_F12), [this] { startGuarded(processRefund(), QStringLiteral("refund")); });
}

void RefundPage::keyPressEvent(QKeyEvent* event) {
    // Keys no field of the page wanted; a dialog's keys never arrive here.
    switch (event->key()) {
    case Qt::Key_Escape:
        // First out of the search field or the grid, then back to the sales screen.
        if (products_->searchField()->hasFocus() || products_->grid()->hasFocus())
            setFocus();
        else
            ScreenAppBar::goBack(this);
        return;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        // Enter on the page itself is the refund button; Enter in the search field
        // picks a product instead.
        if (hasFocus()) {
            // Enter on the page itself starts a refund the same way the button and F12 do.
            startGuarded(processRefund(), QStringLiteral("refund"));
            return;
        }
        break;
    default:
        break;
    }
    // Every other key, and Enter when a child has focus, goes to QWidget's default, which passes
    // it on to the parent.
    QWidget::keyPressEvent(event);
}

// ---------------------------------------------------------------- scanner

void RefundPage::onCodeScanned(const QString& code) {
    // Empty codes are ignored. Others are echoed in the scan area and passed to the product panel.
    if (code.isEmpty())
        return;
    scanArea_->setText(code);
    products_->takeScannedCode(code);
}

// ---------------------------------------------------------------- cart side

void RefundPage::onCartChanged() {
    refundButton_->setAmount(formatMoney(cart_.cartTotalAmount()));
    const int reason = reason_->findData(cart_.selectedRefundReason());
    // A reason the list does not contain shows index 0, "Select Reason".
    reason_->setCurrentIndex(reason >= 0 ? reason : 0);
    const int type = paymentType_->findText(cart_.selectedPaymentType());
    // A payment type with no matching item leaves the combo where it was.
    if (type >= 0)
        paymentType_->setCurrentIndex(type);
    customerButton_->setText(cart_.selectedCustomer ? cart_.selectedCustomer->Cust_name : tr("Select Customer"));
}

QCoro::Task<void> RefundPage::chooseCustomer() {
    // The picker is awaited, so the button is updated only if the page still exists.
    QPointer<RefundPage> self(this);
    const std::optional<CustomerModel> chosen = co_await pickCustomer(cart_, this);
    // The picker has made it the cart's customer (the sales screen shows it too
    // when the cashier goes back).
    if (self && chosen)
        customerButton_->setText(chosen->Cust_name);
}

QCoro::Task<void> RefundPage::processRefund() {
    if (refundRunning_ || cart_.isPaymentInProgress())
        co_return; // one refund at a time: no second PIN dialog, no double refund
    QPointer<RefundPage> self(this);
    // Resets the busy flag, re-enables the button and emits refundFinished, only while the page
    // exists. The early return for a run already in progress skips it.
    auto finished = [&] {
        if (self) {
            refundRunning_ = false;
            refundButton_->setEnabled(true);
            emit refundFinished();
        }
    };
    // Both checks run before the busy flag is set, so a rejected attempt leaves nothing to undo.
    if (const auto problem = refundProblem(cart_)) {
        showCustomSnackBar(this, *problem);
        finished();
        co_return;
    }
    if (cart_.orderLines().isEmpty()) {
        showCustomSnackBar(this, tr("Please add the returned items"));
        finished();
        co_return;
    }
    // Set before the first await, so a second click, F12 or Enter during the PIN dialog or the
    // refund returns at the guard.
    refundRunning_ = true;
    refundButton_->setEnabled(false);
    paymentTypeCopy_ = cart_.selectedPaymentType();
    bool granted = false;
    try {
        // A PIN dialog that throws is logged and counts as not granted, because granted stays
        // false.
        granted = co_await ctx_.prompts().authenticate(this);
    } catch (const std::exception& e) {
        diagnostic(QStringLiteral("PIN dialog failed: ") + exceptionText(e));
    }
    if (!self)
        co_return;
    if (!granted) {
        showCustomSnackBar(this, tr("Authentication failed"));
        finished();
        co_return;
    }
    try {
        // On failure the error and stack trace are logged. A NotStoredError's text is shown as it
        // is, and any other error gets the "not stored" prefix.
        co_await ProcessRefund(cart_, printer_);
    } catch (const std::exception& e) {
        // Nothing was stored; the lines are still in the cart for another try.
        logError(QStringLiteral("refund: ") + exceptionText(e), currentStackTrace());
        if (self)
            showCustomSnackBar(this, dynamic_cast<const NotStoredError*>(&e)
                                         ? exceptionText(e) // already says it in the cashier's words
                                         : tr("The refund was not stored: ") + exceptionText(e));
    }
    // Runs after both success and failure, re-enabling the button for the next refund.
    finished();
}
