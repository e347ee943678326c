#pragma once

#include "printing/escpos/PosStyles.h"

#include <QString>

namespace escpos {

// One cell of a row on the 12-unit grid.
struct PosColumn {
    QString text;
    int width = 12; // grid units, 1..12
    PosStyles styles;
};

} // namespace escpos
