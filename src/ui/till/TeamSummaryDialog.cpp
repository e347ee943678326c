/*
 * Shows the team summary, which is computed once at construction. It appears as a read-only
 * three-column table, or as a message when there are no rows or the computation threw. Escape,
 * reject() and the window's close do nothing, so "Close Register" (the button or Enter) is the
 * only exit. That exit hands the report, or null after a failure, to the session's closeRegister
 * and then accepts. The report stays readable through report() after the dialog has ended.
 */
#include "ui/till/TeamSummaryDialog.h"

#include "common/FormatAmount.h"
#include "common/Log.h"
#include "common/Money.h"
#include "till/TillSession.h"

#include <QCloseEvent>
#include <QDateTime>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

// CustomizeWindowHint together with only WindowTitleHint asks for a title bar without the close
// button.
TeamSummaryDialog::TeamSummaryDialog(TillSession& session, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint), session_(session) {
    setObjectName(QStringLiteral("TeamSummaryDialog"));
    setWindowTitle(tr("Team Summary - Today"));
    setModal(true);

    auto* heading = new QLabel(tr("Team Summary - Today"), this);
    QFont hf = heading->font();
    hf.setPointSize(18);
    hf.setBold(true);
    heading->setFont(hf);

    table_ = new QTableWidget(this);
    table_->setObjectName(QStringLiteral("summaryTable"));
    table_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    table_->setSelectionMode(QAbstractItemView::NoSelection);
    table_->setFocusPolicy(Qt::NoFocus);
    table_->verticalHeader()->hide();
    table_->horizontalHeader()->setSectionResizeMode(QHeaderView::Stretch);
    // The table and the message both start hidden, and showReport shows exactly one of them.
    table_->hide();

    message_ = new QLabel(this);
    message_->setTextFormat(Qt::PlainText);
    message_->setObjectName(QStringLiteral("summaryMessage"));
    message_->setWordWrap(true);
    message_->hide();

    closeButton_ = new QPushButton(tr("Close Register"), this);
    closeButton_->setObjectName(QStringLiteral("closeRegisterButton"));
    closeButton_->setDefault(true);
    closeButton_->setMinimumSize(200, 52);

    auto* root = new QVBoxLayout(this);
    root->setContentsMargins(24, 24, 24, 24);
    root->setSpacing(16);
    root->addWidget(heading);
    root->addWidget(table_, 1);
    root->addWidget(message_);
    root->addWidget(closeButton_, 0, Qt::AlignRight);

    // The content takes at most 80 % of the window's width; the table scrolls inside it.
    const int windowWidth = parent ? parent->window()->width() : 1200;
    setMaximumWidth(qMax(480, windowWidth * 8 / 10));
    resize(qMin(maximumWidth(), 900), 560);

    connect(closeButton_, &QPushButton::clicked, this, &TeamSummaryDialog::closeRegister);

    // Only std::exception is caught. On one, report_ stays empty and error_ holds the text that
    // showReport displays.
    try {
        report_ = session_.teamSummary();
    } catch (const std::exception& e) {
        error_ = QString::fromUtf8(e.what());
        diagnostic(QStringLiteral("Team summary failed: ") + error_);
    }
    showReport();
}

void TeamSummaryDialog::showReport() {
    if (!report_) {
        message_->setText(tr("Error: ") + error_);
        message_->show();
        return;
    }
    if (report_->rows.isEmpty()) {
        message_->setText(tr("No data available for today."));
        message_->show();
        return;
    }
    // The first header is blank above the labels, the second is "Total", and the third is the
    // report's user name.
    table_->setColumnCount(3);
    table_->setHorizontalHeaderLabels({QString(), tr("Total"), report_->username});
    table_->setRowCount(report_->rows.size());
    for (int r = 0; r < report_->rows.size(); ++r) {
        const TeamSummaryRow& row = report_->rows[r];
        // The label goes through tr() at run time, so a label found in this class's translations
        // is shown translated. Both amounts are cents converted by money::fromCents before
        // formatting.
        const QStringList cells{tr(row.label.toUtf8().constData()), formatMoney(money::fromCents(row.totalCents)),
                                formatMoney(money::fromCents(row.userCents))};
        for (int c = 0; c < cells.size(); ++c) {
            auto* item = new QTableWidgetItem(cells[c]);
            item->setTextAlignment(c == 0 ? Qt::AlignLeft | Qt::AlignVCenter : Qt::AlignRight | Qt::AlignVCenter);
            table_->setItem(r, c, item);
        }
    }
    table_->show();
}

void TeamSummaryDialog::closeRegister() {
    // Enter and the button both arrive here, and the disabled button turns every repeat into a
    // no-op.
    if (!closeButton_->isEnabled())
        return;
    closeButton_->setEnabled(false); // one log per closing, however often it is pressed
    // Closing goes ahead with null when the report failed, so a failed summary never blocks the
    // exit.
    session_.closeRegister(report_ ? &*report_ : nullptr);
    accept();
}

void TeamSummaryDialog::reject() {
    // Not dismissible: the session ends only through "Close Register".
}

void TeamSummaryDialog::closeEvent(QCloseEvent* event) {
    // Ignoring the event keeps the dialog open on the window's close button or Alt+F4.
    event->ignore();
}

void TeamSummaryDialog::keyPressEvent(QKeyEvent* event) {
    // Enter closes the register even when the button has no focus. Escape is swallowed before
    // QDialog can turn it into reject().
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        closeRegister();
        return;
    }
    if (event->key() == Qt::Key_Escape)
        return;
    QDialog::keyPressEvent(event);
}
