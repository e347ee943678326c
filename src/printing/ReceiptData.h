#pragma once

#include "printing/escpos/PaperProfile.h"

#include <QImage>
#include <QString>
#include <optional>
#include <vector>

// A plain snapshot of everything a receipt or order ticket prints, taken once from the cart, the stored invoice,
// the customer and the preferences. The builders turn it into bytes without touching anything else.

// One printed line: what it is, how many, and what it costs with tax before its tier, with its options (as the sale's
// priced sale says; the layouts compute nothing).
struct ReceiptLine {
    QString name;
    double quantity = 0;
    qint64 amountCents = 0;
    std::vector<ReceiptLine> options; // option products, printed under their line
};

// The totals block, in cents, from the sale's priced sale.
struct ReceiptTotals {
    qint64 totalAmount = 0; // the goods before tax, after the tiers
    qint64 saved = 0;
    qint64 tax = 0;
    qint64 serviceCharge = 0; // printed only when there is one
    qint64 grandTotal = 0;
};

struct ReceiptCompany {
    QString name;
    QString phone;
    QString taxNo;
    QString companyNo;
};

struct ReceiptOptions {
    QString printLocation; // "NA" prints the company name as the title
    bool printTaxPaidLine = true;
    bool printCompanyName = true;
    bool printTaxNumber = true;
    bool printSocialSitesLinks = true; // read for completeness; no content is defined for it
};

struct ReceiptData {
    escpos::PaperProfile paper = escpos::PaperProfile::mm58();
    std::vector<ReceiptLine> lines;
    ReceiptTotals totals;
    QString transactionNumber;
    QString transactionDateTime;
    QString type; // "CASH", "CARD", "PayLater"
    double cashTendered = 0;
    double cardTendered = 0;
    double invoiceAmount = 0;
    QString customerName;
    ReceiptCompany company;
    ReceiptOptions options;
    QImage logo; // already decoded; null prints no logo
};

struct OrderTicketData {
    escpos::PaperProfile paper = escpos::PaperProfile::mm58();
    QString heading = QStringLiteral("============ ORDER ============"); // a saved order says so here
    std::vector<ReceiptLine> lines;
    QString transactionNumber;
    QString transactionDateTime;
    QString customerName;
    std::optional<QString> notes; // nothing when the stored document's notes could not be read
};
