#pragma once

namespace escpos {

enum class PosAlign { Left, Center, Right };

// The text attributes the generator tracks; a command is sent only when one of them changes.
struct PosStyles {
    PosAlign align = PosAlign::Left;
    bool bold = false;
    bool underline = false;
    int height = 1; // 1..8, character height multiplier
    int width = 1;  // 1..8, character width multiplier

    bool operator==(const PosStyles&) const = default;

    // The named styles every receipt line uses.
    static PosStyles title() { return {PosAlign::Center, true, false, 2, 1}; }
    static PosStyles centred() { return {PosAlign::Center}; }
    static PosStyles centredBold() { return {PosAlign::Center, true}; }
    static PosStyles right() { return {PosAlign::Right}; }
    static PosStyles rightBold() { return {PosAlign::Right, true}; }
    static PosStyles column() { return {}; }
    static PosStyles columnRight() { return {PosAlign::Right}; }
    static PosStyles columnRightUnderlined() { return {PosAlign::Right, false, true}; }
};

} // namespace escpos
