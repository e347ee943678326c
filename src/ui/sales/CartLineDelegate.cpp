/*
 * Lays each cart line out once through CartLineLayout::of and paints, sizes and hit-tests it from
 * that same layout, so what is drawn, the row height and where a click or tool tip lands always
 * agree. The layout is computed at the origin for a given width, cached in layoutOf by the line's
 * texts and width for the current font, and moved to the row's top-left on each use. The hovered
 * remove button is set from outside through setHoveredRemove and only changes the disc's colour.
 */
#include "ui/sales/CartLineDelegate.h"

#include "ui/common/Feedback.h"
#include "ui/sales/CartLineModel.h"

#include <QAbstractItemView>
#include <QHelpEvent>
#include <QPainter>
#include <QPainterPath>
#include <QToolTip>
#include <algorithm>

namespace {
// The card: a 3 px border (yellow while the line has the keyboard) inside rounded corners, and room around the texts.
constexpr int cardBorder = 3;
constexpr int cardRadius = 6;
constexpr int padLeft = 10, padTop = 6, padRight = 6, padBottom = 6;
constexpr int rightMargin = 4; // between the cards and the list's scroll bar
constexpr int lineGap = 6;     // between two cards
constexpr int rowSpacing = 2;  // between the name row, the figures row and the option rows, and within the name row
constexpr int figureSpacing = 12;
constexpr int optionIndent = 16;
constexpr int optionSpacing = 6;
constexpr int buttonSize = 36;
constexpr int buttonSpacing = 6;

const QColor cardColor(0x2b, 0x2f, 0x36);
const QColor focusColor(0xff, 0xca, 0x28);
const QColor chargedColor(0x81, 0xc7, 0x84);
const QColor optionColor(0xb0, 0xbe, 0xc5);
const QColor removeColor(0xc6, 0x28, 0x28);
const QColor removeHoverColor(0xd3, 0x2f, 0x2f);

// The width a one-row text takes, as a label sizes itself.
int textWidth(const QFont& font, const QString& text) {
    // Measured in a large box with no word-wrap flag, so the text stays on one row and only its
    // width is read.
    return QFontMetrics(font).boundingRect(QRect(0, 0, 4000, 4000), Qt::AlignLeft, text).width();
}

QFont struck(QFont font) {
    font.setStrikeOut(true);
    return font;
}

QFont bold(QFont font) {
    font.setBold(true);
    return font;
}

// The fonts of one line's texts, from the list's font.
struct LineFonts {
    QFont plain, strong, removeButton;
    // The remove button's cross uses a fixed 18 px bold font, whatever size the list's font has.
    explicit LineFonts(const QFont& base) : plain(base), strong(bold(base)), removeButton(bold(base)) {
        removeButton.setPixelSize(18);
    }
    // A discounted line's list price is drawn struck through in the plain font, so it is measured
    // in that font too.
    const QFont& price(bool discounted) const { return discounted ? plain : strong; }
};

// The list view's width for the rows (sizeHint is asked without a rectangle).
int rowWidth(const QStyleOptionViewItem& option) {
    // Uses the option's own width when it has one, else the view's viewport width; with neither
    // the result is 0.
    if (option.rect.width() > 0)
        return option.rect.width();
    if (const auto* view = qobject_cast<const QAbstractItemView*>(option.widget))
        return view->viewport()->width();
    return 0;
}
} // namespace

CartLineLayout CartLineLayout::of(const CartLineText& text, const QRect& rect, const QFont& font) {
    const LineFonts fonts(font);
    const int plainHeight = QFontMetrics(fonts.plain).height();
    CartLineLayout l;
    // The inner rectangle's bottom is never read: the card's height is worked out from the content
    // below.
    const QRect card = rect.adjusted(0, 0, -rightMargin, 0);
    const QRect inner = card.adjusted(cardBorder + padLeft, cardBorder + padTop, -cardBorder - padRight, 0);
    // The button is square and flush with the inner top-right corner; the +1 is because
    // QRect::right() is the last pixel, e.g. an inner right of 312 gives a button from 277 to 312.
    l.remove = QRect(inner.right() - buttonSize + 1, inner.top(), buttonSize, buttonSize);
    const int left = inner.left();
    // With the button at 277, the texts may run up to pixel 270 (277 - 6 - 1).
    const int right = l.remove.left() - buttonSpacing - 1; // the last pixel of the texts' room

    // The name row: the name takes what the prices leave, wrapping onto more rows.
    const QFont& priceFont = fonts.price(text.discounted);
    // Prices are placed right to left from just past the text room: the charged price at the far
    // right, the list price to its left.
    int x = right + 1;
    if (text.discounted) {
        const int w = textWidth(fonts.strong, text.discountedPrice);
        x -= w;
        l.discountedPrice = QRect(x, 0, w, 0);
        x -= rowSpacing;
    }
    const int priceWidth = textWidth(priceFont, text.price);
    x -= priceWidth;
    l.price = QRect(x, 0, priceWidth, 0);
    // The name keeps at least 40 px even when long prices leave less, so very long prices can
    // overlap it.
    const int nameWidth = qMax(40, x - rowSpacing - left);
    // The name is measured word-wrapped in the bold font at that width, which gives its row count
    // and so its height.
    const int nameHeight = QFontMetrics(fonts.strong)
                               .boundingRect(QRect(0, 0, nameWidth, 4000), Qt::AlignLeft | Qt::TextWordWrap, text.name)
                               .height();
    // The first row is as tall as the tallest of the wrapped name and one row of either font; the
    // prices share its top and height so they are centred beside the name.
    const int firstHeight = std::max({nameHeight, plainHeight, QFontMetrics(fonts.strong).height()});
    int y = inner.top();
    l.name = QRect(left, y, nameWidth, firstHeight);
    l.price.setTop(y);
    l.price.setHeight(firstHeight);
    if (text.discounted) {
        l.discountedPrice.setTop(y);
        l.discountedPrice.setHeight(firstHeight);
    }
    y += firstHeight + rowSpacing;

    // The figures row, left to right; what does not fit goes on in a row below.
    x = left;
    // A text moves to a new row only if it is not first on its row and would pass the last pixel,
    // so a text wider than the room still stays on its own row. Each call advances x past the text
    // plus figureSpacing.
    auto place = [&](const QString& shown, const QFont& f) {
        const int w = textWidth(f, shown);
        if (x > left && x + w > right + 1) {
            x = left;
            y += plainHeight + rowSpacing;
        }
        const QRect r(x, y, w, plainHeight);
        x = r.right() + 1 + figureSpacing;
        return r;
    };
    l.quantity = place(text.quantity, fonts.plain);
    if (text.discounted)
        l.discount = place(text.discount, fonts.plain);
    l.unitPrice = place(text.unitPrice, fonts.plain);
    if (text.discounted)
        l.discountedUnitPrice = place(text.discountedUnitPrice, fonts.plain);
    // Moves y below the last figures row, however many rows place opened.
    y += plainHeight;

    // One row per option: the name shortened as needed, its quantity and price at the right.
    const QFontMetrics plainMetrics(fonts.plain);
    for (const CartLineText::Option& option : text.options) {
        y += rowSpacing;
        OptionRow row;
        const int priceW = textWidth(fonts.plain, option.price);
        // Each option row is right-aligned: price flush with the text room's right edge, quantity
        // just left of it, and the name filling from the indent up to the quantity, never below 0
        // px.
        row.price = QRect(right + 1 - priceW, y, priceW, plainHeight);
        const int qtyW = textWidth(fonts.plain, option.quantity);
        row.quantity = QRect(row.price.left() - optionSpacing - qtyW, y, qtyW, plainHeight);
        const int nameLeft = left + optionIndent;
        row.name = QRect(nameLeft, y, qMax(0, row.quantity.left() - optionSpacing - nameLeft), plainHeight);
        const QString whole = QStringLiteral("+ ") + option.name;
        // helpEvent compares this shortened text with the whole one to decide whether the name
        // needs a tool tip.
        row.shownName = plainMetrics.elidedText(whole, Qt::ElideRight, row.name.width());
        l.options.append(row);
        y += plainHeight;
    }

    // The card ends below whichever is lower, the content or the remove button, so a short line is
    // still tall enough for the button.
    const int bottom = qMax(y, l.remove.bottom() + 1) + padBottom + cardBorder;
    l.card = QRect(card.left(), card.top(), card.width(), bottom - card.top());
    // The gap below the card is part of the row's height, so the rows follow one another with no
    // spacing set on the view.
    l.height = l.card.height() + lineGap;
    return l;
}

CartLineLayout CartLineLayout::translated(const QPoint& offset) const {
    // Only the rectangles move; shownName and height stay as they are.
    CartLineLayout moved = *this;
    for (QRect* r : {&moved.card, &moved.name, &moved.price, &moved.discountedPrice, &moved.quantity, &moved.discount,
                     &moved.unitPrice, &moved.discountedUnitPrice, &moved.remove})
        r->translate(offset);
    for (OptionRow& row : moved.options) {
        row.name.translate(offset);
        row.quantity.translate(offset);
        row.price.translate(offset);
    }
    return moved;
}

CartLineLayout CartLineDelegate::layoutOf(const QModelIndex& index, const QRect& rect, const QFont& font) const {
    return layoutOf(index.data(CartLineModel::LineTextRole).value<CartLineText>(), rect, font);
}

CartLineLayout CartLineDelegate::layoutOf(const CartLineText& text, const QRect& rect, const QFont& font) const {
    // Widths depend on the font, so a new font makes every cached layout worthless.
    if (font != measuredFont_) {
        measured_.clear();
        measuredFont_ = font;
    }
    // The rectangle's height and position are not part of the key: layouts are cached at the
    // origin for a width only.
    const Measured key{text, rect.width()};
    auto found = measured_.constFind(key);
    if (found == measured_.constEnd()) {
        // When 256 layouts are held, the whole cache is emptied rather than one entry evicted.
        if (measured_.size() >= maxMeasured)
            measured_.clear();
        found = measured_.insert(key, CartLineLayout::of(text, QRect(0, 0, rect.width(), 0), font));
    }
    // A row at (0, 0) takes the cached layout as it is; any other row gets a moved copy.
    return rect.topLeft().isNull() ? *found : found->translated(rect.topLeft());
}

void CartLineDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const {
    const CartLineText text = index.data(CartLineModel::LineTextRole).value<CartLineText>();
    const CartLineLayout l = layoutOf(text, option.rect, option.font);
    const LineFonts fonts(option.font);
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);

    // The card's colour reaches halfway into its border, as a styled frame paints it.
    const qreal half = cardBorder / 2.0;
    QPainterPath filled;
    filled.addRoundedRect(QRectF(l.card).adjusted(half, half, -half, -half), cardRadius - half, cardRadius - half);
    painter->fillPath(filled, cardColor);
    // The focus border is the ring between the card's outline and the same shape inset by the
    // border width.
    if (option.state & QStyle::State_HasFocus) {
        QPainterPath card;
        card.addRoundedRect(QRectF(l.card), cardRadius, cardRadius);
        QPainterPath inside;
        inside.addRoundedRect(QRectF(l.card).adjusted(cardBorder, cardBorder, -cardBorder, -cardBorder),
                              cardRadius - cardBorder, cardRadius - cardBorder);
        painter->fillPath(card.subtracted(inside), focusColor);
    }

    // Texts as labels draw them: a struck-through price gets a crisp line.
    painter->setRenderHint(QPainter::Antialiasing, false);
    const QColor textColor = option.palette.color(QPalette::WindowText);
    auto draw = [&](const QRect& r, const QFont& f, const QColor& c, const QString& s, int flags) {
        painter->setFont(f);
        painter->setPen(c);
        painter->drawText(r, flags, s);
    };
    const int plain = Qt::AlignLeft | Qt::AlignVCenter;
    draw(l.name, fonts.strong, textColor, text.name, plain | Qt::TextWordWrap);
    // A discounted line's list price is struck and plain, the charged price beside it bold in the
    // charged colour.
    draw(l.price, text.discounted ? struck(fonts.plain) : fonts.strong, textColor, text.price, plain);
    if (text.discounted) {
        draw(l.discountedPrice, fonts.strong, chargedColor, text.discountedPrice, plain);
        draw(l.discount, fonts.plain, textColor, text.discount, plain);
        draw(l.unitPrice, struck(fonts.plain), textColor, text.unitPrice, plain);
        draw(l.discountedUnitPrice, fonts.plain, textColor, text.discountedUnitPrice, plain);
    } else {
        draw(l.unitPrice, fonts.plain, textColor, text.unitPrice, plain);
    }
    draw(l.quantity, fonts.plain, textColor, text.quantity, plain);
    // The option rows were built from this same text, so index i in the layout matches index i in
    // text.options.
    for (qsizetype i = 0; i < l.options.size(); ++i) {
        const CartLineLayout::OptionRow& row = l.options[i];
        draw(row.name, fonts.plain, optionColor, row.shownName, plain);
        draw(row.quantity, fonts.plain, optionColor, text.options[i].quantity, plain);
        draw(row.price, fonts.plain, optionColor, text.options[i].price, plain);
    }

    // The remove button: a red disc with a cross.
    const bool hovered = hoveredRemove_.isValid() && hoveredRemove_ == index;
    painter->setRenderHint(QPainter::Antialiasing);
    painter->setPen(Qt::NoPen);
    painter->setBrush(hovered ? removeHoverColor : removeColor);
    painter->drawEllipse(QRectF(l.remove));
    draw(l.remove, fonts.removeButton, Qt::white, QStringLiteral("\u2715"), Qt::AlignCenter);
    painter->restore();
}

// Width 1 as the list stretches each row across; the height comes from the cached layout at the
// view's row width.
QSize CartLineDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const {
    // As narrow as anything: the list gives each line its whole width.
    const QRect row(0, 0, rowWidth(option), 0);
    return {1, layoutOf(index, row, option.font).height};
}

bool CartLineDelegate::helpEvent(QHelpEvent* event, QAbstractItemView* view, const QStyleOptionViewItem& option,
                                 const QModelIndex& index) {
    if (!event || !view || !index.isValid() || event->type() != QEvent::ToolTip)
        return false;
    const CartLineText text = index.data(CartLineModel::LineTextRole).value<CartLineText>();
    const CartLineLayout l = layoutOf(text, option.rect, option.font);
    const QPoint at = event->pos();
    // The tool tip is tied to the button's rectangle, so it hides once the mouse leaves it.
    if (l.remove.contains(at)) {
        QToolTip::showText(event->globalPos(), tr("Remove this line"), view->viewport(), l.remove);
        return true;
    }
    for (qsizetype i = 0; i < l.options.size(); ++i) {
        const CartLineLayout::OptionRow& row = l.options[i];
        const QString whole = QStringLiteral("+ ") + text.options[i].name;
        // Only an option whose name was shortened gets a tool tip with its whole name.
        if (row.name.contains(at) && row.shownName != whole) {
            QToolTip::showText(event->globalPos(), plainToolTip(whole), view->viewport(), row.name);
            return true;
        }
    }
    return false; // the list's own tool tip
}
