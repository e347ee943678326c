/*
 * Builds the touch-sized pieces the selling screens share. Each control builder returns a new
 * widget with no parent, which the caller's layout takes over when it adds it; panelColumn
 * installs its layout on the panel it is given.
 */
#include "ui/common/TouchControls.h"

#include <QComboBox>
#include <QToolButton>
#include <QVBoxLayout>

QVBoxLayout* panelColumn(QWidget* panel) {
    auto* layout = new QVBoxLayout(panel);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(10);
    return layout;
}

QComboBox* touchComboBox(const QString& objectName, const QString& toolTip) {
    auto* combo = new QComboBox;
    combo->setObjectName(objectName);
    combo->setToolTip(toolTip);
    combo->setFocusPolicy(Qt::NoFocus);
    combo->setMinimumHeight(48);
    return combo;
}

QToolButton* touchToolButton(const QString& objectName, const QString& glyph, const QString& toolTip) {
    auto* button = new QToolButton;
    button->setObjectName(objectName);
    button->setText(glyph);
    button->setToolTip(toolTip);
    button->setFocusPolicy(Qt::NoFocus);
    button->setMinimumSize(48, 48);
    return button;
}
