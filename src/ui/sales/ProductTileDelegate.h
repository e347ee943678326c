#pragma once

#include <QStyledItemDelegate>

// Paints one product tile: the category colour as background, the name in capitals in the middle and a bar at
// the bottom with the stock on the left and the price on the right; a badge shows how much of it is in the cart.
class ProductTileDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;
};
