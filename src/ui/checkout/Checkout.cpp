#include "ui/checkout/Checkout.h"

#include "selling/CartProvider.h"
#include "selling/PaymentProcess.h"
#include "ui/checkout/CardCheckoutDialog.h"
#include "ui/checkout/CheckoutDialog.h"
#include "ui/common/Feedback.h"

#include <QCoreApplication>
#include <QCoro/QCoroSignal>
#include <QPointer>

namespace {

template <typename Dialog> QCoro::Task<bool> runDialog(QWidget* parent, CartProvider& cart, PaymentRunner pay) {
    // Deleted only after its finished() has reached us: QCoro delivers the signal queued to the dialog, and a
    // dialog deleted on close would swallow it.
    auto* dialog = new Dialog(cart, std::move(pay), parent);
    dialog->open();
    const int result = co_await qCoro(dialog, &QDialog::finished);
    dialog->deleteLater();
    co_return result == QDialog::Accepted;
}

} // namespace

QCoro::Task<bool> runCashCheckout(QWidget* parent, CartProvider& cart, PaymentRunner pay) {
    co_return co_await runDialog<CheckoutDialog>(parent, cart, std::move(pay));
}

QCoro::Task<bool> runCardCheckout(QWidget* parent, CartProvider& cart, PaymentRunner pay) {
    co_return co_await runDialog<CardCheckoutDialog>(parent, cart, std::move(pay));
}

QCoro::Task<bool> runCashCheckout(QWidget* parent, CartProvider& cart, ReceiptPrinter* printer) {
    co_return co_await runCashCheckout(parent, cart, processPaymentRunner(parent, cart, printer));
}

QCoro::Task<bool> runCardCheckout(QWidget* parent, CartProvider& cart, ReceiptPrinter* printer) {
    co_return co_await runCardCheckout(parent, cart, processPaymentRunner(parent, cart, printer));
}

PaymentRunner processPaymentRunner(QWidget* context, CartProvider& cart, ReceiptPrinter* printer) {
    QPointer<QWidget> where(context);
    return [where, &cart, printer]() -> QCoro::Task<void> {
        try {
            co_await ProcessPayment(cart, printer);
        } catch (const NotStoredError& e) {
            // Says what happened and what to do in the cashier's words; the dialog stays open for another try.
            if (where)
                showCustomSnackBar(where, QString::fromUtf8(e.what()));
            throw;
        } catch (const std::exception& e) {
            // The dialog stays open for another try; the cashier must know the sale was not stored.
            if (where)
                showCustomSnackBar(where,
                                   QCoreApplication::translate("Checkout", "Error: ") + QString::fromUtf8(e.what()));
            throw;
        }
    };
}
