/*
 * Implements the customer picker. A search field sits over a QListView whose CustomerListModel is
 * refilled from CustomerBook on every change of the text, and a local delegate paints each row as
 * three lines. The search field keeps the keyboard: its event filter turns arrow and page keys
 * into moves of the list's current row. Enter, a click or an activation all end in choose, which
 * stores the customer, makes it the cart's customer and accepts. pickCustomer opens the dialog,
 * awaits its finished signal and returns chosen() only if both the dialog and its parent still
 * exist.
 */
#include "ui/sales/CustomerDialog.h"

#include "common/Log.h"
#include "selling/CartProvider.h"
#include "selling/CustomerBook.h"
#include "ui/common/ElidedPushButton.h"
#include "ui/common/Feedback.h"

#include <QCoroSignal>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QStyledItemDelegate>
#include <QVBoxLayout>

namespace {

// Three lines per customer; the name is cut with an ellipsis when too long.
class CustomerDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
        painter->save();
        // Focus and selection both paint as current. The row that the search field makes current
        // is selected under single selection, so it shows highlighted even though the list itself
        // lacks the focus.
        const bool current = option.state & QStyle::State_HasFocus || option.state & QStyle::State_Selected;
        painter->fillRect(option.rect.adjusted(0, 2, 0, -2),
                          current ? QColor(0x1e, 0x3a, 0x5f) : QColor(0x2b, 0x2f, 0x36));
        const QRect text = option.rect.adjusted(14, 6, -14, -6);
        // The text area is cut into three equal bands. With a line spacing of 20, sizeHint gives 3
        // * 20 + 24 = 84, the 6-pixel insets leave 72, and each band is 24.
        const int line = text.height() / 3;
        QFont bold = option.font;
        bold.setBold(true);
        painter->setFont(bold);
        painter->setPen(Qt::white);
        // Only the name is elided, measured with the bold metrics it is drawn with so the ellipsis
        // lands inside the band.
        const QString name = QFontMetrics(bold).elidedText(index.data(CustomerListModel::NameRole).toString(),
                                                           Qt::ElideRight, text.width());
        painter->drawText(QRect(text.left(), text.top(), text.width(), line), Qt::AlignVCenter | Qt::AlignLeft, name);
        painter->setFont(option.font);
        painter->setPen(QColor(0xcf, 0xd8, 0xdc));
        painter->drawText(QRect(text.left(), text.top() + line, text.width(), line), Qt::AlignVCenter | Qt::AlignLeft,
                          index.data(CustomerListModel::PhoneTextRole).toString());
        painter->drawText(QRect(text.left(), text.top() + 2 * line, text.width(), line),
                          Qt::AlignVCenter | Qt::AlignLeft, index.data(CustomerListModel::EmailTextRole).toString());
        painter->restore();
    }

    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex&) const override {
        // The list uses uniform item sizes, so this hint, taken from one row, sizes every row; the
        // width of 300 is only a minimum hint.
        return {300, QFontMetrics(option.font).lineSpacing() * 3 + 24};
    }
};

} // namespace

void CustomerListModel::setCustomers(QList<CustomerModel> customers) {
    beginResetModel();
    customers_ = std::move(customers);
    endResetModel();
}

int CustomerListModel::rowCount(const QModelIndex& parent) const {
    // A flat list: any valid parent has no children.
    return parent.isValid() ? 0 : int(customers_.size());
}

QVariant CustomerListModel::data(const QModelIndex& index, int role) const {
    // Rows past the end, left by an index taken before a reset, give an empty value instead of
    // reading out of range.
    if (!index.isValid() || index.row() >= customers_.size())
        return {};
    const CustomerModel& c = customers_[index.row()];
    switch (role) {
    case Qt::DisplayRole:
    case NameRole:
        return c.Cust_name;
    case PhoneTextRole:
        // A customer without a phone still shows "Phone: " with nothing after it; e-mail works the
        // same way.
        return QString(tr("Phone: ") + c.Cust_phone.value_or(QString()));
    case EmailTextRole:
        return QString(tr("Email: ") + c.Cust_email.value_or(QString()));
    case CodeRole:
        return c.Cust_code;
    case Qt::ToolTipRole:
        return plainToolTip(c.Cust_name);
    default:
        return {};
    }
}

CustomerDialog::CustomerDialog(CartProvider& cart, QWidget* parent)
    : QDialog(parent), cart_(cart), model_(new CustomerListModel(this)) {
    setObjectName(QStringLiteral("customerDialog"));
    setWindowTitle(tr("Customers"));
    setModal(true);
    resize(640, 640);

    auto* layout = new QVBoxLayout(this);
    auto* header = new QHBoxLayout;
    auto* title = new QLabel(tr("Customers"));
    QFont titleFont = title->font();
    titleFont.setBold(true);
    titleFont.setPointSizeF(titleFont.pointSizeF() * 1.4);
    title->setFont(titleFont);
    header->addWidget(title, 1);
    auto* close = new QPushButton(QStringLiteral("\u2715"));
    close->setObjectName(QStringLiteral("closeButton"));
    close->setToolTip(tr("Close (Esc)"));
    // Kept from being an auto-default button, so an Enter passed on to the dialog from the search
    // field does not press close.
    close->setAutoDefault(false);
    close->setFixedWidth(44);
    connect(close, &QPushButton::clicked, this, &QDialog::reject);
    header->addWidget(close);
    layout->addLayout(header);

    search_ = new QLineEdit;
    search_->setObjectName(QStringLiteral("customerSearch"));
    search_->setPlaceholderText(tr("Search by name, phone, or email"));
    search_->setClearButtonEnabled(true);
    search_->setToolTip(tr("Type to search; Up/Down to move, Enter to choose"));
    layout->addWidget(search_);

    list_ = new QListView;
    list_->setObjectName(QStringLiteral("customerList"));
    list_->setModel(model_);
    list_->setItemDelegate(new CustomerDelegate(list_));
    list_->setUniformItemSizes(true);
    list_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    list_->setSelectionMode(QAbstractItemView::SingleSelection);
    layout->addWidget(list_, 1);

    empty_ = new QLabel(tr("No customers found"));
    empty_->setObjectName(QStringLiteral("noCustomersLabel"));
    empty_->setAlignment(Qt::AlignCenter);
    layout->addWidget(empty_, 1);

    connect(search_, &QLineEdit::textChanged, this, &CustomerDialog::search);
    // Enter in the search field chooses the current row. With no row current, the row is -1 and
    // choose ignores it.
    connect(search_, &QLineEdit::returnPressed, this, [this] { choose(list_->currentIndex().row()); });
    connect(list_, &QAbstractItemView::clicked, this, [this](const QModelIndex& index) { choose(index.row()); });
    connect(list_, &QAbstractItemView::activated, this, [this](const QModelIndex& index) { choose(index.row()); });

    // Arrow keys in the search field move through the list, so the keyboard alone can pick.
    search_->installEventFilter(this);
    // Filled once with empty text, so the picker opens on whatever the book returns for no search,
    // with the first row current.
    search(QString());
    search_->setFocus();
}

bool CustomerDialog::eventFilter(QObject* watched, QEvent* event) {
    if (watched == search_ && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Up || key == Qt::Key_Down || key == Qt::Key_PageUp || key == Qt::Key_PageDown) {
            // Up moves -1, Down +1, PageUp -8 and PageDown +8.
            const int step = (key == Qt::Key_Up) ? -1 : (key == Qt::Key_Down) ? 1 : (key == Qt::Key_PageUp) ? -8 : 8;
            // Clamped to the list. With 5 rows, current 3 and PageDown, 3 + 8 = 11 becomes 4; with
            // no current row (-1), Down gives 0.
            const int row = qBound(0, list_->currentIndex().row() + step, model_->rowCount() - 1);
            if (model_->rowCount() > 0)
                list_->setCurrentIndex(model_->index(row, 0));
            // Consumed even on an empty list, so these keys never move the cursor inside the
            // search field.
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

void CustomerDialog::search(const QString& text) {
    QList<CustomerModel> customers;
    try {
        // A failure reading customers is only logged; the list is then emptied and "No customers
        // found" shows instead of an error.
        customers = CustomerBook::of(cart_).pickable(text);
    } catch (const std::exception& e) {
        diagnostic(QStringLiteral("Error reading customers: ") + QString::fromUtf8(e.what()));
    }
    model_->setCustomers(std::move(customers));
    const bool any = model_->rowCount() > 0;
    list_->setVisible(any);
    empty_->setVisible(!any);
    if (any)
        list_->setCurrentIndex(model_->index(0, 0));
}

void CustomerDialog::choose(int row) {
    if (row < 0 || row >= model_->rowCount())
        return;
    chosen_ = model_->customers().at(row);
    // The cart gets the customer here, before the dialog closes, so the cart holds it even when
    // pickCustomer's caller is gone by then.
    cart_.setSelectedCustomer(chosen_);
    accept();
}

QPushButton* CustomerDialog::newPickerButton(const QString& label) {
    auto* button = new ElidedPushButton(label);
    button->setObjectName(QStringLiteral("customerButton"));
    button->setToolTip(tr("Choose the customer (F7)"));
    // Never takes the focus, so pressing it leaves the keyboard wherever it was.
    button->setFocusPolicy(Qt::NoFocus);
    button->setMinimumHeight(48);
    return button;
}

QCoro::Task<std::optional<CustomerModel>> pickCustomer(CartProvider& cart, QWidget* parent) {
    // The dialog is a child of parent, so if parent is destroyed the dialog goes with it; owner
    // records whether the parent is still there.
    QPointer<QWidget> owner(parent);
    QPointer<CustomerDialog> dialog = new CustomerDialog(cart, parent);
    dialog->open();
    co_await qCoro(dialog.data(), &QDialog::finished);
    if (!dialog)
        co_return std::nullopt;
    const std::optional<CustomerModel> chosen = dialog->chosen();
    // deleteLater rather than delete, because the task can resume from inside the dialog's own
    // finished emission.
    dialog->deleteLater();
    if (!owner)
        co_return std::nullopt;
    co_return chosen;
}
