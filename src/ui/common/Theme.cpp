/*
 * Builds the application's look from three pieces: a dark palette for whatever the style sheet
 * does not reach, a named-colour table, and a style sheet template in which colours are written as
 * @name. themeStyleSheet() turns the template into the real sheet by swapping each @name for its
 * table value. applyDarkTheme() installs the Fusion style, the palette, a 13 pt font and that
 * sheet on the application, in that order. showDataColours() gives a single button colours that
 * come from data rather than from the theme.
 */
#include "ui/common/Theme.h"

#include <algorithm>

#include <QApplication>
#include <QColor>
#include <QFont>
#include <QPalette>
#include <QPushButton>
#include <QRegularExpression>
#include <QStyleFactory>

// Sets the roles Fusion paints from: window and card backgrounds, white text, the primary colour
// for selection and links, and a dimmer white for disabled text; shared colours come from
// ThemeColors so that palette, sheet and paint code agree.
QPalette darkPalette() {
    QPalette p;
    const QColor background(ThemeColors::background);
    const QColor card(ThemeColors::card);
    const QColor primary(ThemeColors::primary);
    p.setColor(QPalette::Window, background);
    p.setColor(QPalette::WindowText, Qt::white);
    // This is the same value as the sheet's field colour, so inputs the sheet does not style look
    // like those it does; changing one calls for changing the other.
    p.setColor(QPalette::Base, QColor("#1E1E1E"));
    p.setColor(QPalette::AlternateBase, card);
    p.setColor(QPalette::Text, Qt::white);
    // Alpha 120 of 255 makes placeholder text a little under half as opaque as normal text;
    // disabled text below uses 90.
    p.setColor(QPalette::PlaceholderText, QColor(255, 255, 255, 120));
    p.setColor(QPalette::Button, card);
    p.setColor(QPalette::ButtonText, Qt::white);
    p.setColor(QPalette::Highlight, primary);
    p.setColor(QPalette::HighlightedText, Qt::white);
    p.setColor(QPalette::ToolTipBase, card);
    p.setColor(QPalette::ToolTipText, Qt::white);
    p.setColor(QPalette::Link, primary);
    // BrightText takes the same red as the sheet's alert bars.
    p.setColor(QPalette::BrightText, QColor(ThemeColors::alertRed));
    // Only these three roles get a disabled form; every other role keeps whatever the palette
    // holds for the disabled group.
    p.setColor(QPalette::Disabled, QPalette::Text, QColor(255, 255, 255, 90));
    p.setColor(QPalette::Disabled, QPalette::ButtonText, QColor(255, 255, 255, 90));
    p.setColor(QPalette::Disabled, QPalette::WindowText, QColor(255, 255, 255, 90));
    return p;
}

// A white palette with black text and the primary colour for selection; it sets eight roles and
// leaves the rest as the default QPalette holds them.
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

// Every colour the sheet uses, by the name the sheet writes as @name. Colours shared with paint code come from
// ThemeColors.
struct NamedColour {
    // name is matched against the letters after @; value is written into the sheet in its place
    // exactly as given, with no check that it is a valid colour.
    const char* name;
    const char* value;
};
// Searched linearly for every token, so order does not matter, but a duplicated name always
// resolves to its first entry. Names must hold only letters, because the token pattern stops at
// the first character that is not a letter.
const NamedColour sheetColours[] = {
    {"background", ThemeColors::background},
    {"card", ThemeColors::card},
    {"primary", ThemeColors::primary},
    {"primaryDark", ThemeColors::primaryDark},
    {"primaryLight", "#42A5F5"},
    {"primaryHover", "#1E88E5"},
    {"barBlue", "#1565C0"},
    {"deepBlue", ThemeColors::splashBlue},
    {"paleBlue", "#90CAF9"},
    {"pink", ThemeColors::pink},
    {"field", "#1E1E1E"},
    {"fieldBorder", "#555555"},
    {"readOnlyField", "#262626"},
    {"gridLine", "#333333"},
    {"alternateRow", "#252525"},
    {"disabledButton", "#455A64"},
    {"toolHover", "#2C3E50"},
    {"drawerText", "#EEEEEE"},
    {"danger", "#C62828"},
    {"dangerHover", "#D32F2F"},
    {"go", "#2E7D32"},
    {"goHover", "#388E3C"},
    {"errorSoft", "#EF9A9A"},
    {"errorStrong", "#EF5350"},
    {"errorBright", "#FF6B6B"},
    {"muted", "#90A4AE"},
    {"note", "#A0A0A0"},
    {"ink", "#1B1B1B"},
    {"changeDue", "#FFF176"},
    {"chargeNotice", "#FFB74D"},
    {"snackBar", "#323232"},
    {"alert", ThemeColors::alertRed},
    {"waitDialog", "#424242"},
    {"optionCard", "#2B2F36"},
    {"displayCard", "#1F1F1F"},
    {"preview", "#3A3A3A"},
    {"paper", "#FFFFFF"},
    {"paperField", "#F5F5F5"},
    {"paperFieldBorder", "#BDBDBD"},
    {"paperInk", "#212121"},
    {"switchOff", "#E0E0E0"},
    {"switchOffText", ThemeColors::switchOffText},
};

// The whole look of the till. Widgets only name themselves (object name) or say what they are (the "role"
// property); the rules for them live here. Rules for one kind of widget come after the general ones: where two rules
// are equally specific the later one wins, as a widget's own rule did over these general ones.
// Controls are sized for fingers on a counter touch screen: at least 48 px tall, generous padding.
const char* styleSheetTemplate = R"(
QWidget { font-size: 13pt; }
QPushButton {
    background: @primary; color: white; border: none; border-radius: 6px;
    min-height: 48px; padding: 0 20px; font-size: 14pt; font-weight: 600;
}
QPushButton:hover { background: @primaryLight; }
QPushButton:pressed { background: @primaryDark; }
QPushButton:disabled { background: @disabledButton; color: rgba(255,255,255,0.5); }
QPushButton[flat="true"] { background: transparent; color: @primary; }
QLineEdit, QComboBox, QSpinBox, QDoubleSpinBox, QDateEdit {
    min-height: 44px; padding: 0 12px; border: 1px solid @fieldBorder; border-radius: 6px;
    background: @field; color: white; selection-background-color: @primary;
}
QLineEdit:focus, QComboBox:focus { border: 2px solid @primary; }
QCheckBox, QRadioButton { min-height: 40px; spacing: 12px; }
QCheckBox::indicator, QRadioButton::indicator { width: 24px; height: 24px; }
QScrollBar:vertical { width: 16px; }
QScrollBar:horizontal { height: 16px; }
QHeaderView::section { background: @card; color: white; padding: 8px; border: none; font-weight: 600; }
QTableView, QListView, QTreeView { background: @field; alternate-background-color: @alternateRow; gridline-color: @gridLine; }
QDialog { background: @card; }
QToolTip { color: white; background: @card; border: 1px solid @fieldBorder; }

/* Headings */
QLabel[role="dialogHeading"] { font-size: 18pt; font-weight: 600; }
QLabel[role="sectionHeading"], QLabel[role="subHeading"] { font-size: 20px; font-weight: bold; }
QLabel[role="sectionHeading"] { margin-top: 8px; }
QLabel#formTitle { font-size: 22px; font-weight: bold; }
QLabel#previewCaption { font-size: 18px; font-weight: bold; }
QLabel#updateWhatsNew { font-weight: bold; }
QLabel#diagnosticsPath { font-weight: 600; }

/* Messages */
QLabel#savedOrdersError { color: @errorSoft; }
QLabel#uploadErrorDetail { color: @errorSoft; font-size: 15px; }
QLabel#pinWaitLabel { color: @errorSoft; font-weight: 600; }
#customerFormDialog QLabel#customerNameError, #customerFormDialog QLabel#saveError { color: @errorStrong; }
QLabel#amountError { color: @errorBright; }
#SalesLogScreen QLabel#emptyLabel { color: @muted; }
QLabel#displaysNote { color: @note; }
QLabel#customSnackBar { background: @alert; color: white; font-size: 20pt; padding: 12px 16px; border-radius: 4px; }
QLabel#messageBar { background: @snackBar; color: white; font-size: 14pt; padding: 14px 24px; }
QDialog#processingDialog { background: @waitDialog; border-radius: 12px; }

/* App bars */
#appBar { background: @barBlue; }
#appBar QLabel { color: white; }
#appBar[role="settingsBar"] QToolButton, #appBar[role="settingsBar"] QPushButton { color: white; }
#appBar[role="settingsBar"] QToolButton#backButton { font-size: 24px; }
QLabel#appBarTitle { font-size: 24px; font-weight: bold; }
QToolButton[role="appBarAction"] { color: white; font-size: 24px; border-radius: 6px; }
QToolButton[role="appBarAction"]:hover { background: @primaryDark; }
QToolButton#helpButton { font-weight: bold; }
QLabel#scanArea {
    background: @deepBlue; border: 2px dashed @paleBlue; border-radius: 6px;
    font-size: 17px; font-weight: bold; padding: 6px 12px;
}
QPushButton#unsentIndicator {
    background: @deepBlue; color: white; font-size: 15px; padding: 8px 14px; border-radius: 6px;
}
QPushButton#unsentIndicator:hover { background: @primaryDark; }
QPushButton[role="appBarButton"] { background: @deepBlue; padding: 8px 14px; }

/* The sales screen's menu */
#drawerPanel { background: @field; border-right: 1px solid @gridLine; }
#drawerPanel QPushButton {
    text-align: left; padding: 12px 20px; border: none; background: transparent; font-size: 17px; color: @drawerText;
}
#drawerPanel QPushButton:hover, #drawerPanel QPushButton:focus { background: @toolHover; }
QLabel#drawerHeader { background: @barBlue; color: white; font-size: 24px; font-weight: bold; padding: 28px 20px; }
QScrollArea#drawerEntries, #drawerList { background: transparent; }

/* Selling screens */
QToolButton[role="panelTool"], QToolButton#savedOrdersButton { border-radius: 6px; }
QToolButton[role="panelTool"]:hover, QToolButton#savedOrdersButton:hover { background: @toolHover; }
QToolButton[role="panelTool"] { font-size: 22px; }
QLineEdit#searchField { font-size: 18px; padding: 4px 12px; }
QPushButton#deleteAllButton {
    background: @danger; color: white; font-weight: bold; padding: 6px 14px; border-radius: 4px;
}
QPushButton#deleteAllButton:hover { background: @dangerHover; }
QListView#cartLines { background: transparent; }
AmountButton { border-radius: 10px; min-height: 116px; padding: 4px; }
AmountButton[tone="go"] { background: @go; }
AmountButton[tone="go"]:hover { background: @goHover; }
AmountButton[tone="stop"] { background: @danger; }
AmountButton[tone="stop"]:hover { background: @dangerHover; }
AmountButton:disabled, AmountButton:disabled:hover { background: @disabledButton; }
AmountButton QLabel[role="amount"] { color: white; font-size: 38px; font-weight: bold; }
AmountButton QLabel[role="caption"] { color: white; font-size: 18px; font-weight: bold; letter-spacing: 1px; }
AmountButton QLabel#checkoutLabel { letter-spacing: 2px; }
QLabel#changeDue {
    background: @changeDue; color: @ink; font-size: 30px; font-weight: bold; border-radius: 8px; padding: 6px;
}
QLabel#serviceChargeNotice {
    background: @chargeNotice; color: @ink; font-size: 18px; font-weight: bold; border-radius: 6px; padding: 4px;
}
QFrame[role="optionCard"] { background: @optionCard; border-radius: 8px; }
QPushButton[role="salesCategory"]:checked { background: @barBlue; color: white; font-weight: bold; }
QPushButton[role="categoryCard"] { font-weight: bold; border-radius: 8px; }
#ViewSavedOrdersDialog QPushButton#deleteButton { background: @danger; color: white; padding: 0 24px; }
#ViewSavedOrdersDialog QPushButton#recallButton { background: @go; color: white; padding: 0 32px; font-weight: bold; }

/* Customers */
QLineEdit#customerCodeField { color: @muted; background: @readOnlyField; }

/* Printing and order displays */
QScrollArea#previewScroll { background: @preview; }
QWidget[role="displayCard"] { background: @displayCard; border-radius: 10px; }
QLabel[role="displayAddress"] { font-family: monospace; font-size: 14px; }
QCheckBox#displaysSwitch { font-size: 18px; }

/* Sign-in: the card is white in the dark application, so its controls get their own light look. */
QFrame#signInCard { background: @paper; border-radius: 28px; }
QFrame#signInCard QLineEdit {
    background: @paperField; color: @paperInk; border: 1px solid @paperFieldBorder; border-radius: 10px;
    min-height: 52px; padding: 0 16px; font-size: 15pt; lineedit-password-character: 8226;
}
QFrame#signInCard QLineEdit:focus { border: 2px solid @primary; background: @paper; }
QPushButton#SigninBtn {
    background: @primary; color: white; border-radius: 10px; min-height: 56px; font-size: 16pt; font-weight: 600;
}
QPushButton#SigninBtn:hover { background: @primaryHover; }
QPushButton#SigninBtn:pressed { background: @barBlue; }
QPushButton#SigninBtn:disabled { background: @paleBlue; }
QPushButton#onlineModeButton, QPushButton#offlineModeButton {
    background: @switchOff; color: @switchOffText; border-radius: 0; min-height: 48px; font-size: 13pt;
    font-weight: 600; padding: 0 18px;
}
QPushButton#onlineModeButton { border-top-left-radius: 24px; border-bottom-left-radius: 24px; }
QPushButton#offlineModeButton { border-top-right-radius: 24px; border-bottom-right-radius: 24px; }
QPushButton#onlineModeButton:checked { background: @primary; color: white; }
QPushButton#offlineModeButton:checked { background: @pink; color: white; }
QLabel#signInTitle { color: @paperInk; font-size: 20pt; font-weight: 700; }

/* The splash screen */
QLabel#splashTitle { color: white; font-size: 34pt; font-weight: bold; }
QLabel#splashSubtitle { color: white; font-size: 16pt; }
)";

} // namespace

// The result is rebuilt on every call, and only the pattern is compiled once; apart from the
// tokens, the template's text comes through unchanged.
QString themeStyleSheet() {
    // Replaces each @name by its colour; a name the table lacks stays as written, which the theme's test catches.
    static const QRegularExpression token(QStringLiteral("@([A-Za-z]+)"));
    // Latin-1 decoding maps each byte of the template to one character.
    const QString sheet = QString::fromLatin1(styleSheetTemplate);
    QString out;
    out.reserve(sheet.size());
    // copied marks how much of the template is already in out; each match appends the text from
    // there up to the token, then the colour, and then moves past the token.
    qsizetype copied = 0;
    // The pattern takes the whole run of letters, so "@primaryDark" is looked up as primaryDark
    // and never as primary followed by "Dark". For "background: @card; color" the step appends
    // "background: ", then card's value, and copied moves to the ";".
    for (auto it = token.globalMatch(sheet); it.hasNext();) {
        const QRegularExpressionMatch m = it.next();
        out += QStringView(sheet).mid(copied, m.capturedStart() - copied);
        const QString name = m.captured(1);
        const auto known = std::find_if(std::begin(sheetColours), std::end(sheetColours),
                                        [&](const NamedColour& c) { return name == QLatin1String(c.name); });
        // m.captured(0) is the whole token including its @, so an unknown name is written back
        // exactly as it appeared.
        out += known != std::end(sheetColours) ? QString::fromLatin1(known->value) : m.captured(0);
        copied = m.capturedEnd();
    }
    // Appends the tail after the last token; when there are no tokens at all, this is the whole
    // template.
    out += QStringView(sheet).mid(copied);
    return out;
}

// The button's own sheet overrides the application sheet's QPushButton rule for that button only,
// and replaces any sheet set on it before. QColor::name() gives #RRGGBB, so any alpha in the given
// colours is dropped.
void showDataColours(QPushButton* button, const QColor& background, const QColor& text) {
    button->setStyleSheet(
        QStringLiteral("QPushButton { background: %1; color: %2; }").arg(background.name(), text.name()));
}

void applyDarkTheme(QApplication& app) {
    // Fusion draws from the palette in the same way on every platform, so the dark palette set
    // next looks the same everywhere.
    app.setStyle(QStyleFactory::create(QStringLiteral("Fusion")));
    // The palette is set after the style, so the style's own standard palette does not replace it.
    app.setPalette(darkPalette());
    QFont font = app.font();
    // 13 pt matches the sheet's rule for every QWidget, so text measured from the application font
    // agrees with what the sheet draws.
    font.setPointSize(13);
    app.setFont(font);
    // The sheet is applied last, and its rules take precedence over the palette for the widgets
    // and properties they name.
    app.setStyleSheet(themeStyleSheet());
}
