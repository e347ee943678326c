/*
 * Owns the Save Order button and the saved-orders tool button, together with F4 and F8 window
 * shortcuts that click them, and runs each action as a guarded coroutine. Saving passes the cart
 * and printer to SavedOrders and reports the outcome in a snack bar. Opening shows
 * ViewSavedOrdersDialog and waits for it to finish; if an order was picked, it is recalled, after
 * first asking how to treat a cart that is not empty. A busy_ flag set while a save is awaited
 * makes the other entry points return at once, and QPointer checks cover this object being
 * destroyed during a wait.
 */
#include "ui/sales/SavedOrderActions.h"

#include "app/AppContext.h"
#include "app/CashierPrompts.h"
#include "app/GuardedTask.h"
#include "common/Log.h"
#include "selling/CartProvider.h"
#include "selling/SavedOrders.h"
#include "ui/common/Feedback.h"
#include "ui/sales/ViewSavedOrdersDialog.h"

#include <QCoroSignal>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QShortcut>
#include <QToolButton>

// Parented to the screen, so the actions and their shortcuts go away together with the screen.
SavedOrderActions::SavedOrderActions(QWidget* screen, AppContext& ctx, CartProvider& cart, ReceiptPrinter* printer,
                                     std::function<void(const CustomerModel&)> customerChosen)
    : QObject(screen), screen_(screen), ctx_(ctx), cart_(cart), printer_(printer),
      customerChosen_(std::move(customerChosen)) {
    saveButton_ = new QPushButton(tr("Save Order"));
    saveButton_->setObjectName(QStringLiteral("saveOrderButton"));
    saveButton_->setToolTip(tr("Put this sale aside to take it up later (F4)"));
    // NoFocus on both buttons means a tap does not take the keyboard focus away from where the
    // cashier is working.
    saveButton_->setFocusPolicy(Qt::NoFocus);
    saveButton_->setMinimumHeight(48);
    connect(saveButton_, &QPushButton::clicked, this,
            [this] { startGuarded(saveOrder(), QStringLiteral("save order")); });

    listButton_ = new QToolButton;
    listButton_->setObjectName(QStringLiteral("savedOrdersButton"));
    listButton_->setIcon(savedOrdersIcon(QColor(0xec, 0xef, 0xf1)));
    listButton_->setIconSize(QSize(28, 28));
    listButton_->setToolTip(tr("Saved orders (F8)"));
    listButton_->setFocusPolicy(Qt::NoFocus);
    listButton_->setMinimumSize(48, 48);
    connect(listButton_, &QToolButton::clicked, this,
            [this] { startGuarded(openSavedOrders(), QStringLiteral("saved orders")); });

    // Both keys just click the buttons, so keys and taps take one path; WindowShortcut lets the
    // keys fire anywhere in the screen's window.
    for (const auto& [key, action] :
         {std::pair<Qt::Key, std::function<void()>>{Qt::Key_F4, [this] { saveButton_->click(); }},
          std::pair<Qt::Key, std::function<void()>>{Qt::Key_F8, [this] { listButton_->click(); }}}) {
        auto* shortcut = new QShortcut(QKeySequence(key), screen);
        shortcut->setContext(Qt::WindowShortcut);
        connect(shortcut, &QShortcut::activated, this, action);
    }
}

QCoro::Task<void> SavedOrderActions::saveOrder() {
    // A second save while the first is still being awaited is dropped.
    if (busy_)
        co_return;
    // With an empty cart, nothing is stored; only a message is shown.
    if (cart_.orderLines().isEmpty()) {
        showCustomSnackBar(screen_, tr("The cart is empty"));
        co_return;
    }
    QPointer<SavedOrderActions> self(this);
    busy_ = true;
    QString failure;
    // A failure is kept as text and handled after the try, so busy_ is cleared in one place on
    // both paths.
    try {
        const SavedOrder saved = co_await SavedOrders::saveOrderAndPrint(cart_, printer_);
        if (self)
            showCustomSnackBar(screen_, tr("Order saved%1: %2 %3")
                                            .arg(saved.customer ? tr(" for ") + saved.customer->Cust_name : QString())
                                            .arg(saved.lines.size())
                                            .arg(saved.lines.size() == 1 ? tr("line") : tr("lines")));
    } catch (const std::exception& e) {
        failure = QString::fromUtf8(e.what());
    }
    // If this object was destroyed during the save, no member may be touched.
    if (!self)
        co_return;
    busy_ = false;
    if (!failure.isEmpty()) {
        diagnostic(QStringLiteral("Save order failed: ") + failure);
        showCustomSnackBar(screen_, tr("The order could not be saved: ") + failure);
    }
}

QCoro::Task<void> SavedOrderActions::openSavedOrders() {
    if (busy_)
        co_return;
    QPointer<SavedOrderActions> self(this);
    // picked is captured by reference in the dialog's recall callback; it stays valid because this
    // coroutine frame lives until after the finished wait.
    std::optional<qint64> picked;
    QPointer<ViewSavedOrdersDialog> dialog = new ViewSavedOrdersDialog(
        cart_, [&picked](qint64 id) { picked = id; },
        [this](QWidget* context) { return ctx_.prompts().authenticate(context); }, screen_);
    dialog->open();
    // recall() in the dialog calls the callback before accept(), so picked is already set when
    // finished resumes this coroutine.
    co_await qCoro(dialog.data(), &QDialog::finished);
    // The dialog may already be gone, destroyed with its parent screen; otherwise it is deleted
    // once control returns to the event loop.
    if (dialog)
        dialog->deleteLater();
    if (self && picked)
        co_await recallSavedOrder(*picked);
}

QCoro::Task<void> SavedOrderActions::recallSavedOrder(qint64 id) {
    if (busy_)
        co_return;
    QPointer<SavedOrderActions> self(this);
    RecallMode mode = RecallMode::AddToCart;
    // The question is asked only when the cart holds lines; an empty cart always recalls with
    // AddToCart.
    if (!cart_.orderLines().isEmpty()) {
        const std::optional<RecallMode> answer = co_await askRecallIntoCart(screen_, int(cart_.orderLines().size()));
        // Cancel, or closing the box, gives no answer, and nothing is recalled.
        if (!self || !answer)
            co_return;
        mode = *answer;
    }
    RecallResult result;
    try {
        result = SavedOrders::recallOrder(cart_, id, mode);
    } catch (const std::exception& e) {
        diagnostic(QStringLiteral("Recall of saved order failed: ") + QString::fromUtf8(e.what()));
        showCustomSnackBar(screen_, tr("The order could not be recalled: ") + QString::fromUtf8(e.what()));
        co_return;
    }
    // The customer is passed on only when the recalled order carries one and a callback was given.
    if (result.customer && customerChosen_)
        customerChosen_(*result.customer);
    // An empty message means nothing about the recall needs pointing out, so no box is shown.
    const QString notice = result.message();
    if (notice.isEmpty())
        co_return;
    // Left-out lines and kept prices change what the customer pays: the cashier confirms having read it.
    auto* box = new QMessageBox(QMessageBox::Information, tr("Saved order recalled"), notice + QLatin1Char('.'),
                                QMessageBox::Ok, screen_);
    box->setObjectName(QStringLiteral("recallNoticeDialog"));
    box->setTextFormat(Qt::PlainText);
    // open() does not block, and WA_DeleteOnClose frees the box once the cashier confirms.
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->open();
}
