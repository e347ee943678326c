#include "ui/common/Theme.h"

#include <QApplication>
#include <QFont>
#include <QPalette>
#include <QStyleFactory>

QPalette darkPalette() {
    QPalette p;
    const QColor background(ThemeColors::background);
    const QColor card(ThemeColors::card);
    const QColor primary(ThemeColors::primary);
    p.setColor(QPalette::Window, background);
    p.setColor(QPalette::WindowText, Qt::white);
    p.setColor(QPalette::Base, QColor("#1E1E1E"));
    p.setColor(QPalette::AlternateBase, card);
    p.setColor(QPalette::Text, Qt::white);
    p.setColor(QPalette::PlaceholderText, QColor(255, 255, 255, 120));
    p.setColor(QPalette::Button, card);
    p.setColor(QPalette::ButtonText, Qt::white);
    p.setColor(QPalette::Highlight, primary);
    p.setColor(QPalette::HighlightedText, Qt::white);
    p.setColor(QPalette::ToolTipBase, card);
    p.setColor(QPalette::ToolTipText, Qt::white);
    p.setColor(QPalette::Link, primary);
    p.setColor(QPalette::BrightText, QColor(ThemeColors::alertRed));
    p.setColor(QPalette::Disabled, QPalette::Text, QColor(255, 255, 255, 90));
    p.setColor(QPalette::Disabled, QPalette::ButtonText, QColor(255, 255, 255, 90));
    p.setColor(QPalette::Disabled, QPalette::WindowText, QColor(255, 255, 255, 90));
    return p;
}

QPalette lightPalette() {
    QPalette p;
    p.setColor(QPalette::Window, Qt::white);
    p.setColor(QPalette::WindowText, Qt::black);
    p.setColor(QPalette::Base, Qt::white);
    p.setColor(QPalette::Text, Qt::black);
    p.setColor(QPalette::Button, QColor("#EEEEEE"));
    p.setColor(QPalette::ButtonText, Qt::black);
    p.setColor(QPalette::Highlight, QColor(ThemeColors::primary));
    p.setColor(QPalette::HighlightedText, Qt::white);
    return p;
}

namespace {

// Controls are sized for fingers on a counter touch screen: at least 48 px tall, generous padding.
const char* styleSheet = R"(
QWidget { font-size: 13pt; }
QPushButton {
    background: #2196F3; color: white; border: none; border-radius: 6px;
    min-height: 48px; padding: 0 20px; font-size: 14pt; font-weight: 600;
}
QPushButton:hover { background: #42A5F5; }
QPushButton:pressed { background: #1976D2; }
QPushButton:disabled { background: #455A64; color: rgba(255,255,255,0.5); }
QPushButton[flat="true"] { background: transparent; color: #2196F3; }
QLineEdit, QComboBox, QSpinBox, QDoubleSpinBox, QDateEdit {
    min-height: 44px; padding: 0 12px; border: 1px solid #555; border-radius: 6px;
    background: #1E1E1E; color: white; selection-background-color: #2196F3;
}
QLineEdit:focus, QComboBox:focus { border: 2px solid #2196F3; }
QCheckBox, QRadioButton { min-height: 40px; spacing: 12px; }
QCheckBox::indicator, QRadioButton::indicator { width: 24px; height: 24px; }
QScrollBar:vertical { width: 16px; }
QScrollBar:horizontal { height: 16px; }
QHeaderView::section { background: #2C2C2C; color: white; padding: 8px; border: none; font-weight: 600; }
QTableView, QListView, QTreeView { background: #1E1E1E; alternate-background-color: #252525; gridline-color: #333; }
QDialog { background: #2C2C2C; }
QToolTip { color: white; background: #2C2C2C; border: 1px solid #555; }
)";

} // namespace

void applyDarkTheme(QApplication& app) {
    app.setStyle(QStyleFactory::create(QStringLiteral("Fusion")));
    app.setPalette(darkPalette());
    QFont font = app.font();
    font.setPointSize(13);
    app.setFont(font);
    app.setStyleSheet(QString::fromLatin1(styleSheet));
}
