#pragma once

#include "models/CustomerModel.h"

#include <QAbstractTableModel>
#include <optional>

// One listed customer: the record, its row id and its upload state as stored (0 waiting, 1 synced, -1 refused).
struct CustomerRow {
    CustomerModel customer;
    qint64 rowid = 0;
    int syncState = 0;
    QString errorMessage; // why the last upload was refused; empty when none
    QString errorAt;
};

// The customers screen's table: "Code", "Name", "Phone", "Email", "Synced", "Synced At", "Actions".
class CustomerTableModel : public QAbstractTableModel {
    Q_OBJECT
public:
    enum Column { Code, Name, Phone, Email, Synced, SyncedAt, Actions, ColumnCount };

    using QAbstractTableModel::QAbstractTableModel;

    static QList<CustomerRow> rowsOf(const QList<QVariantMap>& rows);
    void setCustomers(QList<CustomerRow> rows);
    const QList<CustomerRow>& customers() const { return rows_; }
    const CustomerRow* at(int row) const;

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

private:
    QList<CustomerRow> rows_;
};
