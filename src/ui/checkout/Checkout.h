#pragma once

#include "ui/checkout/PaymentRunner.h"

#include <QCoro/QCoroTask>

class CartProvider;
class ReceiptPrinter;
class QWidget;

// Entry points of the checkout for the sales screen. Each opens its dialog over parent (modal, opened with
// open()), completes when the dialog is closed and answers whether a sale was stored. Pay-later needs no dialog:
// the sales screen calls ProcessPayment itself.

// The cash checkout (payment type "CASH"). printer may be null (nothing is printed).
QCoro::Task<bool> runCashCheckout(QWidget* parent, CartProvider& cart, ReceiptPrinter* printer);
// The card checkout with its approval dialog (payment type "CARD").
QCoro::Task<bool> runCardCheckout(QWidget* parent, CartProvider& cart, ReceiptPrinter* printer);

// The same with the way of storing the sale given (tests, or a caller with its own payment routine).
QCoro::Task<bool> runCashCheckout(QWidget* parent, CartProvider& cart, PaymentRunner pay);
QCoro::Task<bool> runCardCheckout(QWidget* parent, CartProvider& cart, PaymentRunner pay);

// The payment routine the dialogs use by default: ProcessPayment on the cart with the given printer. A failure
// is also shown to the cashier in the message bar of context before it is passed on.
PaymentRunner processPaymentRunner(QWidget* context, CartProvider& cart, ReceiptPrinter* printer);
