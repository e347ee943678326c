/*
 * A header tool button whose checked state records whether the body is shown. Clicking the header
 * and calling setExpanded both end in setExpanded, which sets the check mark, the arrow and the
 * body's visibility together.
 */
#include "ui/checkout/CollapsibleSection.h"

#include <QToolButton>
#include <QVBoxLayout>

CollapsibleSection::CollapsibleSection(const QString& title, QWidget* body, bool expanded, QWidget* parent)
    : QWidget(parent), header_(new QToolButton(this)), body_(body) {
    header_->setText(title);
    header_->setCheckable(true);
    header_->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    header_->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    header_->setFocusPolicy(Qt::NoFocus);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(4);
    layout->addWidget(header_);
    // Reparented so the body is deleted with the section.
    body_->setParent(this);
    layout->addWidget(body_);
    // setChecked emits toggled only when the state changes, so the call inside setExpanded does
    // not loop.
    connect(header_, &QToolButton::toggled, this, &CollapsibleSection::setExpanded);
    setExpanded(expanded);
}

bool CollapsibleSection::isExpanded() const {
    return header_->isChecked();
}

void CollapsibleSection::setExpanded(bool expanded) {
    header_->setChecked(expanded);
    header_->setArrowType(expanded ? Qt::DownArrow : Qt::RightArrow);
    body_->setVisible(expanded);
}
