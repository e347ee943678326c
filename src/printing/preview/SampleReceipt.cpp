#include "printing/preview/SampleReceipt.h"

namespace receiptpreview {

ReceiptData sampleReceiptData(const escpos::PaperProfile& paper, const ReceiptCompany& company,
                              const ReceiptOptions& options, const QImage& logo, const QDateTime& when) {
    ReceiptData d;
    d.paper = paper;
    d.company = company;
    d.options = options;
    d.logo = logo;
    d.transactionNumber = when.toString(QStringLiteral("yyyyMMddHHmmss"));
    d.transactionDateTime = when.toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzz"));
    d.type = QStringLiteral("CASH");
    d.customerName = QStringLiteral("Walk In");
    // Priced as the till prices a sale, 5% tax on every line, rounded per line: 2 x 3.20 = 6.40 + 0.32,
    // 2.90 + 0.15, an option of 0.20 + 0.01, 1.50 + 0.08; 11.00 and 0.56 of tax.
    ReceiptLine muffin{QStringLiteral("Blueberry Muffin"), 1, 326, {}};
    muffin.options.push_back({QStringLiteral("Warmed"), 1, 21, {}});
    d.lines = {
        {QStringLiteral("Flat White"), 2, 672, {}},
        muffin,
        {QStringLiteral("Sparkling Water 500ml"), 1, 158, {}},
    };
    d.totals = {1100, 0, 56, 0, 1156};
    d.invoiceAmount = 11.56;
    d.cashTendered = 20.00;
    return d;
}

} // namespace receiptpreview
