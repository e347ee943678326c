/*
 * Splits a scale label into its item code and its weight in kilograms, trying the 13-digit form
 * before the 12-digit one; any other input gives no value.
 */
#include "selling/WeightBarcode.h"

#include <QRegularExpression>

std::optional<WeightBarcode> parseEmbeddedWeightBarcode(const QString& code) {
    static const QRegularExpression ean13(QStringLiteral("^(20|02)\\d{11}$"));
    static const QRegularExpression upcA(QStringLiteral("^2\\d{11}$"));

    // Example: 2012345012348 gives item code 12345 and 01234 grams, so a weight of 1.234 kg.
    if (code.size() == 13 && ean13.match(code).hasMatch()) {
        // prefix (2) | item code (5) | grams (5) | check digit (1)
        return WeightBarcode{QStringLiteral("EAN-13"), code.mid(2, 5), code.mid(7, 5).toInt() / 1000.0};
    }
    if (code.size() == 12 && upcA.match(code).hasMatch()) {
        // number system (1) | item code (5) | grams (5) | check digit (1)
        return WeightBarcode{QStringLiteral("UPC-A"), code.mid(1, 5), code.mid(6, 5).toInt() / 1000.0};
    }
    return std::nullopt;
}
