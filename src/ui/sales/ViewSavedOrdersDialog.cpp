/*
 * Provides the saved-orders list: a table model of order summaries, the modal dialog that
 * searches, recalls and deletes them, the disk icon for the saved-orders button, and the question
 * asked before recalling into a cart that is not empty. The dialog queries SavedOrders again on
 * every change of the search text and after each delete, replaces the model's contents and selects
 * the first row. Recall reports the picked id through onRecall and then accepts the dialog. Delete
 * first awaits the authenticate callback, and both recall and delete are refused while that wait
 * runs. Errors from SavedOrders are logged and shown in a label under the list.
 */
#include "ui/sales/ViewSavedOrdersDialog.h"

#include "app/GuardedTask.h"
#include "common/FormatAmount.h"
#include "common/Log.h"
#include "ui/common/Feedback.h"

#include <QCoreApplication>
#include <QCoroSignal>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QPushButton>
#include <QTableView>
#include <QVBoxLayout>

// ---------------------------------------------------------------- model

void SavedOrdersModel::setOrders(QList<SavedOrderSummary> orders) {
    // A full reset, not row inserts, because every search replaces the whole list.
    beginResetModel();
    orders_ = std::move(orders);
    endResetModel();
}

int SavedOrdersModel::rowCount(const QModelIndex& parent) const {
    // The list is flat: any valid parent has no children.
    return parent.isValid() ? 0 : int(orders_.size());
}

int SavedOrdersModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : ColumnCount;
}

QVariant SavedOrdersModel::data(const QModelIndex& index, int role) const {
    // Guards against an index left over from before the last reset.
    if (!index.isValid() || index.row() >= orders_.size())
        return {};
    const SavedOrderSummary& o = orders_[index.row()];
    if (role == IdRole)
        return o.id;
    if (role == Qt::TextAlignmentRole)
        return index.column() == LinesColumn || index.column() == TotalColumn
                   ? QVariant(Qt::AlignRight | Qt::AlignVCenter)
                   : QVariant(Qt::AlignLeft | Qt::AlignVCenter);
    // The tool tip repeats the cell's text, so an elided customer name can still be read in full.
    if (role == Qt::ToolTipRole)
        return plainToolTip(data(index, Qt::DisplayRole).toString());
    if (role != Qt::DisplayRole)
        return {};
    switch (index.column()) {
    case TimeColumn:
        // A missing save time shows as an empty cell.
        return o.savedAt.isValid() ? o.savedAt.toString(QStringLiteral("yyyy-MM-dd HH:mm")) : QString();
    case UserColumn:
        return o.username;
    case CustomerColumn:
        // Falls back to the customer code when the order has no customer name.
        return o.customerName.isEmpty() ? o.custCode : o.customerName;
    case LinesColumn:
        return QString::number(o.lineCount);
    case TotalColumn:
        return formatMoney(o.total);
    default:
        return {};
    }
}

QVariant SavedOrdersModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
        return {};
    // QT_TR_NOOP only marks the titles for extraction; tr() below translates them on each call.
    static const char* const titles[ColumnCount] = {QT_TR_NOOP("Saved"), QT_TR_NOOP("User"), QT_TR_NOOP("Customer"),
                                                    QT_TR_NOOP("Lines"), QT_TR_NOOP("Total")};
    // Sections outside the five columns get no title.
    return section >= 0 && section < ColumnCount ? tr(titles[section]) : QVariant();
}

// ---------------------------------------------------------------- dialog

ViewSavedOrdersDialog::ViewSavedOrdersDialog(const CartProvider& cart, RecallCallback onRecall,
                                             Authenticate authenticate, QWidget* parent)
    : QDialog(parent), cart_(cart), onRecall_(std::move(onRecall)), authenticate_(std::move(authenticate)),
      model_(new SavedOrdersModel(this)) {
    setObjectName(QStringLiteral("ViewSavedOrdersDialog"));
    setWindowTitle(tr("Saved Orders"));
    setModal(true);
    resize(760, 560);

    auto* layout = new QVBoxLayout(this);
    auto* header = new QHBoxLayout;
    auto* title = new QLabel(tr("Saved Orders"));
    QFont titleFont = title->font();
    titleFont.setBold(true);
    titleFont.setPointSizeF(titleFont.pointSizeF() * 1.4);
    title->setFont(titleFont);
    header->addWidget(title, 1);
    auto* close = new QPushButton(QStringLiteral("\u2715"));
    close->setObjectName(QStringLiteral("closeButton"));
    close->setToolTip(tr("Close (Esc)"));
    // Every button has autoDefault off, so none becomes the dialog's default; Enter in the search
    // field then reaches returnPressed and recalls, instead of pressing a focused button.
    close->setAutoDefault(false);
    close->setFixedWidth(44);
    connect(close, &QPushButton::clicked, this, &QDialog::reject);
    header->addWidget(close);
    layout->addLayout(header);

    search_ = new QLineEdit;
    search_->setObjectName(QStringLiteral("savedOrderSearch"));
    search_->setPlaceholderText(tr("Search by customer"));
    search_->setClearButtonEnabled(true);
    search_->setMinimumHeight(44);
    search_->setToolTip(tr("Type to search; Up/Down to move, Enter to recall"));
    layout->addWidget(search_);

    table_ = new QTableView;
    table_->setObjectName(QStringLiteral("savedOrderList"));
    table_->setModel(model_);
    table_->setSelectionBehavior(QAbstractItemView::SelectRows);
    table_->setSelectionMode(QAbstractItemView::SingleSelection);
    table_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    table_->verticalHeader()->hide();
    table_->verticalHeader()->setDefaultSectionSize(44);
    // Every column sizes to its contents except Customer, which takes the width that is left.
    table_->horizontalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
    table_->horizontalHeader()->setSectionResizeMode(SavedOrdersModel::CustomerColumn, QHeaderView::Stretch);
    table_->setAlternatingRowColors(true);
    table_->setWordWrap(false);
    table_->setTextElideMode(Qt::ElideRight);
    layout->addWidget(table_, 1);

    empty_ = new QLabel(tr("No saved orders"));
    empty_->setTextFormat(Qt::PlainText);
    empty_->setObjectName(QStringLiteral("noSavedOrdersLabel"));
    empty_->setAlignment(Qt::AlignCenter);
    // The empty label and the table share the same stretch; search() shows exactly one of them.
    layout->addWidget(empty_, 1);

    error_ = new QLabel;
    error_->setTextFormat(Qt::PlainText);
    error_->setObjectName(QStringLiteral("savedOrdersError"));
    error_->setWordWrap(true);
    // Hidden until a read or a delete fails; the next successful read hides it again.
    error_->hide();
    layout->addWidget(error_);

    auto* buttons = new QHBoxLayout;
    delete_ = new QPushButton(tr("&Delete"));
    delete_->setObjectName(QStringLiteral("deleteButton"));
    delete_->setToolTip(tr("Delete the highlighted order (Alt+D); asks for the PIN"));
    delete_->setAutoDefault(false);
    delete_->setMinimumHeight(48);
    buttons->addWidget(delete_);
    buttons->addStretch();
    recall_ = new QPushButton(tr("&Recall"));
    recall_->setObjectName(QStringLiteral("recallButton"));
    recall_->setToolTip(tr("Put the highlighted order back into the cart (Enter)"));
    recall_->setAutoDefault(false);
    recall_->setMinimumHeight(48);
    buttons->addWidget(recall_);
    layout->addLayout(buttons);

    connect(search_, &QLineEdit::textChanged, this, &ViewSavedOrdersDialog::search);
    // With no current row the row is -1, which recall() ignores.
    connect(search_, &QLineEdit::returnPressed, this, [this] { recall(table_->currentIndex().row()); });
    connect(table_, &QAbstractItemView::activated, this, [this](const QModelIndex& index) { recall(index.row()); });
    connect(table_, &QAbstractItemView::doubleClicked, this, [this](const QModelIndex& index) { recall(index.row()); });
    connect(recall_, &QPushButton::clicked, this, [this] { recall(table_->currentIndex().row()); });
    connect(delete_, &QPushButton::clicked, this,
            [this] { startGuarded(deleteOrder(table_->currentIndex().row()), QStringLiteral("delete saved order")); });

    // Arrow keys in the search field move through the list, so the keyboard alone can pick.
    search_->installEventFilter(this);
    // Fills the list with the current, still empty, search text before the dialog is first shown.
    reload();
    search_->setFocus();
}

bool ViewSavedOrdersDialog::eventFilter(QObject* watched, QEvent* event) {
    if (watched == search_ && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Up || key == Qt::Key_Down || key == Qt::Key_PageUp || key == Qt::Key_PageDown) {
            // Up and Down move one row, Page Up and Page Down move eight.
            const int step = (key == Qt::Key_Up) ? -1 : (key == Qt::Key_Down) ? 1 : (key == Qt::Key_PageUp) ? -8 : 8;
            if (model_->rowCount() > 0) {
                // Example: with 5 rows and row 2 current, Page Down gives 10, clamped to 4; with
                // no current row (-1), Down gives row 0.
                const int row = qBound(0, table_->currentIndex().row() + step, model_->rowCount() - 1);
                table_->setCurrentIndex(model_->index(row, 0));
            }
            // The key is consumed even when the list is empty, so the field never moves its cursor
            // on these keys.
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

// Returns no id when there is no valid current row.
std::optional<qint64> ViewSavedOrdersDialog::currentId() const {
    const int row = table_->currentIndex().row();
    if (row < 0 || row >= model_->rowCount())
        return std::nullopt;
    return model_->orders().at(row).id;
}

void ViewSavedOrdersDialog::reload() {
    // Runs the query again with the field's text, so a delete keeps the filter the cashier typed.
    search(search_->text());
}

void ViewSavedOrdersDialog::search(const QString& text) {
    QList<SavedOrderSummary> orders;
    try {
        // On failure, orders stays empty, so the empty label appears together with the error.
        orders = SavedOrders::listSavedOrders(cart_, text);
        error_->hide();
    } catch (const std::exception& e) {
        diagnostic(QStringLiteral("Error reading saved orders: ") + QString::fromUtf8(e.what()));
        showError(tr("Saved orders could not be read: ") + QString::fromUtf8(e.what()));
    }
    model_->setOrders(std::move(orders));
    const bool any = model_->rowCount() > 0;
    table_->setVisible(any);
    empty_->setVisible(!any);
    // Example: the search text "  12 " shows: No saved orders for "12".
    empty_->setText(text.trimmed().isEmpty() ? tr("No saved orders")
                                             : tr("No saved orders for \"%1\"").arg(text.trimmed()));
    recall_->setEnabled(any);
    delete_->setEnabled(any);
    // Selecting the first row lets Enter recall it straight away.
    if (any)
        table_->setCurrentIndex(model_->index(0, 0));
}

void ViewSavedOrdersDialog::showError(const QString& text) {
    error_->setText(text);
    error_->show();
}

void ViewSavedOrdersDialog::recall(int row) {
    // Refused while a delete waits for the PIN, and for rows outside the list.
    if (deleting_ || row < 0 || row >= model_->rowCount())
        return;
    const qint64 id = model_->orders().at(row).id;
    // The caller learns the order before the dialog closes: whoever waits for the close finds it set.
    if (onRecall_)
        onRecall_(id);
    accept();
}

QCoro::Task<void> ViewSavedOrdersDialog::deleteOrder(int row) {
    if (deleting_ || row < 0 || row >= model_->rowCount())
        co_return;
    // The id is read before the wait, so the order deleted is the one highlighted when Delete was
    // pressed.
    const qint64 id = model_->orders().at(row).id;
    QPointer<ViewSavedOrdersDialog> self(this);
    deleting_ = true;
    // Without an authenticate callback the delete counts as refused.
    const bool allowed = authenticate_ ? co_await authenticate_(this) : false;
    // If the dialog was destroyed during the PIN prompt, nothing more may be done.
    if (!self)
        co_return;
    deleting_ = false;
    if (!allowed)
        co_return;
    try {
        SavedOrders::deleteSavedOrder(cart_, id);
    } catch (const std::exception& e) {
        diagnostic(QStringLiteral("Error deleting saved order: ") + QString::fromUtf8(e.what()));
        showError(tr("The order could not be deleted: ") + QString::fromUtf8(e.what()));
        co_return;
    }
    // Reloads with the same search text and returns the focus to the field so the keys keep
    // working.
    reload();
    search_->setFocus();
}

// ---------------------------------------------------------------- icon

QIcon savedOrdersIcon(const QColor& color, int size) {
    QPixmap pixmap(size, size);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    // u maps a 24-unit design grid onto the pixmap: for a 28 px icon, u ≈ 1.17 and the pen is
    // about 2.1 px wide.
    const qreal u = size / 24.0;
    QPen pen(color, 1.8 * u);
    pen.setJoinStyle(Qt::RoundJoin);
    p.setPen(pen);
    // A disk: the body with its cut corner, the shutter at the top and the label at the bottom.
    QPainterPath body;
    // The path's corner is cut from (16.5, 4) to (20, 7.5) on the grid.
    body.moveTo(4 * u, 4 * u);
    body.lineTo(16.5 * u, 4 * u);
    body.lineTo(20 * u, 7.5 * u);
    body.lineTo(20 * u, 20 * u);
    body.lineTo(4 * u, 20 * u);
    body.closeSubpath();
    p.drawPath(body);
    p.drawRect(QRectF(8 * u, 4 * u, 7 * u, 4.5 * u));
    p.drawRect(QRectF(7 * u, 13 * u, 10 * u, 7 * u));
    p.end();
    return QIcon(pixmap);
}

// ---------------------------------------------------------------- the question before a recall

QCoro::Task<std::optional<RecallMode>> askRecallIntoCart(QWidget* context, int linesInCart) {
    // Held through a QPointer because the box can be destroyed with its parent while this
    // coroutine waits.
    QPointer<QMessageBox> box =
        new QMessageBox(QMessageBox::Question, QCoreApplication::translate("ViewSavedOrdersDialog", "Cart not empty"),
                        QCoreApplication::translate(
                            "ViewSavedOrdersDialog",
                            "The cart already holds %1 %2. Save %3 as an order first, or add the saved order to %3?")
                            .arg(linesInCart)
                            .arg(linesInCart == 1 ? QCoreApplication::translate("ViewSavedOrdersDialog", "line")
                                                  : QCoreApplication::translate("ViewSavedOrdersDialog", "lines"))
                            .arg(linesInCart == 1 ? QCoreApplication::translate("ViewSavedOrdersDialog", "it")
                                                  : QCoreApplication::translate("ViewSavedOrdersDialog", "them")),
                        QMessageBox::NoButton, context);
    box->setObjectName(QStringLiteral("recallIntoCartDialog"));
    box->setTextFormat(Qt::PlainText);
    QPushButton* cancel =
        box->addButton(QCoreApplication::translate("ViewSavedOrdersDialog", "Cancel"), QMessageBox::RejectRole);
    cancel->setObjectName(QStringLiteral("cancelButton"));
    cancel->setToolTip(QCoreApplication::translate("ViewSavedOrdersDialog", "Cancel (Esc)"));
    QPushButton* add =
        box->addButton(QCoreApplication::translate("ViewSavedOrdersDialog", "Add to Cart"), QMessageBox::ActionRole);
    add->setObjectName(QStringLiteral("addToCartButton"));
    QPushButton* save = box->addButton(QCoreApplication::translate("ViewSavedOrdersDialog", "Save Cart First"),
                                       QMessageBox::AcceptRole);
    save->setObjectName(QStringLiteral("saveCartFirstButton"));
    save->setToolTip(QCoreApplication::translate("ViewSavedOrdersDialog", "Save Cart First (Enter)"));
    // Enter chooses Save Cart First and Escape chooses Cancel.
    box->setDefaultButton(save);
    box->setEscapeButton(cancel);
    std::optional<RecallMode> answer;
    // Only the two action buttons set answer; Cancel, Escape or closing the box leaves it empty.
    // The lambdas capture the local by reference and, with the box as context, are dropped when
    // the box is deleted.
    QObject::connect(save, &QPushButton::clicked, box, [&answer] { answer = RecallMode::SaveCartFirst; });
    QObject::connect(add, &QPushButton::clicked, box, [&answer] { answer = RecallMode::AddToCart; });
    box->open();
    // Deleted only after the wait: a box deleted on close would take the resumption of this coroutine with it.
    co_await qCoro(box.data(), &QDialog::finished);
    if (box)
        box->deleteLater();
    // The answer is already copied out here, after the box has been scheduled for deletion.
    co_return answer;
}
