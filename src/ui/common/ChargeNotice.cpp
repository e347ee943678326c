#include "ui/common/ChargeNotice.h"

#include "selling/CartProvider.h"
#include "selling/CheckoutRules.h"

ChargeNotice::ChargeNotice(CartProvider& cart, QWidget* parent) : QLabel(parent), cart_(cart) {
    setObjectName(QStringLiteral("serviceChargeNotice"));
    setAlignment(Qt::AlignCenter);
    setStyleSheet(QStringLiteral("background: #ffb74d; color: #1b1b1b; font-size: 18px; font-weight: bold;"
                                 " border-radius: 6px; padding: 4px;"));
    connect(&cart_, &CartProvider::changed, this, &ChargeNotice::refresh);
    refresh();
}

void ChargeNotice::refresh() {
    const QString text = serviceChargeNotice(cart_.pricedSale());
    setText(text);
    setVisible(!text.isEmpty());
}
