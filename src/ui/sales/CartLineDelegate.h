#pragma once

#include "ui/sales/CartLineText.h"

#include <QFont>
#include <QHash>
#include <QList>
#include <QPersistentModelIndex>
#include <QRect>
#include <QStyledItemDelegate>

// Where the parts of one cart line stand inside its row: the card with its rounded corners, the name (wrapped onto
// a second row when long) with the line's price (and the charged price beside it when the line has a tier), below
// them the quantity, the discount and the unit prices, then one row per option, and the round remove button at the
// top right. Paint, size and hit tests read the same places.
struct CartLineLayout {
    struct OptionRow {
        QRect name, quantity, price;
        QString shownName; // "+ name", shortened with an ellipsis when the room is too small
    };

    QRect card;
    QRect name, price, discountedPrice;
    QRect quantity, discount, unitPrice, discountedUnitPrice;
    QList<OptionRow> options;
    QRect remove;
    int height = 0; // the row's height, the gap below the card included

    // The layout of text in a row at rect, in the list's font (the rectangle's height is not read).
    static CartLineLayout of(const CartLineText& text, const QRect& rect, const QFont& font);
    // The same layout moved by offset.
    CartLineLayout translated(const QPoint& offset) const;
};

// Paints the cart's lines (CartLineModel) as cards: the line with the keyboard has a yellow border, the remove button
// under the mouse a lighter red. Tool tips: "Remove this line" over the button, a shortened option's whole name
// over it.
class CartLineDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    // The row whose remove button is under the mouse (an invalid index for none).
    void setHoveredRemove(const QPersistentModelIndex& index) { hoveredRemove_ = index; }
    const QPersistentModelIndex& hoveredRemove() const { return hoveredRemove_; }

    // The layout of the row index at rect, in the view's fonts.
    CartLineLayout layoutOf(const QModelIndex& index, const QRect& rect, const QFont& font) const;
    CartLineLayout layoutOf(const CartLineText& text, const QRect& rect, const QFont& font) const;

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    bool helpEvent(QHelpEvent* event, QAbstractItemView* view, const QStyleOptionViewItem& option,
                   const QModelIndex& index) override;

private:
    // Laying a line out measures its texts (the name wrapped): the view asks every line's height whenever a line
    // comes and paints every line in view, so the layouts found are kept, by texts and width, for the font they
    // were found in.
    struct Measured {
        CartLineText text;
        int width = 0;
        bool operator==(const Measured&) const = default;
    };
    friend size_t qHash(const Measured& key, size_t seed) {
        return qHashMulti(seed, key.text.name, key.text.price, key.text.quantity, key.text.discountedPrice,
                          key.text.unitPrice, key.text.options.size(), key.width);
    }
    static constexpr qsizetype maxMeasured = 256;

    QPersistentModelIndex hoveredRemove_;
    mutable QHash<Measured, CartLineLayout> measured_;
    mutable QFont measuredFont_;
};
