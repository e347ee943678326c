/*
 * Declares the table model behind the customers screen, holding CustomerRow values and exposing
 * them column by column.
 */
#pragma once

#include "selling/CustomerBook.h"

#include <QAbstractTableModel>
#include <optional>

// The customers screen's table: "Code", "Name", "Phone", "Email", "Synced", "Synced At", "Actions".
class CustomerTableModel : public QAbstractTableModel {
    Q_OBJECT
public:
    // The enumerators are the column indexes in display order; ColumnCount follows the last real
    // column, so its value is their number, 7.
    enum Column { Code, Name, Phone, Email, Synced, SyncedAt, Actions, ColumnCount };

    using QAbstractTableModel::QAbstractTableModel;

    void setCustomers(QList<CustomerRow> rows);
    const QList<CustomerRow>& customers() const { return rows_; }
    // Returns nullptr for any row outside the list.
    const CustomerRow* at(int row) const;

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

private:
    QList<CustomerRow> rows_;
};
