#pragma once

#include <QtGlobal>
#include <cmath>

// Money is kept as double amounts (the stored rows and the documents carry doubles), but every amount that is
// shown, stored, sent or printed is first rounded to the cent here, once, half away from zero, so that the screen,
// the dialogs, the row, the documents and the receipt agree to the cent.
namespace money {

// The largest amount in cents the till computes with (9,999,999,999,999.99). Amounts beyond it (a wild price from
// the catalogue, a product of two large numbers) are held at it, so that sums and differences of a few amounts
// stay exact in whole cents and never overflow.
inline constexpr qint64 maxCents = 999'999'999'999'999;

// Whole cents of amount, half away from zero. The product first drops the binary noise below a millionth of a
// cent, so 1.005 (stored as 1.00499999...) gives 101 cents, as it reads. Not a number gives 0; anything beyond
// maxCents, infinities included, gives +-maxCents.
inline qint64 toCents(double amount) {
    if (std::isnan(amount))
        return 0;
    const double cents = std::round(amount * 100.0 * 1e6) / 1e6;
    if (!(std::abs(cents) < static_cast<double>(maxCents)))
        return cents < 0 ? -maxCents : maxCents;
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
