#include "ui/sales/CartList.h"

#include "app/GuardedTask.h"
#include "selling/CartProvider.h"
#include "ui/sales/CartLineText.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

namespace {

// One cart entry; a click anywhere but its close button reports a tap. It takes the keyboard too: Enter or Space
// is a tap, Delete removes the line, Up and Down move to the neighbouring line, Escape leaves the list.
class CartLineFrame : public QFrame {
public:
    std::function<void()> onTap;
    std::function<void()> onRemove;
    std::function<void(int step)> onMove;
    std::function<void()> onLeave;

protected:
    void mouseReleaseEvent(QMouseEvent* event) override {
        if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()) && onTap)
            onTap();
    }
    void keyPressEvent(QKeyEvent* event) override {
        switch (event->key()) {
        case Qt::Key_Return:
        case Qt::Key_Enter:
        case Qt::Key_Space:
            if (onTap)
                onTap();
            return;
        case Qt::Key_Delete:
        case Qt::Key_Backspace:
            if (onRemove)
                onRemove();
            return;
        case Qt::Key_Up:
        case Qt::Key_Down:
            if (onMove)
                onMove(event->key() == Qt::Key_Up ? -1 : 1);
            return;
        case Qt::Key_Escape:
            if (onLeave)
                onLeave();
            return;
        default:
            QFrame::keyPressEvent(event);
        }
    }
};

QLabel* makeLabel(const QString& objectName, const QString& text, bool struck = false) {
    auto* label = new QLabel(text);
    label->setObjectName(objectName);
    if (struck) {
        QFont font = label->font();
        font.setStrikeOut(true);
        label->setFont(font);
    }
    return label;
}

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
    deleteAllButton_->setStyleSheet(QStringLiteral(
        "QPushButton { background: #c62828; color: white; font-weight: bold; padding: 6px 14px; border-radius: 4px; }"
        "QPushButton:hover { background: #d32f2f; }"));
    deleteAllButton_->setFocusPolicy(Qt::NoFocus);
    deleteAllButton_->setMinimumHeight(40); // a touch target on every screen size
    connect(deleteAllButton_, &QPushButton::clicked, this,
            [this] { startGuarded(deleteAll(), QStringLiteral("Delete All")); });
    auto* buttonRow = new QHBoxLayout;
    buttonRow->addStretch();
    buttonRow->addWidget(deleteAllButton_);
    layout->addLayout(buttonRow);

    scroll_ = new QScrollArea(this);
    scroll_->setObjectName(QStringLiteral("cartScroll"));
    scroll_->setWidgetResizable(true);
    scroll_->setFrameShape(QFrame::NoFrame);
    scroll_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll_->setFocusPolicy(Qt::NoFocus);
    layout->addWidget(scroll_, 1);

    connect(&cart_, &CartProvider::changed, this, &CartList::rebuild);
    rebuild();
}

void CartList::rebuild() {
    // A redraw replaces the line widgets; the keyboard stays on the same position.
    int focused = -1;
    if (content_ && content_->isAncestorOf(QApplication::focusWidget())) {
        for (QWidget* w = QApplication::focusWidget(); w && w != content_; w = w->parentWidget())
            if (w->objectName().startsWith(QStringLiteral("cartLine_")))
                focused = w->objectName().mid(9).toInt();
    }
    const auto& lines = cart_.orderLines();
    deleteAllButton_->setVisible(!lines.isEmpty());

    auto* content = new QWidget;
    content->setObjectName(QStringLiteral("cartLines"));
    linesLayout_ = new QVBoxLayout(content);
    linesLayout_->setContentsMargins(0, 0, 4, 0);
    linesLayout_->setSpacing(6);
    for (int i = 0; i < lines.size(); ++i)
        linesLayout_->addWidget(makeLine(i));
    linesLayout_->addStretch();
    scroll_->setWidget(content); // deletes the previous content
    content_ = content;
    if (focused >= 0 && !focusLine(focused) && focusReturn_)
        focusReturn_->setFocus();
}

bool CartList::focusLine(int position) {
    const int count = int(cart_.orderLines().size());
    if (count == 0 || !content_)
        return false;
    position = qBound(0, position, count - 1);
    auto* line = content_->findChild<QWidget*>(QStringLiteral("cartLine_%1").arg(position));
    if (!line)
        return false;
    line->setFocus(Qt::TabFocusReason);
    scroll_->ensureWidgetVisible(line);
    return true;
}

QWidget* CartList::makeLine(int position) {
    const CartLineText text = CartLineText::of(cart_.orderLines().at(position));

    auto* frame = new CartLineFrame;
    frame->setObjectName(QStringLiteral("cartLine_%1").arg(position));
    frame->setCursor(Qt::PointingHandCursor);
    frame->setFocusPolicy(Qt::StrongFocus);
    frame->setStyleSheet(
        QStringLiteral("#%1 { background: #2b2f36; border-radius: 6px; border: 3px solid transparent; }"
                       "#%1:focus { border: 3px solid #ffca28; }")
            .arg(frame->objectName()));
    frame->onTap = [this, position] { emit lineTapped(position); };
    frame->onRemove = [this, position] { startGuarded(removeLine(position), QStringLiteral("remove cart line")); };
    frame->onMove = [this, position](int step) { focusLine(position + step); };
    frame->onLeave = [this] {
        if (focusReturn_)
            focusReturn_->setFocus();
    };

    auto* outer = new QHBoxLayout(frame);
    outer->setContentsMargins(10, 6, 6, 6);
    auto* rows = new QVBoxLayout;
    rows->setSpacing(2);
    outer->addLayout(rows, 1);

    auto* first = new QHBoxLayout;
    auto* name = makeLabel(QStringLiteral("lineName"), text.name);
    QFont bold = name->font();
    bold.setBold(true);
    bold.setPointSizeF(bold.pointSizeF() * 1.1);
    name->setFont(bold);
    name->setWordWrap(true);
    name->setMinimumWidth(40);
    name->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    first->addWidget(name, 1);
    auto* price = makeLabel(QStringLiteral("linePrice"), text.price, text.discounted);
    price->setFont([&] {
        QFont f = price->font();
        f.setBold(!text.discounted);
        return f;
    }());
    first->addWidget(price);
    if (text.discounted) {
        auto* discounted = makeLabel(QStringLiteral("lineDiscountedPrice"), text.discountedPrice);
        discounted->setStyleSheet(QStringLiteral("color: #81c784; font-weight: bold;"));
        first->addWidget(discounted);
    }
    rows->addLayout(first);

    auto* second = new QHBoxLayout;
    second->setSpacing(12);
    second->addWidget(makeLabel(QStringLiteral("lineQty"), text.quantity));
    if (text.discounted)
        second->addWidget(makeLabel(QStringLiteral("lineDiscount"), text.discount));
    second->addWidget(makeLabel(QStringLiteral("lineUnitPrice"), text.unitPrice, text.discounted));
    if (text.discounted)
        second->addWidget(makeLabel(QStringLiteral("lineDiscountedUnitPrice"), text.discountedUnitPrice));
    second->addStretch();
    rows->addLayout(second);

    for (int i = 0; i < text.options.size(); ++i) {
        const auto& option = text.options[i];
        auto* row = new QWidget;
        row->setObjectName(QStringLiteral("optionRow_%1").arg(i));
        auto* optionLayout = new QHBoxLayout(row);
        optionLayout->setContentsMargins(16, 0, 0, 0);
        auto* optionName = makeLabel(QStringLiteral("optionName"), QStringLiteral("+ ") + option.name);
        optionName->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred); // the price stays in view
        optionLayout->addWidget(optionName, 1);
        optionLayout->addWidget(makeLabel(QStringLiteral("optionQty"), option.quantity));
        optionLayout->addWidget(makeLabel(QStringLiteral("optionPrice"), option.price));
        row->setStyleSheet(QStringLiteral("color: #b0bec5;"));
        rows->addWidget(row);
    }

    auto* remove = new QPushButton(QStringLiteral("\u2715"), frame);
    remove->setObjectName(QStringLiteral("cartLineRemove_%1").arg(position));
    remove->setToolTip(tr("Remove this line"));
    remove->setFixedSize(36, 36);
    remove->setFocusPolicy(Qt::NoFocus);
    remove->setStyleSheet(
        QStringLiteral("QPushButton { background: #c62828; color: white; font-weight: bold; border-radius: 18px;"
                       " padding: 0; min-height: 36px; max-height: 36px; min-width: 36px; max-width: 36px;"
                       " font-size: 18px; }"
                       "QPushButton:hover { background: #d32f2f; }"));
    connect(remove, &QPushButton::clicked, this,
            [this, position] { startGuarded(removeLine(position), QStringLiteral("remove cart line")); });
    outer->addWidget(remove, 0, Qt::AlignTop);
    return frame;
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
