#pragma once

#include "models/InvoiceModel.h"
#include "selling/SalesLog.h"

#include <QDateTime>
#include <QWidget>
#include <optional>
#include <qcoro/qcorotask.h>

class BackgroundTaskService;
class QButtonGroup;
class QLabel;
class QPushButton;
class QTableView;
class ReceiptPrinter;
class SalesLogModel;

// The sales log ("Sales Log"): the stored sales and refunds of a date range (the last 3 days at first), all of
// them or only the sent or the waiting ones, newest first. A sent row can be printed again; any other row can be
// sent again at once ("Retry Sync"), through the background upload's own posting of one row. Keys: F4 date range,
// Alt+A/S/N filters, Enter on a row runs its action, Escape back.
class SalesLogScreen : public QWidget {
    Q_OBJECT
public:
    // printer may be null (Reprint then prints nothing). Retry Sync posts the row through uploads, the background
    // upload itself, which never runs it at the same time as a tick; uploads may be null (Retry Sync then says so).
    SalesLogScreen(SalesLog log, ReceiptPrinter* printer, BackgroundTaskService* uploads, QWidget* parent = nullptr);

    SalesLogModel* tableModel() const { return model_; }
    QTableView* table() const { return table_; }
    QDateTime rangeStart() const { return start_; }
    QDateTime rangeEnd() const { return end_; }
    std::optional<int> sentFilter() const { return filter_; }

    // Sets the range to whole days (the last day included) and reloads.
    void setRange(QDate start, QDate end);
    void setSentFilter(std::optional<int> filter);
    void reload();

    // The row's action: Reprint when sent, else Retry Sync.
    QCoro::Task<void> runAction(int row);
    QCoro::Task<void> reprint(InvoiceModel invoice);
    QCoro::Task<void> retrySync(InvoiceModel invoice);
    QCoro::Task<void> chooseRange();

protected:
    void keyPressEvent(QKeyEvent* event) override;

signals:
    // After a row's action has finished (printed or failed, sent or not) and the list was read again.
    void actionFinished();

private:
    void updateRangeButton();
    void showCurrentDetail();
    void startAction(int row);

    SalesLog log_;
    ReceiptPrinter* printer_;
    BackgroundTaskService* uploads_;
    QDateTime start_;
    QDateTime end_;
    std::optional<int> filter_;
    SalesLogModel* model_;
    QPushButton* rangeButton_;
    QButtonGroup* filterGroup_;
    QTableView* table_;
    QLabel* empty_;
    QLabel* detail_;
    bool actionRunning_ = false;
};
