/*
 * Paints each product grid cell from the model's roles: a rounded tile in the background colour, a
 * dark bottom bar with the stock text on the left and the price text on the right, the name
 * wrapped and shortened above the bar, an in-cart badge at the top right and a yellow ring on the
 * focused tile. Bar, fonts and name area scale with the cell's height but are clamped so text
 * stays legible on both small and large grids. Every cell reports the same fixed size hint.
 */
#include "ui/sales/ProductTileDelegate.h"

#include "ui/sales/DecimalText.h"
#include "ui/sales/ProductGridModel.h"

#include <QPainter>
#include <QPainterPath>

namespace {
constexpr int tileMargin = 4;
constexpr qreal tileRadius = 8;
} // namespace

void ProductTileDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const {
    // A cell with no product code is left blank, with no tile, bar or badge.
    if (!index.data(ProductGridModel::ProductCodeRole).isValid())
        return; // empty cell after the last product
    const QString name = index.data(ProductGridModel::NameRole).toString();

    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    // The 4 px inset on every side leaves an 8 px gap between neighbouring tiles.
    const QRectF tile = QRectF(option.rect).adjusted(tileMargin, tileMargin, -tileMargin, -tileMargin);

    QPainterPath shape;
    shape.addRoundedRect(tile, tileRadius, tileRadius);
    painter->fillPath(shape, index.data(ProductGridModel::BackgroundRole).value<QColor>());
    // Hovering lays a faint white wash over the category colour rather than replacing it.
    if (option.state & QStyle::State_MouseOver)
        painter->fillPath(shape, QColor(255, 255, 255, 28));
    // Clipping to the rounded shape keeps the square-cornered bar from spilling past the tile's
    // rounded bottom corners.
    painter->setClipPath(shape);

    // Bottom bar: dark strip so stock and price stay readable on any category colour.
    const qreal barHeight = qMax<qreal>(24, tile.height() * 0.24);
    // Example: a 120 px cell gives a 112 px tile, so the bar is max(24, 26.88) = 26.88 px; the 24
    // px floor takes over for tiles under 100 px.
    const QRectF bar(tile.left(), tile.bottom() - barHeight, tile.width(), barHeight);
    painter->fillRect(bar, QColor(0, 0, 0, 150));

    QFont barFont = option.font;
    // For that 26.88 px bar the font is 26.88 × 0.58 ≈ 15.6, truncated to 15 px; the result is
    // always between 12 and 18 px.
    barFont.setPixelSize(int(qBound<qreal>(12, barHeight * 0.58, 18)));
    barFont.setBold(true);
    painter->setFont(barFont);
    painter->setPen(Qt::white);
    const QRectF barText = bar.adjusted(10, 0, -10, 0);
    painter->drawText(barText, Qt::AlignLeft | Qt::AlignVCenter,
                      index.data(ProductGridModel::StockTextRole).toString());
    painter->drawText(barText, Qt::AlignRight | Qt::AlignVCenter,
                      index.data(ProductGridModel::PriceTextRole).toString());

    // Name in the space above the bar, wrapped and elided to at most what fits.
    QFont nameFont = option.font;
    nameFont.setBold(true);
    nameFont.setPixelSize(int(qBound<qreal>(12, tile.height() * 0.15, 20)));
    painter->setFont(nameFont);
    painter->setPen(index.data(ProductGridModel::TextColorRole).value<QColor>());
    // Leave the top row to the in-cart badge when there is one.
    const double inCart = index.data(ProductGridModel::InCartQuantityRole).toDouble();
    // 28 px clears the badge, which starts 6 px below the tile's top and is 22 px tall; without a
    // badge the name starts 4 px down.
    const qreal nameTop = tile.top() + (inCart > 0 ? 28 : 4);
    const QRectF nameRect(tile.left() + 8, nameTop, tile.width() - 16, bar.top() - nameTop - 4);
    const QFontMetricsF metrics(nameFont);
    QString shown = name;
    const int flags = Qt::AlignCenter | Qt::TextWordWrap;
    // Each pass drops the last two characters (including any ellipsis added before) and appends a
    // new ellipsis, so the text shrinks by one character per pass until the wrapped text fits the
    // height or a single character remains.
    while (shown.size() > 1 && metrics.boundingRect(nameRect, flags, shown).height() > nameRect.height())
        shown = shown.left(shown.size() - 2) + QChar(0x2026);
    painter->drawText(nameRect, flags, shown);

    // In-cart badge, top right.
    if (inCart > 0) {
        QFont badgeFont = option.font;
        badgeFont.setBold(true);
        badgeFont.setPixelSize(13);
        painter->setFont(badgeFont);
        const QString text = defaultDecimal(inCart);
        // The 14 px adds 7 px of padding on each side of the quantity; with a 22 px height, the 11
        // px radius rounds the ends into a pill.
        const qreal width = QFontMetricsF(badgeFont).horizontalAdvance(text) + 14;
        const QRectF badge(tile.right() - width - 6, tile.top() + 6, width, 22);
        painter->setPen(Qt::NoPen);
        painter->setBrush(QColor(0xff, 0xff, 0xff, 235));
        painter->drawRoundedRect(badge, 11, 11);
        painter->setPen(QColor(0x10, 0x10, 0x10));
        painter->drawText(badge, Qt::AlignCenter, text);
    }

    // The tile that Enter adds while the grid has the keyboard.
    if (option.state & QStyle::State_HasFocus) {
        // The ring is drawn with clipping off so the outer half of the 3 px pen is not cut by the
        // tile shape; the 1.5 px inset keeps the whole stroke within the tile.
        painter->setClipping(false);
        painter->setBrush(Qt::NoBrush);
        painter->setPen(QPen(QColor(0xff, 0xca, 0x28), 3)); // as a cart line with the keyboard
        painter->drawRoundedRect(tile.adjusted(1.5, 1.5, -1.5, -1.5), tileRadius, tileRadius);
    }
    painter->restore();
}

// Every cell asks for 240 × 120 whatever it holds, so the grid's rows and columns stay uniform.
QSize ProductTileDelegate::sizeHint(const QStyleOptionViewItem&, const QModelIndex&) const {
    return {240, 120};
}
