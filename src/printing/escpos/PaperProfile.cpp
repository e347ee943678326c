/*
 * Maps the exact width texts to profiles; any other spelling, spacing or case gives nullopt.
 */
#include "printing/escpos/PaperProfile.h"

namespace escpos {

std::optional<PaperProfile> PaperProfile::fromWidthSetting(const QString& setting) {
    if (setting == QLatin1String("58 mm"))
        return mm58();
    if (setting == QLatin1String("80 mm"))
        return mm80();
    if (setting == QLatin1String("100 mm"))
        return mm100();
    return std::nullopt;
}

} // namespace escpos
