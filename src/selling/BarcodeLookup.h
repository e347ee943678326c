#pragma once

#include "models/ProductModel.h"

#include <QList>
#include <QString>

class AppDatabase;

// What the sales screen must do with a scanned code.
struct ScanOutcome {
    enum class Action {
        Ignore,        // nothing was delivered (Enter alone)
        AddToCart,     // add product with quantity (0 = one piece)
        ChooseProduct, // several products carry the code: show exactly these in the grid, add nothing
        NotFound,      // show message
    };
    Action action = Action::Ignore;
    ProductModel product;
    double quantity = 0;
    QList<ProductModel> products;
    QString message;
};

// Looks code up among the products' barcodes. A database error is thrown to the caller.
ScanOutcome processScannedBarcode(AppDatabase& db, const QString& code, double quantity);

// The scan handler: decodes scale weight codes (the item code is looked up with the weight as quantity, and
// when no product carries the item code the whole code is tried), looks other codes up whole, ignores an
// empty code.
ScanOutcome handleScannedCode(AppDatabase& db, const QString& code);
