/*
 * Turns a double into fixed-notation text with std::to_chars, adds ".0" to whole numbers, and
 * gives translated words for NaN and the infinities.
 */
#include "ui/sales/DecimalText.h"

#include <QCoreApplication>
#include <charconv>
#include <cmath>

QString defaultDecimal(double value) {
    if (!std::isfinite(value))
        return std::isnan(value) ? QCoreApplication::translate("DecimalText", "NaN")
               : value > 0       ? QCoreApplication::translate("DecimalText", "Infinity")
                                 : QCoreApplication::translate("DecimalText", "-Infinity");
    if (value == 0)
        value = 0;    // no "-0.0"
    char buffer[400]; // fixed notation of the largest double needs 309 digits
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed);
    // Without a precision, to_chars writes the shortest digits that read back to the same double,
    // so 12.5 stays "12.5".
    QString text = QString::fromLatin1(buffer, int(result.ptr - buffer));
    // A whole number prints without a point, for example 5 as "5", and becomes "5.0".
    if (!text.contains(QLatin1Char('.')) && !text.contains(QLatin1Char('e')))
        text += QStringLiteral(".0");
    return text;
}
