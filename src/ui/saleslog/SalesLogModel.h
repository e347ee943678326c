#pragma once

#include "models/InvoiceModel.h"

#include <QAbstractTableModel>

// The sales log's table: "Txn No.", "Date/Time", "Type", "Amount", "Cash Tendered", "Card Tendered", "Sent",
// "Username", "Reprint". The last column offers Reprint for a sent row and "Retry Sync" for any other.
class SalesLogModel : public QAbstractTableModel {
    Q_OBJECT
public:
    enum Column { TxnNo, DateTime, Type, Amount, Cash, Card, Sent, Username, Action, ColumnCount };

    using QAbstractTableModel::QAbstractTableModel;

    void setInvoices(QList<InvoiceModel> invoices);
    const QList<InvoiceModel>& invoices() const { return invoices_; }
    const InvoiceModel* at(int row) const;
    // The row whose retry is running shows "Sending..." in its action column.
    void setBusyRow(std::optional<qint64> id);

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

    static QString actionText(const InvoiceModel& invoice);
    // What became of the row's upload, as plain text: "Upload failed at <time>: <the back office's reason>",
    // "Waiting for upload" or "Sent at <time>". The rows' tool tips show it.
    static QString uploadNote(const InvoiceModel& invoice);

private:
    QList<InvoiceModel> invoices_;
    std::optional<qint64> busy_;
};
