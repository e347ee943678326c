#pragma once

#include "selling/StoredSale.h"

#include <QList>
#include <QString>
#include <optional>
#include <qcoro/qcorotask.h>
#include <stdexcept>

class CartProvider;
class ReceiptPrinter;

// A sale or refund the database could not store (disk full, read-only data file, I/O error). Nothing of it was
// written and the cart is as it was; what() is the message for the cashier: what happened and what to do.
class NotStoredError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The cashier's words for a failed store of a "sale" or a "refund", from the database's error text.
QString notStoredMessage(const QString& what, const QString& databaseError);

// Stores the cart as a sale: the invoice row (isSent 0), its priced sale (SaleReceipts) and the product-sales tally
// in one transaction, so a failure stores none of them; then refreshes the unsent counter, empties the cart's lines,
// starts the next sale (service charge, notes and tendered amounts reset) and, for cash, leaves the change to hand back
// in the cart. Amounts are stored as the cents of the cart's priced sale. A pay-later sale stores 0 as cash and card
// tendered. Throws when nothing was stored (empty cart: "The cart is empty", no customer; NotStoredError when the
// database could not write); the cart is then unchanged.
StoredSale storeSale(CartProvider& cart);

// The one routine behind every way of paying: stores the sale (storeSale), then prints the receipt and the
// order ticket as configured. Printing never undoes or fails a stored sale. A second call while one runs
// throws (no double sale). printer may be null (nothing is printed).
QCoro::Task<InvoiceModel> ProcessPayment(CartProvider& cart, ReceiptPrinter* printer);

// What stops a refund before the PIN is asked for: "Please select customer", "Please select Valid Reason" or
// "The cart is empty".
std::optional<QString> refundProblem(const CartProvider& cart);

// Stores the cart as a refund (isRefund 1, with its priced sale, never touching the product-sales tally; a
// "PayLater" cart is paid back as "CASH"), refreshes the unsent counter, empties the lines and starts the next sale.
// Throws when refundProblem() has an answer or the row cannot be stored.
StoredSale storeRefund(CartProvider& cart);

// Stores the refund, then prints the refund receipt; printer may be null.
QCoro::Task<InvoiceModel> ProcessRefund(CartProvider& cart, ReceiptPrinter* printer);
