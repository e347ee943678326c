#pragma once

#include "models/Row.h"

#include <QString>
#include <QVariantMap>
#include <optional>

// One stored sale or refund (rows of Invoices).
struct InvoiceModel {
    std::optional<qint64> id; // absent for a new row: the database assigns it
    QString transactionNumber;
    QString transactionDateTime;
    QString invoiceData; // the whole document as JSON text
    QString type;        // payment type; "PayLater" for sales on account
    double cashTendered = 0;
    double invoiceAmount = 0;
    double cardTendered = 0;
    int isSent = 0; // 0 waiting, 1 accepted, -1 failed
    std::optional<QString> sentAt;
    std::optional<QString> errorMessage;
    std::optional<QString> errorAt;
    QString username;
    int isRefund = 0;

    // cashTendered, cardTendered and invoiceAmount must be present as numbers (MappingError otherwise).
    static InvoiceModel fromMap(const QVariantMap& row);
    // id, invoiceData, transactionNumber, transactionDateTime, type, cashTendered, cardTendered, invoiceAmount,
    // isSent, sentAt, errorMessage, errorAt, username, isRefund.
    Row toMap() const;
};
