#include "ui/common/AmountButton.h"

#include <QLabel>
#include <QVBoxLayout>

AmountButton::AmountButton(const Look& look, QWidget* parent) : QPushButton(parent) {
    setObjectName(look.objectName);
    setToolTip(look.toolTip);
    setFocusPolicy(Qt::NoFocus);
    setStyleSheet(QStringLiteral("QPushButton { background: %1; border-radius: 10px; min-height: 116px; padding: 4px; }"
                                 "QPushButton:hover { background: %2; }"
                                 "QPushButton:disabled { background: #455a64; }")
                      .arg(look.background.name(), look.hover.name()));
    auto* layout = new QVBoxLayout(this);
    layout->setSpacing(0);
    amount_ = new QLabel;
    amount_->setObjectName(look.amountObjectName);
    amount_->setAlignment(Qt::AlignCenter);
    amount_->setStyleSheet(QStringLiteral("color: white; font-size: 38px; font-weight: bold;"));
    amount_->setAttribute(Qt::WA_TransparentForMouseEvents);
    auto* caption = new QLabel(look.caption);
    caption->setObjectName(look.captionObjectName);
    caption->setAlignment(Qt::AlignCenter);
    caption->setStyleSheet(QStringLiteral("color: white; font-size: 18px; font-weight: bold; letter-spacing: %1px;")
                               .arg(look.captionLetterSpacing));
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
