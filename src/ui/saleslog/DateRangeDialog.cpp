/*
 * Builds a modal dialog with two calendars side by side, each limited to the 365 days up to the
 * given today, and a summary line that follows every selection change. start and end read both
 * calendars and order them, so the caller gets an ordered range whichever order the days were
 * picked in. OK, or Enter on the second calendar, accepts.
 */
#include "ui/saleslog/DateRangeDialog.h"

#include <QCalendarWidget>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

DateRangeDialog::DateRangeDialog(QDate start, QDate end, QDate today, QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("dateRangeDialog"));
    setWindowTitle(tr("Date Range"));
    setModal(true);
    auto* layout = new QVBoxLayout(this);
    auto* grid = new QGridLayout;
    auto calendar = [&](const QString& name, QDate date) {
        auto* c = new QCalendarWidget;
        c->setObjectName(name);
        // The bounds come from the today argument, not the clock, so the caller decides which day
        // counts as today.
        c->setMinimumDate(today.addDays(-365));
        c->setMaximumDate(today);
        c->setSelectedDate(date);
        c->setGridVisible(true);
        c->setVerticalHeaderFormat(QCalendarWidget::NoVerticalHeader);
        // Connected after the date is set, so no signal fires while summary_ is still unset.
        connect(c, &QCalendarWidget::selectionChanged, this, &DateRangeDialog::updateSummary);
        return c;
    };
    grid->addWidget(new QLabel(tr("From")), 0, 0);
    grid->addWidget(new QLabel(tr("To")), 0, 1);
    from_ = calendar(QStringLiteral("startCalendar"), start);
    to_ = calendar(QStringLiteral("endCalendar"), end);
    grid->addWidget(from_, 1, 0);
    grid->addWidget(to_, 1, 1);
    layout->addLayout(grid);
    summary_ = new QLabel;
    summary_->setObjectName(QStringLiteral("rangeSummary"));
    layout->addWidget(summary_);

    auto* buttons = new QDialogButtonBox;
    auto* cancel = buttons->addButton(QDialogButtonBox::Cancel);
    cancel->setObjectName(QStringLiteral("cancelButton"));
    // Tabbing onto Cancel does not make it the default, so Enter still means OK.
    cancel->setAutoDefault(false);
    auto* ok = buttons->addButton(QDialogButtonBox::Ok);
    ok->setObjectName(QStringLiteral("okButton"));
    ok->setDefault(true);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(buttons);
    // Enter on a day of the first calendar goes on to the second; Enter there takes the range.
    connect(from_, &QCalendarWidget::activated, this, [this] { to_->setFocus(); });
    connect(to_, &QCalendarWidget::activated, this, &QDialog::accept);
    setTabOrder(from_, to_);
    setTabOrder(to_, ok);
    setTabOrder(ok, cancel);
    from_->setFocus();
    // Nothing has fired selectionChanged yet, so the summary is filled once by hand.
    updateSummary();
}

QDate DateRangeDialog::start() const {
    // If the from calendar holds the later day, start and end swap the two here, so start is never
    // after end.
    return std::min(from_->selectedDate(), to_->selectedDate());
}

QDate DateRangeDialog::end() const {
    return std::max(from_->selectedDate(), to_->selectedDate());
}

// Built from start and end, so a reversed pick is already shown in order.
void DateRangeDialog::updateSummary() {
    summary_->setText(
        tr("%1 to %2, whole days (Tab between the calendars, arrows move, Enter takes the range)")
            .arg(start().toString(QStringLiteral("yyyy-MM-dd")), end().toString(QStringLiteral("yyyy-MM-dd"))));
}
