#pragma once

#include "selling/PaymentProcess.h"

#include <stdexcept>

class AppDatabase;

// Why a stored sale's receipt cannot be rebuilt: its document does not decode, a number in it is not a number,
// or its customer code names no customer.
class ReprintError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Rebuilds the receipt of a stored sale or refund from its row: the lines from the document's order lines (each
// one the catalogue product of its stock id with the price, quantity, discount and name the sale had), the
// customer from the document's customer code. Products no longer in the catalogue are left out (and logged), so
// the receipt shows the remaining lines. A sale document carries its order in "param"[0] ("orderlines",
// "custName"), a refund document in "param" ("orderlines" with ProductID, ProductName, UnitPrice and Quantity,
// "customercode"). Throws ReprintError; reads only, changes nothing.
StoredSale rebuildStoredSale(AppDatabase& db, const InvoiceModel& invoice);
