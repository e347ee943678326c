/*
 * A push button carrying two stacked labels: an amount on top, set and read through setAmount and
 * amount, and a fixed caption. The labels let mouse events through so clicks reach the button. The
 * tone and role properties are there for style sheet selectors.
 */
#include "ui/common/AmountButton.h"

#include <QLabel>
#include <QVBoxLayout>

AmountButton::AmountButton(const Look& look, QWidget* parent) : QPushButton(parent) {
    setObjectName(look.objectName);
    setToolTip(look.toolTip);
    setFocusPolicy(Qt::NoFocus);
    setProperty("tone", look.tone);
    auto* layout = new QVBoxLayout(this);
    layout->setSpacing(0);
    amount_ = new QLabel;
    amount_->setObjectName(look.amountObjectName);
    amount_->setAlignment(Qt::AlignCenter);
    amount_->setProperty("role", QStringLiteral("amount"));
    // Without this the label would take the click, and the button would not emit clicked.
    amount_->setAttribute(Qt::WA_TransparentForMouseEvents);
    auto* caption = new QLabel(look.caption);
    caption->setObjectName(look.captionObjectName);
    caption->setAlignment(Qt::AlignCenter);
    caption->setProperty("role", QStringLiteral("caption"));
    caption->setAttribute(Qt::WA_TransparentForMouseEvents);
    layout->addWidget(amount_);
    layout->addWidget(caption);
}

void AmountButton::setAmount(const QString& text) {
    amount_->setText(text);
}

QString AmountButton::amount() const {
    return amount_->text();
}
