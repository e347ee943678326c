#pragma once

#include <QString>
#include <optional>

namespace escpos {

// One paper width of the receipt printer: printable dots and the characters of font A that fit on a line.
struct PaperProfile {
    int widthDots = 372;
    int charsPerLine = 32;

    double dotsPerChar() const { return double(widthDots) / charsPerLine; }

    static PaperProfile mm58() { return {372, 32}; }
    static PaperProfile mm80() { return {558, 48}; }
    // The "100 mm" setting is narrower than "80 mm": 503 dots, 42 characters.
    static PaperProfile mm100() { return {503, 42}; }

    // The profile of a width preference text ("58 mm", "80 mm", "100 mm"); nothing for any other text.
    static std::optional<PaperProfile> fromWidthSetting(const QString& setting);

    bool operator==(const PaperProfile&) const = default;
};

} // namespace escpos
