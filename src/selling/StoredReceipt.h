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

// Rebuilds the receipt of a stored sale or refund from its row: the figures from the priced sale stored beside it
// (exactly what was charged, whatever the catalogue says today), the lines from the document's order lines, the
// customer from the document's customer code. A row stored before priced sales were kept is priced from its
// document's lines with the stored amount as its grand total; a product gone from the catalogue keeps its line. A sale
// document carries its order in "param"[0] ("orderlines", "custName"), a refund document in "param" ("orderlines" with
// ProductID, ProductName, UnitPrice and Quantity, "customercode"). Throws ReprintError; reads only, changes nothing.
StoredSale rebuildStoredSale(AppDatabase& db, const InvoiceModel& invoice);
