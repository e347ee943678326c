/*
 * Builds the customers screen over a CustomerTableModel and a CustomerBook. The search text drives
 * reload, which reads the matching customers and refills the model. Every model reset or change of
 * current row refreshes the line explaining the selected customer's upload state. Edits and new
 * customers go through startForm, which checks the row and hands openForm to startGuarded.
 * openForm shows one CustomerFormDialog at a time and reloads the list when it closes. The keys
 * F2, Insert, Down, Enter and Escape lead to the same methods as the buttons.
 */
#include "ui/customers/CustomerPage.h"

#include "app/GuardedTask.h"
#include "common/Log.h"
#include "ui/common/EnterKeyFilter.h"
#include "ui/common/Feedback.h"
#include "ui/common/ScreenAppBar.h"
#include "ui/customers/CustomerFormDialog.h"
#include "ui/customers/CustomerTableModel.h"

#include <QCoroSignal>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QShortcut>
#include <QTableView>
#include <QToolButton>
#include <QVBoxLayout>

CustomerPage::CustomerPage(CustomerBook customers, QWidget* parent)
    : QWidget(parent), customers_(std::move(customers)), model_(new CustomerTableModel(this)) {
    setObjectName(QStringLiteral("CustomerPage"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    bar_ = new ScreenAppBar(tr("Customers"));
    QToolButton* plus =
        bar_->addAction(QStringLiteral("addCustomerAction"), QStringLiteral("+"), tr("Add Customer (Insert)"));
    // Row -1 asks startForm for a new customer; the Add Customer button below and the Insert key
    // do the same.
    connect(plus, &QToolButton::clicked, this, [this] { startForm(-1); });
    connect(bar_, &ScreenAppBar::backRequested, this, [this] { ScreenAppBar::goBack(this); });
    layout->addWidget(bar_);

    auto* body = new QVBoxLayout;
    body->setContentsMargins(16, 16, 16, 16);
    body->setSpacing(12);
    auto* controls = new QHBoxLayout;
    search_ = new QLineEdit;
    search_->setObjectName(QStringLiteral("customerSearchField"));
    search_->setPlaceholderText(tr("Search Customer"));
    search_->setToolTip(tr("Search by code, name, phone or e-mail (F2); Down moves into the list"));
    search_->setClearButtonEnabled(true);
    search_->setMinimumHeight(48);
    connect(search_, &QLineEdit::textChanged, this, &CustomerPage::search);
    controls->addWidget(search_, 1);
    addButton_ = new QPushButton(tr("Add Customer"));
    addButton_->setObjectName(QStringLiteral("addCustomerButton"));
    addButton_->setMinimumHeight(48);
    addButton_->setToolTip(tr("Add Customer (Insert)"));
    connect(addButton_, &QPushButton::clicked, this, [this] { startForm(-1); });
    controls->addWidget(addButton_);
    body->addLayout(controls);

    table_ = new QTableView;
    table_->setObjectName(QStringLiteral("customerTable"));
    table_->setModel(model_);
    table_->setSelectionBehavior(QAbstractItemView::SelectRows);
    table_->setSelectionMode(QAbstractItemView::SingleSelection);
    table_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    table_->setAlternatingRowColors(true);
    table_->setTabKeyNavigation(false);
    table_->verticalHeader()->hide();
    table_->verticalHeader()->setDefaultSectionSize(44);
    table_->horizontalHeader()->setSectionResizeMode(QHeaderView::Stretch);
    // Every column stretches except Actions and Synced, which take just the width of their
    // contents; these later calls override the Stretch default for those two sections.
    table_->horizontalHeader()->setSectionResizeMode(CustomerTableModel::Actions, QHeaderView::ResizeToContents);
    table_->horizontalHeader()->setSectionResizeMode(CustomerTableModel::Synced, QHeaderView::ResizeToContents);
    table_->installEventFilter(new EnterKeyFilter(table_, [this] { startForm(table_->currentIndex().row()); }));
    connect(table_, &QTableView::clicked, this, [this](const QModelIndex& index) {
        // A single click opens the form only on the Actions cell; other cells just select the row,
        // while a double click on any cell edits.
        if (index.column() == CustomerTableModel::Actions)
            startForm(index.row());
    });
    connect(table_, &QTableView::doubleClicked, this, [this](const QModelIndex& index) { startForm(index.row()); });
    body->addWidget(table_, 1);

    auto* detailRow = new QHBoxLayout;
    detail_ = new QLabel;
    detail_->setTextFormat(Qt::PlainText);
    detail_->setObjectName(QStringLiteral("uploadErrorDetail"));
    detail_->setWordWrap(true);
    detailRow->addWidget(detail_, 1);
    sendAgain_ = new QPushButton(tr("Send Again"));
    sendAgain_->setObjectName(QStringLiteral("sendAgainButton"));
    sendAgain_->setToolTip(tr("Upload this customer again with the next background upload"));
    sendAgain_->setMinimumHeight(44);
    // Send Again acts on the current row; sendAgain ignores it unless that row's upload failed,
    // and the button is only visible in that case.
    connect(sendAgain_, &QPushButton::clicked, this, [this] { sendAgain(table_->currentIndex().row()); });
    detailRow->addWidget(sendAgain_);
    body->addLayout(detailRow);
    layout->addLayout(body, 1);

    setTabOrder(search_, addButton_);
    setTabOrder(addButton_, table_);
    setTabOrder(table_, sendAgain_);
    // Giving focus to the page itself passes it on to the search field.
    setFocusProxy(search_);

    auto shortcut = [this](QKeySequence key, auto slot) {
        auto* s = new QShortcut(key, this);
        // WidgetWithChildrenShortcut makes F2 and Insert fire only while focus is inside this
        // page, leaving those keys free on other screens.
        s->setContext(Qt::WidgetWithChildrenShortcut);
        connect(s, &QShortcut::activated, this, slot);
    };
    shortcut(QKeySequence(Qt::Key_F2), [this] {
        search_->setFocus();
        search_->selectAll();
    });
    shortcut(QKeySequence(Qt::Key_Insert), [this] { startForm(-1); });
    // Down from the search field goes to the list.
    search_->installEventFilter(this);
    // Enter in the search field moves into the list, selecting the current row, or the first row
    // when there is none; an empty list leaves focus where it is.
    connect(search_, &QLineEdit::returnPressed, this, [this] {
        if (model_->rowCount() > 0) {
            table_->setFocus();
            table_->selectRow(std::max(0, table_->currentIndex().row()));
        }
    });

    connect(table_->selectionModel(), &QItemSelectionModel::currentChanged, this, &CustomerPage::showCurrentDetail);
    // Also connected to the reset, since a model reset clears the current index without reporting
    // currentChanged.
    connect(model_, &QAbstractItemModel::modelReset, this, &CustomerPage::showCurrentDetail);
    reload();
}

void CustomerPage::search(const QString& text) {
    searchText_ = text;
    reload();
}

void CustomerPage::reload() {
    // Keep the cashier on the same customer across a reload.
    const CustomerRow* current = model_->at(table_->currentIndex().row());
    const qint64 currentRowid = current ? current->rowid : -1;
    try {
        model_->setCustomers(customers_.listed(searchText_));
    } catch (const std::exception& e) {
        diagnostic(QStringLiteral("Error reading customers: ") + QString::fromUtf8(e.what()));
        showCustomSnackBar(this, tr("Error reading customers: ") + QString::fromUtf8(e.what()));
        // On a read failure the table is emptied rather than left showing rows that may not match
        // the search text.
        model_->setCustomers({});
    }
    // Reselects the row with the remembered rowid; if the search filtered it out, no row is
    // selected.
    for (int i = 0; i < model_->rowCount(); ++i)
        if (model_->at(i)->rowid == currentRowid) {
            table_->selectRow(i);
            break;
        }
    showCurrentDetail();
}

void CustomerPage::showCurrentDetail() {
    const CustomerRow* row = model_->at(table_->currentIndex().row());
    // syncState -1 marks a failed upload and 0 one still waiting; any other state, or no current
    // row, clears the line and hides Send Again.
    const bool failed = row && row->syncState == -1;
    // errorAt is cut to its first 19 characters; an empty errorAt drops the " at" part, and an
    // empty message reads "no reason given".
    if (failed)
        detail_->setText(tr("Upload of %1 failed%2: %3")
                             .arg(row->customer.Cust_name,
                                  row->errorAt.isEmpty() ? QString() : tr(" at ") + row->errorAt.left(19),
                                  row->errorMessage.isEmpty() ? tr("no reason given") : row->errorMessage));
    else if (row && row->syncState == 0)
        detail_->setText(tr("%1 waits for the next upload.").arg(row->customer.Cust_name));
    else
        detail_->clear();
    sendAgain_->setVisible(failed);
}

void CustomerPage::sendAgain(int row) {
    const CustomerRow* r = model_->at(row);
    // Only a failed upload can be sent again; an out-of-range row or any other state returns
    // without touching the book.
    if (!r || r->syncState != -1)
        return;
    try {
        customers_.sendAgain(r->rowid);
    } catch (const std::exception& e) {
        showCustomSnackBar(this, tr("Error saving customer: ") + QString::fromUtf8(e.what()));
        return;
    }
    reload();
    table_->setFocus();
}

bool CustomerPage::eventFilter(QObject* watched, QEvent* event) {
    // Down is taken from the search field only when the list has rows; returning true keeps the
    // line edit from seeing it.
    if (watched == search_ && event->type() == QEvent::KeyPress &&
        static_cast<QKeyEvent*>(event)->key() == Qt::Key_Down && model_->rowCount() > 0) {
        table_->setFocus();
        table_->selectRow(std::max(0, table_->currentIndex().row()));
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

void CustomerPage::startForm(int row) {
    if (row >= 0 && !model_->at(row))
        return;
    startGuarded(openForm(row), QStringLiteral("customer form"));
}

QCoro::Task<void> CustomerPage::openForm(int row) {
    // A second request while a form is open, such as Insert pressed again, is dropped.
    if (formOpen_)
        co_return;
    std::optional<CustomerModel> existing;
    if (row >= 0) {
        const CustomerRow* r = model_->at(row);
        if (!r)
            co_return;
        existing = r->customer;
    }
    formOpen_ = true;
    // Both are held as QPointer because the page or the dialog may be destroyed while the
    // coroutine waits for finished.
    QPointer<CustomerPage> self(this);
    QPointer<CustomerFormDialog> dialog = new CustomerFormDialog(customers_, existing, this);
    dialog->open();
    // The result code is not read: a save already happened inside the dialog, and the list is
    // reloaded after Cancel too.
    co_await qCoro(dialog.data(), &QDialog::finished);
    if (dialog)
        dialog->deleteLater();
    // If the page is gone, none of its members may be touched, so the coroutine ends before
    // resetting formOpen_.
    if (!self)
        co_return;
    formOpen_ = false;
    reload();
    emit formClosed();
}

void CustomerPage::keyPressEvent(QKeyEvent* event) {
    // Escape that no field of the screen wanted goes back; a dialog's keys never arrive here.
    if (event->key() == Qt::Key_Escape) {
        ScreenAppBar::goBack(this);
        return;
    }
    QWidget::keyPressEvent(event);
}
