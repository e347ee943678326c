#pragma once

#include "models/CustomerModel.h"
#include "models/InvoiceModel.h"
#include "models/ProductModel.h"
#include "selling/PricedSale.h"

#include <QList>
#include <optional>

// A sale or refund as stored, with what its receipt and order ticket need: the lines as they were at checkout, the
// priced sale it was charged as, and the customer.
struct StoredSale {
    InvoiceModel invoice; // with the id the database gave it
    QList<ProductModel> lines;
    std::optional<CustomerModel> customer;
    PricedSale priced;
    QString notes; // the order notes the ticket prints
};
