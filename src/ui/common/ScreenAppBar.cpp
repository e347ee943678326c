/*
 * Builds a fixed 64 px top bar on one horizontal layout: the leading back or menu button, the
 * title and a stretch, then whatever the add methods append. Because of the stretch, every added
 * item lands at the right end, in call order. The leading button only emits a signal; a screen
 * calls goBack() to pop itself.
 */
#include "ui/common/ScreenAppBar.h"

#include "ui/common/Navigator.h"
#include "ui/common/TouchControls.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QToolButton>

namespace {
QToolButton* barButton(const QString& objectName, const QString& glyph, const QString& toolTip) {
    // Keys reach the bar's actions through the screen's own shortcuts; the bar never takes the focus.
    QToolButton* button = touchToolButton(objectName, glyph, toolTip);
    // The role property is what the theme's style sheet matches to colour these buttons.
    button->setProperty("role", QStringLiteral("appBarAction"));
    return button;
}
} // namespace

ScreenAppBar::ScreenAppBar(const QString& title, QWidget* parent) : ScreenAppBar(title, Leading::Back, parent) {}

ScreenAppBar::ScreenAppBar(const QString& title, Leading leading, QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("appBar"));
    // Without WA_StyledBackground a plain QWidget does not paint the style sheet's background rule
    // for #appBar.
    setAttribute(Qt::WA_StyledBackground);
    setFixedHeight(64);
    layout_ = new QHBoxLayout(this);
    layout_->setContentsMargins(8, 0, 16, 0);
    layout_->setSpacing(12);

    if (leading == Leading::Menu) {
        back_ = barButton(QStringLiteral("menuButton"), QStringLiteral("\u2630"), tr("Menu (F9)"));
        connect(back_, &QToolButton::clicked, this, &ScreenAppBar::menuRequested);
    } else {
        back_ = barButton(QStringLiteral("backButton"), QStringLiteral("\u2190"), tr("Back (Esc)"));
        connect(back_, &QToolButton::clicked, this, &ScreenAppBar::backRequested);
    }
    layout_->addWidget(back_);

    // The title, and later the scan area, are made without a parent; adding them to the layout
    // makes them children of the bar.
    title_ = new QLabel(title);
    title_->setObjectName(QStringLiteral("appBarTitle"));
    layout_->addWidget(title_);
    layout_->addStretch();
}

QToolButton* ScreenAppBar::addAction(const QString& objectName, const QString& glyph, const QString& toolTip) {
    QToolButton* button = barButton(objectName, glyph, toolTip);
    layout_->addWidget(button);
    return button;
}

void ScreenAppBar::addWidget(QWidget* widget) {
    layout_->addWidget(widget);
}

QLabel* ScreenAppBar::addScanArea(const QString& toolTip) {
    auto* area = new QLabel(tr("SCAN BARCODE"));
    area->setObjectName(QStringLiteral("scanArea"));
    area->setMinimumWidth(220);
    area->setAlignment(Qt::AlignCenter);
    area->setToolTip(toolTip);
    layout_->addWidget(area);
    return area;
}

bool ScreenAppBar::goBack(QWidget* screen) {
    Navigator* navigator = Navigator::of(screen);
    // Pops only when screen is on top, so a back press from a screen that is already covered never
    // removes the one above it; the checks short-circuit, so pop() runs last.
    return navigator && navigator->top() == screen && navigator->pop();
}
