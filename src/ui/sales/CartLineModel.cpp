/*
 * Keeps a list model of the cart's lines in step with the cart, one row per line of its priced
 * sale. On each change notification, refresh builds the new rows and compares them with the old,
 * using each line's key (its code and sorted option codes) to recognise lines. It emits the
 * smallest change it can match: one row inserted on top, one row removed, one row moved to the
 * top, only the changed rows, and a reset otherwise. lineOnTop tells the view when a line was
 * added on top, moved there, or grew there.
 */
#include "ui/sales/CartLineModel.h"

#include "selling/CartProvider.h"

#include <QStringList>
#include <algorithm>

namespace {
// Options are sorted so the same options in any order give one key: code "A" with options "y" and
// "x" gives A, x, y joined by the separator.
QString keyOf(const PricedLine& line) {
    QStringList options;
    for (const PricedLine& option : line.options)
        options << option.code;
    options.sort();
    return line.code + QLatin1Char('\x1f') + options.join(QLatin1Char('\x1f'));
}
} // namespace

bool CartLineModel::Row::operator==(const Row& other) const {
    // The code is not compared on its own: it already begins the key.
    return key == other.key && text == other.text;
}

// Filled without signals, as a model just built has no views yet.
CartLineModel::CartLineModel(CartProvider& cart, QObject* parent) : QAbstractListModel(parent), cart_(cart) {
    connect(&cart_, &CartProvider::changed, this, &CartLineModel::refresh);
    for (const PricedLine& line : cart_.pricedSale().lines)
        lines_.append({keyOf(line), line.code, CartLineText::of(line)});
}

bool CartLineModel::sameRows(const QList<Row>& a, qsizetype from, const QList<Row>& b, qsizetype at, qsizetype count) {
    // Callers check the bounds: both ranges must lie within their lists.
    return std::equal(a.begin() + from, a.begin() + from + count, b.begin() + at);
}

void CartLineModel::refresh() {
    QList<Row> now;
    for (const PricedLine& line : cart_.pricedSale().lines)
        now.append({keyOf(line), line.code, CartLineText::of(line)});
    const qsizetype n = now.size();
    const qsizetype before = lines_.size();
    if (now == lines_)
        return;

    // A line added on top: the others are as they were, one row down.
    if (n == before + 1 && sameRows(now, 1, lines_, 0, before)) {
        beginInsertRows({}, 0, 0);
        lines_ = std::move(now);
        endInsertRows();
        emit lineOnTop();
        return;
    }
    // One line gone: the rows above it and below it are as they were.
    if (n + 1 == before) {
        qsizetype gone = 0;
        while (gone < n && lines_[gone] == now[gone])
            ++gone;
        if (sameRows(lines_, gone + 1, now, gone, n - gone)) {
            beginRemoveRows({}, int(gone), int(gone));
            lines_.removeAt(gone);
            endRemoveRows();
            return;
        }
    }
    if (n == before) {
        // A line that grew and moved to the top: the lines above its old row are one row down, the rest in place.
        for (qsizetype from = 1; from < n; ++from) {
            if (lines_[from].key != now[0].key || !sameRows(lines_, 0, now, 1, from) ||
                !sameRows(lines_, from + 1, now, from + 1, n - from - 1))
                continue;
            beginMoveRows({}, int(from), int(from), {}, 0);
            lines_.move(from, 0);
            endMoveRows();
            // The moved line usually grew, so its texts are replaced after the move and that row
            // reported changed.
            if (!(lines_[0] == now[0])) {
                lines_[0] = now[0];
                emit dataChanged(index(0), index(0));
            }
            emit lineOnTop();
            return;
        }
        // The same lines in the same order: only texts changed (a price or quantity change, the service charge).
        if (std::equal(lines_.begin(), lines_.end(), now.begin(),
                       [](const Row& a, const Row& b) { return a.key == b.key; })) {
            // Read before the rows are overwritten, since after the loop both sides would match.
            const bool topGrew = n > 0 && lines_[0].text.quantity != now[0].text.quantity;
            for (qsizetype i = 0; i < n; ++i) {
                if (lines_[i] == now[i])
                    continue;
                lines_[i] = now[i];
                emit dataChanged(index(int(i)), index(int(i)));
            }
            if (topGrew)
                emit lineOnTop();
            return;
        }
    }
    // Any other change, such as two lines added at once, resets the whole list.
    beginResetModel();
    lines_ = std::move(now);
    endResetModel();
}

int CartLineModel::rowCount(const QModelIndex& parent) const {
    // A flat list: only the invisible root has rows.
    return parent.isValid() ? 0 : int(lines_.size());
}

QVariant CartLineModel::data(const QModelIndex& index, int role) const {
    // A row past the end gives an empty value rather than an error.
    if (!index.isValid() || index.row() >= lines_.size())
        return {};
    const CartLineText& text = lines_[index.row()].text;
    switch (role) {
    case LineTextRole:
        return QVariant::fromValue(text);
    case Qt::DisplayRole:
    case NameRole:
        return text.name;
    case PriceTextRole:
        return text.price;
    case DiscountedPriceTextRole:
        return text.discountedPrice;
    case QuantityTextRole:
        return text.quantity;
    case DiscountTextRole:
        return text.discount;
    case UnitPriceTextRole:
        return text.unitPrice;
    case DiscountedUnitPriceTextRole:
        return text.discountedUnitPrice;
    case DiscountedRole:
        return text.discounted;
    case OptionCountRole:
        return int(text.options.size());
    case ProductCodeRole:
        return lines_[index.row()].code;
    default:
        return {};
    }
}
