#pragma once

// The cart list's lines as a cashier meets them: where a line and its parts stand on the screen, and clicks on them
// as the mouse makes them.
#include "SalesFixture.h"
#include "ui/sales/CartLineDelegate.h"
#include "ui/sales/CartLineModel.h"
#include "ui/sales/CartList.h"

#include <QListView>
#include <QTest>

namespace salestest {

// Five waters at 20 (tax 10), discounted by 2 to 18 each, every one with two ice at 1 (no tax): a discounted line
// with an option, priced (20 + 2) x 5 + 2 = 112.00 before and (18 + 1.8) x 5 + 2 = 101.00 after the discount.
inline ProductModel discountedWaterWithIce() {
    ProductModel water = product(QStringLiteral("W"), QStringLiteral("Water"), 20, 10);
    water.p_Quantity = 5;
    water.discountedPrice = 18;
    water.p_Discount = 2;
    ProductModel ice = product(QStringLiteral("I"), QStringLiteral("Ice"), 1, 0);
    ice.p_Quantity = 2;
    water.additionalItems = QList<ProductModel>{ice};
    return water;
}

// The model's text of role for the line at row.
inline QString cartLineText(CartList* list, int row, int role) {
    return list->lineModel()->index(row, 0).data(role).toString();
}

// The parts of the line at row, in the coordinates of the list's viewport.
inline CartLineLayout cartLineLayout(CartList* list, int row) {
    QListView* view = list->lineView();
    const QModelIndex index = list->lineModel()->index(row, 0);
    return list->lineDelegate()->layoutOf(index, view->visualRect(index), view->font());
}

// A click on the line at row: on its remove button, or on its name (a tap).
inline void clickCartLine(CartList* list, int row, bool onRemoveButton = false) {
    const CartLineLayout line = cartLineLayout(list, row);
    QTest::mouseClick(list->lineView()->viewport(), Qt::LeftButton, {},
                      onRemoveButton ? line.remove.center() : line.name.topLeft() + QPoint(8, 8));
}

} // namespace salestest
