#pragma once

#include <QString>

// A number in its shortest decimal form, always with a decimal point: 5 gives "5.0", 12.5 gives "12.5",
// 0.1 + 0.2 gives "0.30000000000000004". Tiles and cart rows show stock, prices and quantities this way.
QString defaultDecimal(double value);
