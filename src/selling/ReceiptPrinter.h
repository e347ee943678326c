#pragma once

#include "models/CustomerModel.h"
#include "models/ProductModel.h"
#include "selling/StoredSale.h"

#include <QList>
#include <optional>
#include <qcoro/qcorotask.h>

// Prints what payment processing and refunds hand over, once the sale or refund is stored. Implemented by the
// printing module (receipt and order-ticket layouts, transports, its own message bar for printer errors).
// Implementations report printer failures themselves and must not empty the cart: by the time they run it was
// already emptied and may hold the next customer's lines. Every figure they print comes from the stored sale (its
// row and its priced sale); they compute none.
class ReceiptPrinter {
public:
    virtual ~ReceiptPrinter() = default;

    // The customer receipt of a sale (called when a receipt printer address is set).
    virtual QCoro::Task<> printReceipt(StoredSale sale) = 0;
    // The order ticket (called when an order printer address is set and "Print Order on Checkout" is true).
    virtual QCoro::Task<> printOrder(StoredSale sale) = 0;
    // The refund receipt (always called after a refund).
    virtual QCoro::Task<> printRefundReceipt(StoredSale sale) = 0;
    // The order ticket of an order put aside, headed as a saved order (called when an order printer address is
    // set and "Print Save Order" is true). reference and dateTime name the saved order on the ticket.
    virtual QCoro::Task<> printSavedOrder(QList<ProductModel> lines, QString reference, QString dateTime,
                                          std::optional<CustomerModel> customer, QString notes) {
        Q_UNUSED(lines);
        Q_UNUSED(reference);
        Q_UNUSED(dateTime);
        Q_UNUSED(customer);
        Q_UNUSED(notes);
        co_return;
    }
};
