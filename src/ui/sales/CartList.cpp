#include "ui/sales/CartList.h"

#include "app/GuardedTask.h"
#include "selling/CartProvider.h"
#include "ui/sales/CartLineDelegate.h"
#include "ui/sales/CartLineModel.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QListView>
#include <QMouseEvent>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// The list of lines. A click on a line's remove button removes it (and leaves the keyboard where it was); a click
// anywhere else on a line is a tap. It takes the keyboard too: Up and Down move between the lines, Enter or Space is
// a tap, Delete removes the line, Escape leaves the list; other keys go on to the screen (a scan among them).
class CartLineView : public QListView {
public:
    std::function<void(int row)> onTap;
    std::function<void(int row)> onRemove;
    std::function<void()> onLeave;

    CartLineView(CartLineModel* model, CartLineDelegate* delegate) : delegate_(delegate) {
        setObjectName(QStringLiteral("cartLines"));
        setModel(model);
        setItemDelegate(delegate);
        setSelectionMode(QAbstractItemView::NoSelection);
        setEditTriggers(QAbstractItemView::NoEditTriggers);
        setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
        setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        setResizeMode(QListView::Adjust); // a line's height follows the width its name wraps in
        setFrameShape(QFrame::NoFrame);
        setFocusPolicy(Qt::StrongFocus);
        setMouseTracking(true);
        viewport()->setCursor(Qt::PointingHandCursor);
    }

protected:
    void keyPressEvent(QKeyEvent* event) override {
        const int row = currentIndex().isValid() ? currentIndex().row() : -1;
        switch (event->key()) {
        case Qt::Key_Return:
        case Qt::Key_Enter:
        case Qt::Key_Space:
            if (row >= 0 && onTap)
                onTap(row);
            return;
        case Qt::Key_Delete:
        case Qt::Key_Backspace:
            if (row >= 0 && onRemove)
                onRemove(row);
            return;
        case Qt::Key_Up:
        case Qt::Key_Down:
            QListView::keyPressEvent(event);
            return;
        case Qt::Key_Escape:
            if (onLeave)
                onLeave();
            return;
        default:
            event->ignore();
        }
    }

    void mousePressEvent(QMouseEvent* event) override {
        const QPoint at = event->position().toPoint();
        pressedRow_ = indexAt(at).row();
        pressedRemove_ = event->button() == Qt::LeftButton && onRemoveButton(at, pressedRow_);
        if (!pressedRemove_)
            QListView::mousePressEvent(event); // the line takes the keyboard, as a tapped line does
    }

    void mouseReleaseEvent(QMouseEvent* event) override {
        const QPoint at = event->position().toPoint();
        const int row = indexAt(at).row();
        const bool same = event->button() == Qt::LeftButton && row >= 0 && row == pressedRow_;
        const bool remove = pressedRemove_;
        pressedRow_ = -1;
        pressedRemove_ = false;
        if (!remove)
            QListView::mouseReleaseEvent(event);
        if (!same)
            return;
        if (remove) {
            if (onRemoveButton(at, row) && onRemove)
                onRemove(row);
        } else if (onTap) {
            onTap(row);
        }
    }

    void mouseMoveEvent(QMouseEvent* event) override {
        const QPoint at = event->position().toPoint();
        const QModelIndex index = indexAt(at);
        showHover(onRemoveButton(at, index.row()) ? index : QModelIndex());
        QListView::mouseMoveEvent(event);
    }

    void leaveEvent(QEvent* event) override {
        showHover({});
        QListView::leaveEvent(event);
    }

    void keyboardSearch(const QString&) override {}

private:
    bool onRemoveButton(const QPoint& at, int row) const {
        if (row < 0)
            return false;
        const QModelIndex index = model()->index(row, 0);
        return delegate_->layoutOf(index, visualRect(index), font()).remove.contains(at);
    }

    void showHover(const QModelIndex& index) {
        const QPersistentModelIndex before = delegate_->hoveredRemove();
        if (before == QPersistentModelIndex(index))
            return;
        delegate_->setHoveredRemove(index);
        if (before.isValid())
            update(before);
        if (index.isValid())
            update(index);
    }

    CartLineDelegate* delegate_;
    int pressedRow_ = -1;
    bool pressedRemove_ = false;
};

} // namespace

CartList::CartList(CartProvider& cart, Authorize authorize, QWidget* parent)
    : QWidget(parent), cart_(cart), authorize_(std::move(authorize)) {
    setObjectName(QStringLiteral("cartList"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(6);

    deleteAllButton_ = new QPushButton(tr("Delete All"), this);
    deleteAllButton_->setObjectName(QStringLiteral("deleteAllButton"));
    deleteAllButton_->setProperty("role", QStringLiteral("danger"));
    deleteAllButton_->setFocusPolicy(Qt::NoFocus);
    deleteAllButton_->setMinimumHeight(40); // a touch target on every screen size
    connect(deleteAllButton_, &QPushButton::clicked, this,
            [this] { startGuarded(deleteAll(), QStringLiteral("Delete All")); });
    auto* buttonRow = new QHBoxLayout;
    buttonRow->addStretch();
    buttonRow->addWidget(deleteAllButton_);
    layout->addLayout(buttonRow);

    model_ = new CartLineModel(cart_, this);
    // Before the view hears of it (its current line has already moved when it is told).
    auto noteFocus = [this] { focusedBefore_ = focusedLine(); };
    connect(model_, &QAbstractItemModel::modelAboutToBeReset, this, noteFocus);
    connect(model_, &QAbstractItemModel::rowsAboutToBeRemoved, this, noteFocus);
    delegate_ = new CartLineDelegate(this);
    auto* view = new CartLineView(model_, delegate_);
    view->onTap = [this](int row) { emit lineTapped(row); };
    view->onRemove = [this](int row) { startGuarded(removeLine(row), QStringLiteral("remove cart line")); };
    view->onLeave = [this] {
        if (focusReturn_)
            focusReturn_->setFocus();
    };
    view_ = view;
    layout->addWidget(view_, 1);

    // The newest line is on top: the list shows it.
    connect(model_, &CartLineModel::lineOnTop, view_, &QListView::scrollToTop);
    // The keyboard stays on the same line, or the nearest one when its line went.
    connect(model_, &QAbstractItemModel::modelReset, this, &CartList::keepKeyboard);
    connect(model_, &QAbstractItemModel::rowsRemoved, this, &CartList::keepKeyboard);
    auto showDeleteAll = [this] { deleteAllButton_->setVisible(model_->rowCount() > 0); };
    connect(model_, &QAbstractItemModel::rowsInserted, this, showDeleteAll);
    connect(model_, &QAbstractItemModel::rowsRemoved, this, showDeleteAll);
    connect(model_, &QAbstractItemModel::modelReset, this, showDeleteAll);
    showDeleteAll();
}

int CartList::focusedLine() const {
    return view_->hasFocus() && view_->currentIndex().isValid() ? view_->currentIndex().row() : -1;
}

void CartList::keepKeyboard() {
    if (!view_->hasFocus()) {
        focusedBefore_ = -1;
        return;
    }
    const int rows = model_->rowCount();
    if (rows == 0) {
        if (focusReturn_)
            focusReturn_->setFocus();
        return;
    }
    // The same position as before (the view itself would take the line above a removed one).
    if (focusedBefore_ >= 0)
        view_->setCurrentIndex(model_->index(qMin(focusedBefore_, rows - 1), 0));
    focusedBefore_ = -1;
}

bool CartList::focusLine(int position) {
    const int rows = model_->rowCount();
    if (rows == 0)
        return false;
    const QModelIndex line = model_->index(qBound(0, position, rows - 1), 0);
    view_->setCurrentIndex(line);
    view_->setFocus(Qt::TabFocusReason);
    view_->scrollTo(line);
    return true;
}

QCoro::Task<void> CartList::deleteAll() {
    QPointer<CartList> self(this);
    const bool granted = co_await authorize_(this);
    if (!self || !granted)
        co_return;
    cart_.clearCart();
}

QCoro::Task<void> CartList::removeLine(int position) {
    const auto& lines = cart_.orderLines();
    if (position < 0 || position >= lines.size())
        co_return;
    // The line is remembered by its code and options: the list may have moved while the PIN dialog was open.
    const ProductModel line = lines.at(position);
    QPointer<CartList> self(this);
    const bool granted = co_await authorize_(this);
    if (!self || !granted)
        co_return;
    const auto& now = cart_.orderLines();
    for (int i = 0; i < now.size(); ++i) {
        if (now.at(i).p_code == line.p_code && CartProvider::sameOptions(now.at(i), line)) {
            cart_.removefromCartByIdex(i);
            break;
        }
    }
}
