/*
 * The sales log screen: a date-range button, a sent filter and a table of invoices read from the
 * SalesLog for the current range and filter. Each change of range or filter goes through reload,
 * which re-reads the log and keeps the highlighted invoice selected when it is still listed.
 * Enter, or a click on the action column, starts a reprint or an upload retry, one at a time under
 * actionRunning_. The coroutines hold a QPointer to the screen and stop touching it if it was
 * destroyed while they waited.
 */
#include "ui/saleslog/SalesLogScreen.h"

#include "app/GuardedTask.h"
#include "backoffice/BackgroundTaskService.h"
#include "common/Log.h"
#include "selling/ReceiptPrinter.h"
#include "ui/common/EnterKeyFilter.h"
#include "ui/common/Feedback.h"
#include "ui/common/ScreenAppBar.h"
#include "ui/saleslog/DateRangeDialog.h"
#include "ui/saleslog/SalesLogModel.h"

#include <QButtonGroup>
#include <QCoroSignal>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QShortcut>
#include <QTableView>
#include <QVBoxLayout>

namespace {

// Exception messages are read as UTF-8.
QString errorText(const std::exception& e) {
    return QString::fromUtf8(e.what());
}

} // namespace

SalesLogScreen::SalesLogScreen(SalesLog log, ReceiptPrinter* printer, BackgroundTaskService* uploads, QWidget* parent)
    : QWidget(parent), log_(std::move(log)), printer_(printer), uploads_(uploads), model_(new SalesLogModel(this)) {
    setObjectName(QStringLiteral("SalesLogScreen"));
    const QDateTime now = QDateTime::currentDateTime();
    // The first view covers the last 72 hours up to now, not whole days; a range picked later
    // switches to whole days.
    start_ = now.addSecs(-72 * 3600);
    end_ = now;

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    auto* bar = new ScreenAppBar(tr("Sales Log"));
    connect(bar, &ScreenAppBar::backRequested, this, [this] { ScreenAppBar::goBack(this); });
    layout->addWidget(bar);

    auto* body = new QVBoxLayout;
    body->setContentsMargins(16, 16, 16, 16);
    body->setSpacing(12);
    auto* controls = new QHBoxLayout;
    rangeButton_ = new QPushButton;
    rangeButton_->setObjectName(QStringLiteral("dateRangeButton"));
    rangeButton_->setToolTip(tr("Choose the dates (F4)"));
    rangeButton_->setMinimumHeight(48);
    connect(rangeButton_, &QPushButton::clicked, this,
            [this] { startGuarded(chooseRange(), QStringLiteral("sales log date range")); });
    controls->addWidget(rangeButton_);
    controls->addSpacing(24);

    filterGroup_ = new QButtonGroup(this);
    // The button ids double as filter values: 1 sent, 0 not sent, and -2 for all, which the
    // idClicked handler turns into no filter.
    const QList<std::pair<QString, int>> filters{{tr("&All"), -2}, {tr("&Sent"), 1}, {tr("&Not Sent"), 0}};
    for (const auto& [label, value] : filters) {
        auto* radio = new QRadioButton(label);
        // The object name is the label without '&' and spaces, e.g. "&Not Sent" gives
        // "filterNotSent"; the translated label is used.
        radio->setObjectName(QStringLiteral("filter") +
                             QString(label).remove(QLatin1Char('&')).remove(QLatin1Char(' ')));
        radio->setMinimumHeight(40);
        filterGroup_->addButton(radio, value);
        controls->addWidget(radio);
    }
    // setChecked does not emit idClicked, so this causes no reload; the reload at the end of the
    // constructor does the first read.
    filterGroup_->button(-2)->setChecked(true);
    connect(filterGroup_, &QButtonGroup::idClicked, this,
            [this](int id) { setSentFilter(id == -2 ? std::nullopt : std::optional<int>(id)); });
    controls->addStretch();
    body->addLayout(controls);

    table_ = new QTableView;
    table_->setObjectName(QStringLiteral("salesLogTable"));
    table_->setModel(model_);
    table_->setSelectionBehavior(QAbstractItemView::SelectRows);
    table_->setSelectionMode(QAbstractItemView::SingleSelection);
    table_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    table_->setAlternatingRowColors(true);
    // Tab leaves the table instead of moving between its cells.
    table_->setTabKeyNavigation(false);
    table_->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    table_->verticalHeader()->hide();
    table_->verticalHeader()->setDefaultSectionSize(44);
    table_->horizontalHeader()->setSectionResizeMode(QHeaderView::Stretch);
    table_->horizontalHeader()->setSectionResizeMode(SalesLogModel::DateTime, QHeaderView::ResizeToContents);
    // Enter acts on the current row; startAction ignores a row outside the list, such as -1 when
    // nothing is current.
    table_->installEventFilter(new EnterKeyFilter(table_, [this] { startAction(table_->currentIndex().row()); }));
    // Only a click in the action column starts an action; clicks elsewhere just move the
    // selection.
    connect(table_, &QTableView::clicked, this, [this](const QModelIndex& index) {
        if (index.column() == SalesLogModel::Action)
            startAction(index.row());
    });
    body->addWidget(table_, 1);

    empty_ = new QLabel(tr("No sales in this range."));
    empty_->setObjectName(QStringLiteral("emptyLabel"));
    body->addWidget(empty_);
    detail_ = new QLabel;
    detail_->setTextFormat(Qt::PlainText);
    detail_->setObjectName(QStringLiteral("uploadErrorDetail"));
    detail_->setWordWrap(true);
    detail_->setTextInteractionFlags(Qt::TextSelectableByMouse);
    body->addWidget(detail_);
    layout->addLayout(body, 1);

    setTabOrder(rangeButton_, filterGroup_->button(-2));
    setTabOrder(filterGroup_->button(-2), table_);
    // Focus given to the screen lands on the table.
    setFocusProxy(table_);

    auto shortcut = [this](QKeySequence key, auto slot) {
        auto* s = new QShortcut(key, this);
        // The shortcut fires only while focus is inside this screen.
        s->setContext(Qt::WidgetWithChildrenShortcut);
        connect(s, &QShortcut::activated, this, slot);
    };
    shortcut(QKeySequence(Qt::Key_F4), [this] { startGuarded(chooseRange(), QStringLiteral("sales log date range")); });

    connect(table_->selectionModel(), &QItemSelectionModel::currentChanged, this, &SalesLogScreen::showCurrentDetail);
    // A reset drops the current index, so the detail line is refreshed as well.
    connect(model_, &QAbstractItemModel::modelReset, this, &SalesLogScreen::showCurrentDetail);
    updateRangeButton();
    reload();
}

void SalesLogScreen::updateRangeButton() {
    rangeButton_->setText(tr("Date Range: ") + start_.toString(QStringLiteral("yyyy-MM-dd")) + QStringLiteral(" - ") +
                          end_.toString(QStringLiteral("yyyy-MM-dd")));
}

void SalesLogScreen::setRange(QDate start, QDate end) {
    // Whole days: from the first day's midnight to the last moment of the last day.
    start_ = QDateTime(start, QTime(0, 0));
    end_ = QDateTime(end, QTime(23, 59, 59, 999));
    updateRangeButton();
    reload();
}

void SalesLogScreen::setSentFilter(std::optional<int> filter) {
    filter_ = filter;
    // The matching radio button is checked too, so calls from code keep the buttons in step; no
    // filter maps back to All (-2).
    const int id = filter ? *filter : -2;
    if (QAbstractButton* b = filterGroup_->button(id))
        b->setChecked(true);
    reload();
}

void SalesLogScreen::reload() {
    // The id is read before the reset frees the old rows. No current row, or an invoice without an
    // id, gives -1, which skips the search below.
    const InvoiceModel* current = model_->at(table_->currentIndex().row());
    const qint64 currentId = current && current->id ? *current->id : -1;
    try {
        model_->setInvoices(log_.invoices(start_, end_, filter_));
    } catch (const std::exception& e) {
        diagnostic(QStringLiteral("Error reading the sales log: ") + errorText(e));
        showCustomSnackBar(this, tr("Error reading the sales log: ") + errorText(e));
        model_->setInvoices({});
    }
    // The first row is the fallback. The loop keeps the highlight on the same invoice, e.g. one
    // that was on row 2 and is now on row 5 selects row 5.
    int select = model_->rowCount() > 0 ? 0 : -1;
    for (int i = 0; currentId >= 0 && i < model_->rowCount(); ++i)
        if (model_->at(i)->id.value_or(-1) == currentId)
            select = i;
    if (select >= 0)
        table_->selectRow(select);
    empty_->setVisible(model_->rowCount() == 0);
    showCurrentDetail();
}

void SalesLogScreen::showCurrentDetail() {
    const InvoiceModel* inv = model_->at(table_->currentIndex().row());
    // Only a failed upload shows its note below the table; every other row clears it.
    if (inv && inv->isSent == -1)
        detail_->setText(QStringLiteral("%1: %2").arg(inv->transactionNumber, SalesLogModel::uploadNote(*inv)));
    else
        detail_->clear();
}

QCoro::Task<void> SalesLogScreen::chooseRange() {
    // The screen can be destroyed while the dialog is open, so both pointers are checked after the
    // wait.
    QPointer<SalesLogScreen> self(this);
    QPointer<DateRangeDialog> dialog = new DateRangeDialog(start_.date(), end_.date(), QDate::currentDate(), this);
    dialog->open();
    const int result = co_await qCoro(dialog.data(), &QDialog::finished);
    if (!dialog || !self)
        co_return;
    // The dates are read before deleteLater; the dialog is only freed later, by the event loop.
    const QDate start = dialog->start();
    const QDate end = dialog->end();
    dialog->deleteLater();
    if (result == QDialog::Accepted)
        setRange(start, end);
    // Focus returns to the table whether the range was taken or not.
    table_->setFocus();
}

void SalesLogScreen::startAction(int row) {
    if (!model_->at(row))
        return;
    startGuarded(runAction(row), QStringLiteral("sales log action"));
}

QCoro::Task<void> SalesLogScreen::runAction(int row) {
    const InvoiceModel* inv = model_->at(row);
    // A second action while one is running is dropped, not queued. The invoice is copied because a
    // reload during the awaits can reset the model and free the row.
    if (!inv || actionRunning_)
        co_return;
    const InvoiceModel invoice = *inv;
    if (invoice.isSent == 1)
        co_await reprint(invoice);
    else
        co_await retrySync(invoice);
}

QCoro::Task<void> SalesLogScreen::reprint(InvoiceModel invoice) {
    QPointer<SalesLogScreen> self(this);
    // Set before the print, so a click during printing is ignored by runAction.
    actionRunning_ = true;
    try {
        const StoredSale sale = log_.storedSale(invoice);
        if (printer_) {
            // The current cart stays as it is: a reprint is not a sale.
            if (invoice.isRefund == 1)
                co_await printer_->printRefundReceipt(sale);
            else
                co_await printer_->printReceipt(sale);
        }
    } catch (const std::exception& e) {
        diagnostic(QStringLiteral("Reprint of ") + invoice.transactionNumber + QStringLiteral(" failed: ") +
                   errorText(e));
        if (self)
            showCustomSnackBar(this, tr("Could not reprint ") + invoice.transactionNumber + QStringLiteral(": ") +
                                         errorText(e));
    }
    // If the screen was destroyed during printing, its members and signal are left alone.
    if (!self)
        co_return;
    actionRunning_ = false;
    emit actionFinished();
}

QCoro::Task<void> SalesLogScreen::retrySync(InvoiceModel invoice) {
    QPointer<SalesLogScreen> self(this);
    showCustomSnackBar(this, tr("Retrying sync for invoice..."));
    actionRunning_ = true;
    // The row shows "Sending..." for the whole wait; it is cleared only if the screen survives.
    model_->setBusyRow(invoice.id);
    QString outcome;
    // Without the upload service or an invoice id, no upload is tried and the outcome says so.
    if (!uploads_ || !invoice.id) {
        outcome = tr("Sync is not available: the background upload is not running");
    } else {
        // Waits while an upload tick runs; ticks that come due meanwhile are skipped.
        using Result = BackgroundTaskService::SingleUpload::Result;
        const BackgroundTaskService::SingleUpload result = co_await uploads_->uploadInvoiceById(*invoice.id);
        switch (result.result) {
        case Result::Sent:
            outcome = tr("Invoice %1 sent").arg(invoice.transactionNumber);
            break;
        case Result::Failed:
            outcome = tr("Invoice %1 refused: %2").arg(invoice.transactionNumber, result.message);
            break;
        case Result::Waiting:
            outcome = tr("No answer from the back office, invoice %1 stays waiting: %2")
                          .arg(invoice.transactionNumber, result.message);
            break;
        case Result::NoApiKey:
        case Result::NotFound:
            // For these two results the service's own message is shown unchanged.
            outcome = result.message;
            break;
        case Result::AlreadySent:
            outcome = tr("Invoice %1 was already sent").arg(invoice.transactionNumber);
            break;
        }
    }
    // A destroyed screen stops here, before any member is touched.
    if (!self)
        co_return;
    actionRunning_ = false;
    model_->setBusyRow(std::nullopt);
    // reload picks up the row's new sent state and, through its id, keeps it selected.
    reload();
    // An empty outcome, as from an empty service message, shows no snack bar.
    if (!outcome.isEmpty())
        showCustomSnackBar(this, outcome);
    emit actionFinished();
}

void SalesLogScreen::keyPressEvent(QKeyEvent* event) {
    // Escape that no field of the screen wanted goes back; a dialog's keys never arrive here.
    if (event->key() == Qt::Key_Escape) {
        // The app bar's goBack is used here too, so Escape and the back button leave the same way.
        ScreenAppBar::goBack(this);
        return;
    }
    QWidget::keyPressEvent(event);
}
