#pragma once

#include <QString>

// Turns keypad digits into an amount with two implied decimals: every non-digit is dropped, the digits are
// read as hundredths and written with exactly two decimals and no grouping ("1250" and "12.50" give "12.50").
// Returns the empty text when no digit is left.
QString formatAmount(const QString& text);

// Writes an amount with exactly two decimals, "." as point and no grouping (en-US "###0.00").
QString formatMoney(double amount);
