#pragma once

class QApplication;
class QPalette;

// The till's look: Fusion with a dark palette (near-black background, white text, blue primary, dark grey cards,
// blue raised buttons) and one stylesheet with touch-sized controls and large, readable fonts. The light palette
// exists for completeness; the till always runs dark.
void applyDarkTheme(QApplication& app);
QPalette darkPalette();
QPalette lightPalette();

namespace ThemeColors {
inline constexpr const char* background = "#121212";
inline constexpr const char* card = "#2C2C2C";
inline constexpr const char* primary = "#2196F3";
inline constexpr const char* primaryDark = "#1976D2";
inline constexpr const char* splashBlue = "#0D47A1"; // blue, shade 900
inline constexpr const char* teal = "#009688";
inline constexpr const char* pink = "#E91E63";
inline constexpr const char* alertRed = "#F44336";
} // namespace ThemeColors
