#pragma once

#include <QPointer>
#include <QWidget>
#include <functional>
#include <qcoro/qcorotask.h>

class CartLineDelegate;
class CartLineModel;
class CartProvider;
class QListView;
class QPushButton;

// The lines of the cart: "Delete All" above a list of the cart's lines (CartLineModel, painted by CartLineDelegate),
// the line added or increased last on top and in view. Removing a line or all lines needs a PIN authorisation;
// tapping a line asks for its manual price change. By keyboard (once a line has it): Up and Down move between the
// lines, Enter or Space is a tap, Delete removes the line, Escape leaves the list.
class CartList : public QWidget {
    Q_OBJECT
public:
    // Asks for the PIN authorisation (true when granted).
    using Authorize = std::function<QCoro::Task<bool>(QWidget* context)>;

    CartList(CartProvider& cart, Authorize authorize, QWidget* parent = nullptr);

    // "Delete All": all lines go after a granted authorisation.
    QCoro::Task<void> deleteAll();
    // The remove button of the line at position: that line goes after a granted authorisation.
    QCoro::Task<void> removeLine(int position);

    // Gives the keyboard to the line at position (the nearest one when out of range); false when the cart is empty.
    bool focusLine(int position);
    // The line with the keyboard, or -1 when the list does not have it.
    int focusedLine() const;
    // Where the keyboard goes when the lines give it up (Escape, the last line removed).
    void setFocusReturn(QWidget* widget) { focusReturn_ = widget; }

    QListView* lineView() const { return view_; }
    CartLineModel* lineModel() const { return model_; }
    CartLineDelegate* lineDelegate() const { return delegate_; }

signals:
    void lineTapped(int position);

private:
    void keepKeyboard();

    CartProvider& cart_;
    Authorize authorize_;
    QPushButton* deleteAllButton_;
    CartLineModel* model_;
    CartLineDelegate* delegate_;
    QListView* view_;
    QPointer<QWidget> focusReturn_;
    int focusedBefore_ = -1; // the line with the keyboard before lines went
};
