#pragma once

#include <QtGlobal>
#include <cmath>

// Money is kept as double amounts (the stored rows and the documents carry doubles), but every amount that is
// shown, stored, sent or printed is first rounded to the cent here, once, half away from zero, so that the screen,
// the dialogs, the row, the documents and the receipt agree to the cent.
namespace money {

// Whole cents of amount, half away from zero. The product first drops the binary noise below a millionth of a
// cent, so 1.005 (stored as 1.00499999...) gives 101 cents, as it reads.
inline qint64 toCents(double amount) {
    const double cents = std::round(amount * 100.0 * 1e6) / 1e6;
    return static_cast<qint64>(std::llround(cents));
}

inline double fromCents(qint64 cents) {
    return static_cast<double>(cents) / 100.0;
}

// amount rounded to the cent.
inline double round(double amount) {
    return fromCents(toCents(amount));
}

} // namespace money
