#pragma once

#include <QString>

class QComboBox;
class QToolButton;
class QVBoxLayout;
class QWidget;

// Small builders of the touch-sized controls the selling screens share. None of these controls takes the keyboard
// focus: keys reach them through their screen's function keys, and scanner input never lands in them.

// A column layout for a screen's panel: no margins, 10 px between its parts.
QVBoxLayout* panelColumn(QWidget* panel);

// A drop-down list 48 px high.
QComboBox* touchComboBox(const QString& objectName, const QString& toolTip);

// A square glyph button at least 48 x 48 px, without a style of its own.
QToolButton* touchToolButton(const QString& objectName, const QString& glyph, const QString& toolTip);
