#pragma once

#include "models/CustomerModel.h"
#include "models/ProductModel.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>
#include <optional>
#include <qcoro/qcorotask.h>

class AppDatabase;
class CartProvider;
class ReceiptPrinter;

// Saved orders: a sale put aside (the customer forgot their wallet, a table pays later) and taken up again later on
// this till. A saved order keeps every cart line as it stood (price, quantity, tier price, options), the customer,
// the payment type, the notes and service charge, the user and the time. It stays on the till: it is never
// uploaded and survives restarts, catalogue syncs and sign-ins of the same account.

// A saved order as the saved-orders list shows it.
struct SavedOrderSummary {
    qint64 id = 0;
    QDateTime savedAt;
    QString username;
    QString customerName; // the customer's name as it was when saved ("" without a customer)
    QString custCode;
    QString paymentType;
    int lineCount = 0;
    double total = 0; // the amount due when it was saved
};

// What saving put aside, with what its order ticket prints.
struct SavedOrder {
    qint64 id = 0;
    QString reference; // the 14-digit stamp of the moment it was saved
    QString savedAt;   // the same moment in ISO-8601 local time
    QList<ProductModel> lines;
    std::optional<CustomerModel> customer;
    QString notes;
};

// A line whose catalogue price moved since the order was saved; the saved price stays on the line.
struct PriceChange {
    QString name;
    double savedPrice = 0;
    double cataloguePrice = 0;
};

struct RecallResult {
    qint64 id = 0;
    int linesRecalled = 0;
    QStringList missingProducts; // names of lines left out: their product is no longer in the catalogue
    QList<PriceChange> priceChanges;
    std::optional<CustomerModel> customer; // the order's customer, now the sale's; none when it had none or the
                                           // sale kept its own
    // What the cashier must be told ("" when the order came back whole and unchanged).
    QString message() const;
};

// How a recall treats a cart that already holds lines. For an empty cart both are the same.
enum class RecallMode {
    AddToCart,     // the saved lines join the lines in the cart
    SaveCartFirst, // the cart is saved as an order of its own first, then the saved order fills the empty cart
};

namespace SavedOrders {

// Stores the cart's lines and header as one saved order (one transaction), then empties the lines and resets the
// sale's notes and service charge. Throws, leaving cart and database unchanged, when the cart is empty ("The cart is
// empty"), a payment is being processed, or the database fails.
SavedOrder saveOrder(CartProvider& cart);

// saveOrder, then the order ticket headed as a saved order when "Print Save Order" is on and the order printer has
// an address. A printing failure is logged and never undoes the save. printer may be null.
QCoro::Task<SavedOrder> saveOrderAndPrint(CartProvider& cart, ReceiptPrinter* printer);

// The saved orders of this till, newest first; a non-empty search keeps those whose customer name or code
// contains it (case-insensitive).
QList<SavedOrderSummary> listSavedOrders(AppDatabase& db, const QString& customerSearch = {});
// The same for the till of cart (the screens hold the cart, not the database).
QList<SavedOrderSummary> listSavedOrders(const CartProvider& cart, const QString& customerSearch = {});

// Puts a saved order back into the cart and removes it from the saved orders. Each line is checked against the
// catalogue: a line whose product is gone is left out and listed; a line whose catalogue price changed since saving
// keeps its saved price and is listed too. Lines join the cart's by the rule of adding to the cart, and only at
// the same unit price. Into an empty cart (or with SaveCartFirst) the order's customer, payment type, service
// charge and notes become the sale's; into a cart holding another sale only its lines (and notes) come, the sale's
// customer, payment type and charge stay. Everything is prepared first (the cart's own order with SaveCartFirst,
// the new lines); then saving the cart and removing the order happen in one transaction, then the cart changes: a
// failure (the order is gone, the database fails) changes nothing.
RecallResult recallOrder(CartProvider& cart, qint64 id, RecallMode mode);

// Removes a saved order for good (the screen asks for the PIN first). False when it was already gone.
bool deleteSavedOrder(AppDatabase& db, qint64 id);
bool deleteSavedOrder(const CartProvider& cart, qint64 id);

int countSavedOrders(AppDatabase& db);

} // namespace SavedOrders
