/*
 * Holds the rows from CustomerBook as one flat list and maps them to display text, tool tips and
 * colours. setCustomers replaces the whole list with a model reset. at() is the bounds-checked
 * accessor that data() and the customers screen both go through.
 */
#include "ui/customers/CustomerTableModel.h"

#include "ui/common/Feedback.h"

#include <QBrush>
#include <QColor>

void CustomerTableModel::setCustomers(QList<CustomerRow> rows) {
    beginResetModel();
    rows_ = std::move(rows);
    endResetModel();
}

const CustomerRow* CustomerTableModel::at(int row) const {
    // Any row outside the list, including -1 when there is no current index, gives nullptr instead
    // of an out-of-range read.
    return row >= 0 && row < rows_.size() ? &rows_[row] : nullptr;
}

int CustomerTableModel::rowCount(const QModelIndex& parent) const {
    // A valid parent gets no rows, which keeps the table flat.
    return parent.isValid() ? 0 : int(rows_.size());
}

int CustomerTableModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : ColumnCount;
}

QVariant CustomerTableModel::data(const QModelIndex& index, int role) const {
    const CustomerRow* r = index.isValid() ? at(index.row()) : nullptr;
    if (!r)
        return {};
    const CustomerModel& c = r->customer;
    const bool failed = r->syncState == -1;
    if (role == Qt::DisplayRole) {
        switch (index.column()) {
        case Code:
            return c.Cust_code;
        case Name:
            return c.Cust_name;
        case Phone:
            return c.Cust_phone.value_or(QString());
        case Email:
            return c.Cust_email.value_or(QString());
        case Synced:
            // A failed upload (-1) also shows No; only its colour and tool tip tell it apart from
            // one still waiting.
            return r->syncState == 1 ? tr("Yes") : tr("No");
        case SyncedAt:
            return c.SyncedAt ? c.SyncedAt->toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")) : tr("Never");
        case Actions:
            return tr("\u270E Edit");
        default:
            return {};
        }
    }
    if (role == Qt::ToolTipRole) {
        if (failed && (index.column() == Synced || index.column() == SyncedAt))
            return plainToolTip(tr("Upload failed: ") + r->errorMessage);
        if (index.column() == Actions)
            return tr("Edit this customer (Enter)");
        return {};
    }
    // The Synced text is green when uploaded, red when the upload failed and orange while it
    // waits.
    if (role == Qt::ForegroundRole && index.column() == Synced)
        return QBrush(r->syncState == 1 ? QColor(0x81, 0xc7, 0x84)
                      : failed          ? QColor(0xef, 0x53, 0x50)
                                        : QColor(0xff, 0xb7, 0x4d));
    if (role == Qt::ForegroundRole && index.column() == Actions)
        return QBrush(QColor(0x90, 0xca, 0xf9));
    return {};
}

QVariant CustomerTableModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
        return QAbstractTableModel::headerData(section, orientation, role);
    // Built on the first call only; its order must follow the Column enum.
    static const QStringList headers{tr("Code"),   tr("Name"),      tr("Phone"),  tr("Email"),
                                     tr("Synced"), tr("Synced At"), tr("Actions")};
    return section >= 0 && section < headers.size() ? QVariant(headers[section]) : QVariant();
}
