#pragma once

class QApplication;
class QColor;
class QPalette;
class QPushButton;
class QString;

// The till's look: Fusion with a dark palette (near-black background, white text, blue primary, dark grey cards,
// blue raised buttons) and one stylesheet with touch-sized controls and large, readable fonts. Widgets take their
// look from that sheet by object name or by their "role" property; none sets a style of its own. The light palette
// exists for completeness; the till always runs dark.
void applyDarkTheme(QApplication& app);
QPalette darkPalette();
QPalette lightPalette();

// The style sheet applyDarkTheme sets, its colour names filled in.
QString themeStyleSheet();

// Colours that arrive with the data (a category's own colours from the back office) cannot be written in the sheet;
// the button's shape still comes from its role there.
void showDataColours(QPushButton* button, const QColor& background, const QColor& text);

namespace ThemeColors {
inline constexpr const char* background = "#121212";
inline constexpr const char* card = "#2C2C2C";
inline constexpr const char* primary = "#2196F3";
inline constexpr const char* primaryDark = "#1976D2";
inline constexpr const char* splashBlue = "#0D47A1"; // blue, shade 900
inline constexpr const char* teal = "#009688";
inline constexpr const char* pink = "#E91E63";
inline constexpr const char* alertRed = "#F44336";
inline constexpr const char* switchOffText = "#616161"; // the sign-in mode switch's unchosen side
} // namespace ThemeColors
