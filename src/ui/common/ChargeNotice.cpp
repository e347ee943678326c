/*
 * A label that rereads the cart's priced sale on every cart change. serviceChargeNotice gives the
 * text, and an empty text hides the label.
 */
#include "ui/common/ChargeNotice.h"

#include "selling/CartProvider.h"
#include "selling/CheckoutRules.h"

ChargeNotice::ChargeNotice(CartProvider& cart, QWidget* parent) : QLabel(parent), cart_(cart) {
    setObjectName(QStringLiteral("serviceChargeNotice"));
    setAlignment(Qt::AlignCenter);
    connect(&cart_, &CartProvider::changed, this, &ChargeNotice::refresh);
    refresh();
}

void ChargeNotice::refresh() {
    const QString text = serviceChargeNotice(cart_.pricedSale());
    setText(text);
    setVisible(!text.isEmpty());
}
