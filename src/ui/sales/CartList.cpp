#include "ui/sales/CartList.h"

#include "app/GuardedTask.h"
#include "selling/CartProvider.h"
#include "ui/common/Feedback.h"
#include "ui/sales/CartLineText.h"

#include <QCoreApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QScrollArea>
#include <QStyle>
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
    label->setTextFormat(Qt::PlainText);
    if (struck) {
        QFont font = label->font();
        font.setStrikeOut(true);
        label->setFont(font);
    }
    return label;
}

// One line of text that, when the room is too small, ends in an ellipsis instead of being cut off; text() keeps the
// whole text and the tool tip shows it while it is shortened.
class ElidedLabel : public QLabel {
public:
    using QLabel::QLabel;

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        const QRect room = contentsRect();
        const QString shown = fontMetrics().elidedText(text(), Qt::ElideRight, room.width());
        setToolTip(shown == text() ? QString() : plainToolTip(text()));
        style()->drawItemText(&painter, room, int(alignment()), palette(), isEnabled(), shown, foregroundRole());
    }
};

// The product name: it wraps onto a second row when long. A wrapping label lays its text out again each time the
// list asks its height for a width, and the list asks every line at two widths whenever a line comes (its own
// preferred width and the real one): with a dozen lines that was a fifth of a scan's time. The heights it found
// for its current text and font are kept.
class NameLabel : public QLabel {
public:
    using QLabel::QLabel;

    int heightForWidth(int width) const override {
        if (text() != text_ || font() != font_) {
            text_ = text();
            font_ = font();
            heights_.clear();
        }
        for (const auto& [w, h] : heights_)
            if (w == width)
                return h;
        const int height = QLabel::heightForWidth(width);
        if (heights_.size() >= 4)
            heights_.erase(heights_.begin());
        heights_.emplace_back(width, height);
        return height;
    }

protected:
    void changeEvent(QEvent* event) override {
        // Margins, indent and style may change the height too.
        heights_.clear();
        QLabel::changeEvent(event);
    }

private:
    mutable QString text_;
    mutable QFont font_;
    mutable std::vector<std::pair<int, int>> heights_;
};

bool sameOptions(const QList<CartLineText::Option>& a, const QList<CartLineText::Option>& b) {
    if (a.size() != b.size())
        return false;
    for (qsizetype i = 0; i < a.size(); ++i)
        if (a[i].name != b[i].name || a[i].quantity != b[i].quantity || a[i].price != b[i].price)
            return false;
    return true;
}

bool sameText(const CartLineText& a, const CartLineText& b) {
    return a.discounted == b.discounted && a.name == b.name && a.price == b.price &&
           a.discountedPrice == b.discountedPrice && a.quantity == b.quantity && a.discount == b.discount &&
           a.unitPrice == b.unitPrice && a.discountedUnitPrice == b.discountedUnitPrice &&
           sameOptions(a.options, b.options);
}

// The same widgets can show both texts: only the labels' words differ.
bool sameShape(const CartLineText& a, const CartLineText& b) {
    return a.discounted == b.discounted && a.options.size() == b.options.size();
}

void setText(QWidget* parent, const QString& objectName, const QString& text) {
    if (auto* label = parent->findChild<QLabel*>(objectName); label && label->text() != text)
        label->setText(text);
}

// One sheet for the whole list: the line widgets only carry names and properties, so adding a line does not
// parse a sheet of its own.
const QString listStyle = QStringLiteral(
    "QPushButton#deleteAllButton { background: #c62828; color: white; font-weight: bold; padding: 6px 14px;"
    " border-radius: 4px; }"
    "QPushButton#deleteAllButton:hover { background: #d32f2f; }"
    "QFrame[cartLine=\"true\"] { background: #2b2f36; border-radius: 6px; border: 3px solid transparent; }"
    "QFrame[cartLine=\"true\"]:focus { border: 3px solid #ffca28; }"
    "QLabel#lineDiscountedPrice { color: #81c784; font-weight: bold; }"
    "QWidget[cartOption=\"true\"] QLabel { color: #b0bec5; }"
    "QPushButton[cartLineRemove=\"true\"] { background: #c62828; color: white; font-weight: bold;"
    " border-radius: 18px; padding: 0; min-height: 36px; max-height: 36px; min-width: 36px; max-width: 36px;"
    " font-size: 18px; }"
    "QPushButton[cartLineRemove=\"true\"]:hover { background: #d32f2f; }");

} // namespace

CartList::CartList(CartProvider& cart, Authorize authorize, QWidget* parent)
    : QWidget(parent), cart_(cart), authorize_(std::move(authorize)) {
    setObjectName(QStringLiteral("cartList"));
    setStyleSheet(listStyle);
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

    scroll_ = new QScrollArea(this);
    scroll_->setObjectName(QStringLiteral("cartScroll"));
    scroll_->setWidgetResizable(true);
    scroll_->setFrameShape(QFrame::NoFrame);
    scroll_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll_->setFocusPolicy(Qt::NoFocus);
    layout->addWidget(scroll_, 1);

    content_ = new QWidget;
    content_->setObjectName(QStringLiteral("cartLines"));
    // The lines' backdrop paints itself, with the colour that showed through it, and keeps its top-left: so
    // Qt can move the painted lines by copying their pixels (see showNewTopLine) and, as the list grows, paints
    // only what is new.
    content_->setBackgroundRole(scroll_->viewport()->backgroundRole());
    content_->setAutoFillBackground(true);
    content_->setAttribute(Qt::WA_StaticContents);
    linesLayout_ = new QVBoxLayout(content_);
    linesLayout_->setContentsMargins(0, 0, 4, 0);
    linesLayout_->setSpacing(6);
    linesLayout_->addStretch();
    scroll_->setWidget(content_);

    connect(&cart_, &CartProvider::changed, this, &CartList::refresh);
    refresh();
}

void CartList::refresh() {
    // The keyboard stays on the same position, or the nearest one when its line went.
    int focused = -1;
    for (int i = 0; i < lines_.size(); ++i)
        if (lines_[i].frame->hasFocus())
            focused = i;
    const auto& lines = cart_.orderLines();
    deleteAllButton_->setVisible(!lines.isEmpty());

    // A line that shows the same texts as before keeps its widget wherever it moved (the cart puts the line just
    // added or increased on top, so the others move down unchanged); a changed line takes a left-over widget of
    // the same shape and gets its new texts; only the rest are built.
    const int count = int(lines.size());
    QList<QFrame*> before;
    for (const Line& line : lines_)
        before << line.frame;
    QList<CartLineText> texts;
    texts.reserve(count);
    for (const PricedLine& line : cart_.pricedSale().lines)
        texts << CartLineText::of(line);
    QList<Line> old = std::move(lines_);
    lines_ = QList<Line>(count);
    std::vector<bool> taken(size_t(old.size()), false);
    std::vector<bool> placed(size_t(count), false);
    // True while every line but the first is the one that was above it before, with the same texts.
    bool shiftedDown = count == old.size() + 1 && count > 1;
    for (int i = 0; i < count; ++i) {
        for (int j = 0; j < old.size(); ++j) {
            if (!taken[size_t(j)] && sameText(old[j].text, texts[i])) {
                taken[size_t(j)] = placed[size_t(i)] = true;
                lines_[i] = std::move(old[j]);
                break;
            }
        }
        shiftedDown = shiftedDown && (i == 0 ? !placed[0] : placed[size_t(i)] && lines_[i].frame == before[i - 1]);
    }
    for (int i = 0; i < count; ++i) {
        if (placed[size_t(i)])
            continue;
        for (int j = 0; j < old.size(); ++j) {
            if (!taken[size_t(j)] && sameShape(old[j].text, texts[i])) {
                taken[size_t(j)] = placed[size_t(i)] = true;
                lines_[i] = std::move(old[j]);
                showTexts(lines_[i].frame, texts[i]);
                lines_[i].text = texts[i];
                break;
            }
        }
    }
    for (int j = 0; j < old.size(); ++j) {
        if (taken[size_t(j)])
            continue;
        park(std::move(old[j]));
    }
    for (int i = 0; i < count; ++i) {
        Line& line = lines_[i];
        if (!placed[size_t(i)]) {
            line.frame = takeSpare(texts[i]);
            if (!line.frame)
                line.frame = makeLine(texts[i]);
            line.text = texts[i];
        }
        // The layout follows the cart's order; a widget already at its place is left alone.
        QLayoutItem* item = linesLayout_->itemAt(i);
        if (!item || item->widget() != line.frame) {
            linesLayout_->removeWidget(line.frame);
            linesLayout_->insertWidget(i, line.frame);
        }
        const QString name = QStringLiteral("cartLine_%1").arg(i);
        if (line.frame->objectName() != name) {
            line.frame->setObjectName(name);
            if (auto* remove = line.frame->findChild<QPushButton*>(QString(), Qt::FindDirectChildrenOnly))
                remove->setObjectName(QStringLiteral("cartLineRemove_%1").arg(i));
        }
        // At once, not on the next event loop pass: the keyboard may go to it now.
        if (i == 0 && shiftedDown)
            showNewTopLine(line.frame);
        else if (!placed[size_t(i)])
            line.frame->show();
    }
    if (focused >= 0 && !focusLine(focused) && focusReturn_)
        focusReturn_->setFocus();
}

void CartList::showNewTopLine(QFrame* top) {
    // A line added on top moves every other line down by its height and the spacing. Moved by the layout, each line
    // would be painted again (a line has rounded corners, so Qt cannot copy its pixels alone): with 15 lines in
    // view that was most of a scan's time. Here the lines and their painted pixels are moved together by
    // scrolling the backdrop before anything else in it changes (Qt copies pixels only where nothing waits to be
    // painted); the layout then finds them in place and only the strip the scroll uncovers is painted. Should the
    // height differ from what the layout gives, the layout moves the lines the rest of the way and they are painted
    // as before.
    //
    // The new line is shown first, just above the backdrop's top where nothing of it is in view, and the paints its
    // widgets ask for when shown are dropped; the scroll then brings it down into the uncovered strip with the
    // others. Shown in its place, it was painted twice: once with the strip and once more for being shown.
    linesLayout_->setEnabled(false); // showing a widget would lay its parent out at once, in the old height
    if (content_->isVisible()) {
        top->ensurePolished(); // the list's style sheet sets fonts: the height is measured with them
        const QMargins margins = linesLayout_->contentsMargins();
        const int width = content_->width() - margins.left() - margins.right();
        const int height = top->hasHeightForWidth() ? top->heightForWidth(width) : top->sizeHint().height();
        if (height > 0) {
            const int step = height + linesLayout_->spacing();
            // Placed before it is shown: a widget never laid out is 640 by 480, and showing it at that size would
            // have the whole list painted again.
            top->setGeometry(margins.left(), margins.top() - step, width, height);
            top->show();
            // Each widget of the line shown asks to be painted on the next pass; the strip uncovered below paints
            // the whole line already.
            QCoreApplication::removePostedEvents(top, QEvent::UpdateLater);
            for (QWidget* part : top->findChildren<QWidget*>())
                QCoreApplication::removePostedEvents(part, QEvent::UpdateLater);
            content_->scroll(0, step);
        }
    }
    top->show();
    // The scroll area first grows the backdrop to the new height, then the layout places the lines once.
    QEvent relayout(QEvent::LayoutRequest);
    QCoreApplication::sendEvent(scroll_, &relayout);
    linesLayout_->setEnabled(true);
    linesLayout_->activate();
}

namespace {
// A kept line's named widgets lose their names while it waits, so that look-ups by name find only the lines shown;
// they get them back when it is used again.
const char* const keptName = "cartLineKeptName";

void hideNames(QFrame* frame) {
    frame->setObjectName(QString());
    for (QWidget* w : frame->findChildren<QWidget*>()) {
        if (w->objectName().isEmpty())
            continue;
        w->setProperty(keptName, w->objectName());
        w->setObjectName(QString());
    }
}

void restoreNames(QFrame* frame) {
    for (QWidget* w : frame->findChildren<QWidget*>()) {
        const QVariant name = w->property(keptName);
        if (name.isValid())
            w->setObjectName(name.toString());
    }
}
} // namespace

void CartList::park(Line line) {
    QFrame* gone = line.frame;
    gone->hide();
    linesLayout_->removeWidget(gone);
    // The widgets of a line that goes are kept hidden for the lines of the next sale: building a line, giving it
    // its place in the list and styling it was a third of a scan's time.
    if (spare_.size() < maxSpareLines) {
        hideNames(gone);
        spare_.push_back(std::move(line));
        return;
    }
    // Detached at once so that look-ups by name find only the lines shown; deleted once its events are done (the
    // removal may come from this line's own key press).
    gone->setParent(nullptr);
    gone->deleteLater();
}

QFrame* CartList::takeSpare(const CartLineText& text) {
    for (auto it = spare_.begin(); it != spare_.end(); ++it) {
        if (!sameShape(it->text, text))
            continue;
        QFrame* frame = it->frame;
        const CartLineText shown = it->text;
        spare_.erase(it);
        restoreNames(frame);
        if (!sameText(shown, text))
            showTexts(frame, text);
        return frame;
    }
    return nullptr;
}

int CartList::positionOf(const QFrame* frame) const {
    for (int i = 0; i < lines_.size(); ++i)
        if (lines_[i].frame == frame)
            return i;
    return -1;
}

bool CartList::focusLine(int position) {
    if (lines_.isEmpty())
        return false;
    QFrame* line = lines_[qBound(0, position, int(lines_.size()) - 1)].frame;
    line->setFocus(Qt::TabFocusReason);
    scroll_->ensureWidgetVisible(line);
    return true;
}

void CartList::showTexts(QFrame* frame, const CartLineText& text) {
    setText(frame, QStringLiteral("lineName"), text.name);
    setText(frame, QStringLiteral("linePrice"), text.price);
    setText(frame, QStringLiteral("lineDiscountedPrice"), text.discountedPrice);
    setText(frame, QStringLiteral("lineQty"), text.quantity);
    setText(frame, QStringLiteral("lineDiscount"), text.discount);
    setText(frame, QStringLiteral("lineUnitPrice"), text.unitPrice);
    setText(frame, QStringLiteral("lineDiscountedUnitPrice"), text.discountedUnitPrice);
    for (int i = 0; i < text.options.size(); ++i) {
        auto* row = frame->findChild<QWidget*>(QStringLiteral("optionRow_%1").arg(i));
        if (!row)
            continue;
        const auto& option = text.options[i];
        setText(row, QStringLiteral("optionName"), QStringLiteral("+ ") + option.name);
        setText(row, QStringLiteral("optionQty"), option.quantity);
        setText(row, QStringLiteral("optionPrice"), option.price);
    }
}

QFrame* CartList::makeLine(const CartLineText& text) {
    auto* frame = new CartLineFrame;
    frame->setProperty("cartLine", true);
    frame->setCursor(Qt::PointingHandCursor);
    frame->setFocusPolicy(Qt::StrongFocus);
    // A line widget moves as the cart's order changes: its position is looked up when it is used.
    frame->onTap = [this, frame] {
        if (const int position = positionOf(frame); position >= 0)
            emit lineTapped(position);
    };
    frame->onRemove = [this, frame] {
        if (const int position = positionOf(frame); position >= 0)
            startGuarded(removeLine(position), QStringLiteral("remove cart line"));
    };
    frame->onMove = [this, frame](int step) {
        if (const int position = positionOf(frame); position >= 0)
            focusLine(position + step);
    };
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
    auto* name = new NameLabel(text.name);
    name->setObjectName(QStringLiteral("lineName"));
    name->setTextFormat(Qt::PlainText); // a product's name as the catalogue has it, never markup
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
        auto* optionName = new ElidedLabel(QStringLiteral("+ ") + option.name);
        optionName->setObjectName(QStringLiteral("optionName"));
        optionName->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred); // the price stays in view
        optionLayout->addWidget(optionName, 1);
        optionLayout->addWidget(makeLabel(QStringLiteral("optionQty"), option.quantity));
        optionLayout->addWidget(makeLabel(QStringLiteral("optionPrice"), option.price));
        row->setProperty("cartOption", true);
        rows->addWidget(row);
    }

    auto* remove = new QPushButton(QStringLiteral("\u2715"), frame);
    remove->setToolTip(tr("Remove this line"));
    remove->setFixedSize(36, 36);
    remove->setFocusPolicy(Qt::NoFocus);
    remove->setProperty("cartLineRemove", true);
    connect(remove, &QPushButton::clicked, this, [this, frame] {
        if (const int position = positionOf(frame); position >= 0)
            startGuarded(removeLine(position), QStringLiteral("remove cart line"));
    });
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
