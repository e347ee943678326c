#pragma once

#include <QObject>

class AppDatabase;

// How many stored sales and refunds still wait for upload (Invoices rows not yet sent); the sales screen's app bar
// shows it. Counted again on request: after every upload tick, after each sale or refund stored on this till, and
// when the cashier taps the count.
class UnsentSales : public QObject {
    Q_OBJECT
public:
    explicit UnsentSales(AppDatabase& database, QObject* parent = nullptr);

    int count() const { return count_; }
    // Counts the waiting rows and notifies. The count is only a display: a database that cannot be read is logged
    // and the last count stays, never an error for what triggered the count (a sale already stored, an upload).
    void refresh();

signals:
    void countChanged(int count);

private:
    AppDatabase& db_;
    int count_ = 0;
};
