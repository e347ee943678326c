#pragma once

#include <QString>
#include <optional>

// A price-embedded weight code printed by a shop scale, decoded.
struct WeightBarcode {
    QString type;    // "EAN-13" or "UPC-A"
    QString sku;     // the 5-digit item code the catalogue keeps as the product's barcode
    double weightKg; // the weight in kilograms
};

// Decodes scale labels: 13 digits starting with 20 or 02 (EAN-13) and 12 digits starting with 2 (UPC-A).
// The check digit is not verified: scales in the field print labels with wrong ones and the shop still
// has to sell the goods. Anything else gives nothing and is looked up whole.
std::optional<WeightBarcode> parseEmbeddedWeightBarcode(const QString& code);
