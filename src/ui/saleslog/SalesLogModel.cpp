/*
 * Table model over the sales log's invoices. setInvoices replaces the whole list with a model
 * reset. data derives each cell's text, colour, font and alignment from the invoice, reading
 * isSent as 1 for sent, 0 for waiting and -1 for failed. One invoice id can be marked busy so its
 * action cell reads "Sending..." while a retry runs.
 */
#include "ui/saleslog/SalesLogModel.h"

#include "common/FormatAmount.h"
#include "ui/common/Feedback.h"

#include <QBrush>
#include <QColor>
#include <QFont>

void SalesLogModel::setInvoices(QList<InvoiceModel> invoices) {
    beginResetModel();
    invoices_ = std::move(invoices);
    endResetModel();
}

const InvoiceModel* SalesLogModel::at(int row) const {
    // A row out of range, including -1 from an invalid current index, gives null, so callers may
    // pass any row.
    return row >= 0 && row < invoices_.size() ? &invoices_[row] : nullptr;
}

// Only the action column depends on busy_. The signal covers every row because the previously busy
// row is not remembered.
void SalesLogModel::setBusyRow(std::optional<qint64> id) {
    busy_ = id;
    // An empty list has no valid indexes to report.
    if (!invoices_.isEmpty())
        emit dataChanged(index(0, Action), index(int(invoices_.size()) - 1, Action));
}

int SalesLogModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : int(invoices_.size());
}

int SalesLogModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : ColumnCount;
}

// Times are cut to their first 19 characters. A failure with neither time nor message reads
// "Upload failed: no reason given", and a sent row without sentAt gives an empty note.
QString SalesLogModel::uploadNote(const InvoiceModel& inv) {
    if (inv.isSent == -1)
        return tr("Upload failed%1: %2")
            .arg(inv.errorAt ? tr(" at ") + inv.errorAt->left(19) : QString(),
                 inv.errorMessage.value_or(tr("no reason given")));
    if (inv.isSent == 0)
        return tr("Waiting for upload");
    return inv.sentAt ? QString(tr("Sent at ") + inv.sentAt->left(19)) : QString();
}

QString SalesLogModel::actionText(const InvoiceModel& invoice) {
    // Every value other than 1, waiting or failed alike, offers a retry.
    return invoice.isSent == 1 ? tr("Reprint") : tr("Retry Sync");
}

QVariant SalesLogModel::data(const QModelIndex& index, int role) const {
    const InvoiceModel* inv = index.isValid() ? at(index.row()) : nullptr;
    if (!inv)
        return {};
    if (role == Qt::DisplayRole) {
        switch (index.column()) {
        case TxnNo:
            return inv->transactionNumber;
        case DateTime:
            return inv->transactionDateTime.left(19);
        case Type:
            return inv->isRefund == 1 ? inv->type + tr(" (Refund)") : inv->type;
        case Amount:
            return QString(QStringLiteral("$") + formatMoney(inv->invoiceAmount));
        case Cash:
            return QString(QStringLiteral("$") + formatMoney(inv->cashTendered));
        case Card:
            return QString(QStringLiteral("$") + formatMoney(inv->cardTendered));
        case Sent:
            // One mark for sent rows and another for all others; the foreground role below colours
            // them the same way.
            return inv->isSent == 1 ? QStringLiteral("\u2714") : QStringLiteral("\u2718");
        case Username:
            return inv->username;
        case Action:
            // busy_ is tested first so that an empty busy_ never matches an invoice that has no
            // id.
            return busy_ && inv->id == busy_ ? tr("Sending...") : actionText(*inv);
        default:
            return {};
        }
    }
    if (role == Qt::ToolTipRole)
        return plainToolTip(uploadNote(*inv));
    if (role == Qt::ForegroundRole) {
        if (index.column() == Sent)
            return QBrush(inv->isSent == 1 ? QColor(0x66, 0xbb, 0x6a) : QColor(0xef, 0x53, 0x50));
        if (index.column() == Action)
            return QBrush(inv->isSent == 1 ? QColor(0x90, 0xca, 0xf9) : QColor(0xff, 0xb7, 0x4d));
    }
    if (role == Qt::FontRole && index.column() == Sent) {
        QFont font;
        font.setPointSize(15);
        font.setBold(true);
        return font;
    }
    if (role == Qt::TextAlignmentRole) {
        switch (index.column()) {
        case Amount:
        case Cash:
        case Card:
            return int(Qt::AlignRight | Qt::AlignVCenter);
        case Sent:
        case Action:
            return int(Qt::AlignCenter);
        default:
            return int(Qt::AlignLeft | Qt::AlignVCenter);
        }
    }
    return {};
}

QVariant SalesLogModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
        return QAbstractTableModel::headerData(section, orientation, role);
    // Function-local static: the headers are translated on the first call and kept from then on.
    static const QStringList headers{tr("Txn No."), tr("Date/Time"),     tr("Type"),
                                     tr("Amount"),  tr("Cash Tendered"), tr("Card Tendered"),
                                     tr("Sent"),    tr("Username"),      tr("Reprint")};
    // Sections outside the nine headers give an empty variant.
    return section >= 0 && section < headers.size() ? QVariant(headers[section]) : QVariant();
}
