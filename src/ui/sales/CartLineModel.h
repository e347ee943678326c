#pragma once

#include "ui/sales/CartLineText.h"

#include <QAbstractListModel>
#include <QList>

class CartProvider;

// The cart's lines as a list, one row per line in the cart's order (the line added or increased last on top), each
// row the texts of its line in the cart's priced sale. It follows the cart as it notifies, with the smallest change
// a view can follow cheaply: a line added on top is one inserted row, a line that grew and moved to the top one
// moved row, a removed line one removed row, a price change the changed rows; anything else resets the list.
class CartLineModel : public QAbstractListModel {
    Q_OBJECT
public:
    enum Role {
        LineTextRole = Qt::UserRole + 1, // the whole CartLineText, for the delegate
        NameRole,                        // p_name (also Qt::DisplayRole)
        PriceTextRole,                   // "$12.00": the line without its tier, with options
        DiscountedPriceTextRole,         // "$10.80", empty when the line has no tier
        QuantityTextRole,                // "Qty: 2.0"
        DiscountTextRole,                // "Discount: 1.00", empty when the line has no tier
        UnitPriceTextRole,               // "Unit Price: 6.00"
        DiscountedUnitPriceTextRole,     // "5.40", empty when the line has no tier
        DiscountedRole,                  // bool: the line has a tier price
        OptionCountRole,                 // int
        ProductCodeRole,                 // p_code
    };

    explicit CartLineModel(CartProvider& cart, QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;

    // The texts of the line at row (rows are valid indexes of this model).
    const CartLineText& textAt(int row) const { return lines_.at(row).text; }

signals:
    // A line came to the top or grew there: added, or increased and moved there.
    void lineOnTop();

private:
    // A row: its line's texts and what tells the line apart from the others (its code and its options' codes).
    struct Row {
        QString key;
        QString code;
        CartLineText text;
        bool operator==(const Row& other) const;
    };

    void refresh();
    // True when rows a[from, from + count) and b[at, at + count) are the same lines with the same texts.
    static bool sameRows(const QList<Row>& a, qsizetype from, const QList<Row>& b, qsizetype at, qsizetype count);

    CartProvider& cart_;
    QList<Row> lines_;
};

Q_DECLARE_METATYPE(CartLineText)
