/*
 * The ignored horizontal size policy lets layouts shrink the button below its text width.
 * minimumSizeHint keeps a floor of four wide characters and an ellipsis.
 */
#include "ui/common/ElidedPushButton.h"

#include <QStyleOptionButton>
#include <QStylePainter>

ElidedPushButton::ElidedPushButton(const QString& text, QWidget* parent) : QPushButton(text, parent) {
    setSizePolicy(QSizePolicy::Ignored, sizePolicy().verticalPolicy());
}

QSize ElidedPushButton::minimumSizeHint() const {
    // Room for a few characters and the ellipsis; the height of an ordinary button.
    return {fontMetrics().horizontalAdvance(QStringLiteral("MMMM\u2026")), QPushButton::minimumSizeHint().height()};
}

void ElidedPushButton::paintEvent(QPaintEvent*) {
    QStylePainter painter(this);
    QStyleOptionButton option;
    initStyleOption(&option);
    const QRect textRect = style()->subElementRect(QStyle::SE_PushButtonContents, &option, this);
    // Only the style option's copy of the text is shortened. The 8 pixels leave a margin, and qMax
    // keeps the width from going negative on a very narrow button.
    option.text = fontMetrics().elidedText(text(), Qt::ElideRight, qMax(0, textRect.width() - 8));
    painter.drawControl(QStyle::CE_PushButton, option);
}
