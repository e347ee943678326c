#pragma once

#include "models/InvoiceModel.h"
#include "store/BaseRepository.h"

#include <QDateTime>
#include <optional>

// Stored sales and refunds (Invoices).
class InvoiceRepository : public BaseRepository {
public:
    explicit InvoiceRepository(AppDatabase& db);

    qint64 addInvoice(const InvoiceModel& invoice);
    // Rows with isSent 0, in table order.
    QList<InvoiceModel> getUnsentInvoices();
    // What an upload needs of the rows with isSent 0, in table order: the row id, the stored document and its
    // transaction number.
    struct WaitingDocument {
        qint64 id = 0;
        QString invoiceData;
        QString transactionNumber;
    };
    QList<WaitingDocument> getUnsentDocuments();
    // The row with this id, nothing when there is none.
    std::optional<InvoiceModel> getInvoiceById(qint64 id);
    // Whether a sale (isRefund 0) or a refund (isRefund 1) with this transactionNumber is stored.
    bool hasReference(const QString& transactionNumber, int isRefund);
    // How many rows wait for upload (isSent 0).
    int countUnsentInvoices();
    // transactionDateTime between from and to (ISO-8601 text comparison; to is written with milliseconds so that
    // 23:59:59.999 covers the whole last second), optionally only one isSent state; newest first.
    QList<InvoiceModel> getInvoices(const QDateTime& from, const QDateTime& to, std::optional<int> isSent = {});
    // isSent 1, sentAt now, error cleared.
    int markInvoiceAsSent(qint64 id);
    // isSent -1 with the message and errorAt now.
    int markInvoiceAsFailed(qint64 id, const QString& message);
    QList<QVariantMap> runRawQuery(const QString& sql, const QVariantList& arguments = {});
    int deleteAllInvoices();
};
