#pragma once

#include <QDate>
#include <QDialog>

class QCalendarWidget;
class QLabel;
class QPushButton;

// The sales log's date-range picker: two calendars (from, to) limited to the last 365 days up to today. OK takes
// the range (a "to" before "from" is swapped), Cancel or Escape leaves everything as it was.
class DateRangeDialog : public QDialog {
    Q_OBJECT
public:
    DateRangeDialog(QDate start, QDate end, QDate today, QWidget* parent = nullptr);

    QDate start() const;
    QDate end() const;
    QCalendarWidget* startCalendar() const { return from_; }
    QCalendarWidget* endCalendar() const { return to_; }

private:
    void updateSummary();

    QCalendarWidget* from_;
    QCalendarWidget* to_;
    QLabel* summary_;
};
