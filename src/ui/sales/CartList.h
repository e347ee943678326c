#pragma once

#include "ui/sales/CartLineText.h"

#include <QList>
#include <QPointer>
#include <QWidget>
#include <functional>
#include <qcoro/qcorotask.h>
#include <vector>

class CartProvider;
class QFrame;
class QPushButton;
class QScrollArea;
class QVBoxLayout;

// The lines of the cart, kept in step with the cart whenever it notifies: a line whose texts are unchanged keeps
// its widget (moved to its new place), a changed line reuses a widget and gets only its new texts, and widgets are
// built or dropped only as the cart grows or shrinks. Removing a line or all lines needs a PIN
// authorisation; tapping a line asks for its manual price change.
class CartList : public QWidget {
    Q_OBJECT
public:
    // Asks for the PIN authorisation (true when granted).
    using Authorize = std::function<QCoro::Task<bool>(QWidget* context)>;

    CartList(CartProvider& cart, Authorize authorize, QWidget* parent = nullptr);

    // "Delete All": all lines go after a granted authorisation.
    QCoro::Task<void> deleteAll();
    // The close button of the line at position: that line goes after a granted authorisation.
    QCoro::Task<void> removeLine(int position);

    // Gives the keyboard to the line at position (the nearest one when out of range); false when the cart is empty.
    bool focusLine(int position);
    // Where the keyboard goes when the lines give it up (Escape, the last line removed).
    void setFocusReturn(QWidget* widget) { focusReturn_ = widget; }

signals:
    void lineTapped(int position);

private:
    // One line widget at its position and the texts it shows.
    struct Line {
        QFrame* frame = nullptr;
        CartLineText text;
    };

    void refresh();
    // Hides a line that went, keeping its widgets for a later line of the same shape (or deletes them).
    void park(Line line);
    // A kept line widget of the shape of text, showing text; nullptr when none is kept.
    QFrame* takeSpare(const CartLineText& text);
    void showNewTopLine(QFrame* top);
    QFrame* makeLine(const CartLineText& text);
    int positionOf(const QFrame* frame) const;
    static void showTexts(QFrame* frame, const CartLineText& text);

    CartProvider& cart_;
    Authorize authorize_;
    QPushButton* deleteAllButton_;
    QScrollArea* scroll_;
    QWidget* content_;
    QVBoxLayout* linesLayout_;
    QList<Line> lines_;
    // Widgets of lines that went, hidden, for the lines to come.
    std::vector<Line> spare_;
    static constexpr size_t maxSpareLines = 40;
    QPointer<QWidget> focusReturn_;
};
