/*
 * Turns a scanned code into a ScanOutcome for the sales screen. handleScannedCode first tries the
 * code as a scale label, looking up its item code with the weight as quantity, then falls back to
 * the whole code. processScannedBarcode does each lookup and picks the action from how many
 * products carry the code.
 */
#include "selling/BarcodeLookup.h"

#include "common/Log.h"
#include "selling/WeightBarcode.h"
#include "store/ProductsRepository.h"

#include <QCoreApplication>

ScanOutcome processScannedBarcode(AppDatabase& db, const QString& code, double quantity) {
    cl(QStringLiteral("Scanned Barcode: ") + code);
    QList<ProductModel> rows = ProductsRepository(db).findModelsByBarCode(code);
    ScanOutcome outcome;
    // Two or more matches cannot be told apart here, so the outcome carries them all and adds
    // nothing.
    if (rows.size() >= 2) {
        outcome.action = ScanOutcome::Action::ChooseProduct;
        outcome.products = std::move(rows);
    } else if (rows.size() == 1) {
        outcome.action = ScanOutcome::Action::AddToCart;
        outcome.product = rows.first();
        outcome.quantity = quantity;
    } else {
        outcome.action = ScanOutcome::Action::NotFound;
        outcome.message = QCoreApplication::translate("BarcodeLookup", "No record found for the given barcode!");
    }
    return outcome;
}

ScanOutcome handleScannedCode(AppDatabase& db, const QString& code) {
    if (const auto weight = parseEmbeddedWeightBarcode(code)) {
        ScanOutcome byItem = processScannedBarcode(db, weight->sku, weight->weightKg);
        if (byItem.action != ScanOutcome::Action::NotFound)
            return byItem;
        // A product whose own barcode merely looks like a scale label is still found.
    }
    // Reached also when a scale label's item code matched nothing; an empty code gives the default
    // Ignore outcome.
    if (code.isEmpty())
        return {};
    return processScannedBarcode(db, code, 0);
}
