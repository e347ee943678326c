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
    ReceiptLine muffin{QStringLiteral("Blueberry Muffin"), 1, 2.90, 5, {}, {}};
    muffin.options.push_back({QStringLiteral("Warmed"), 1, 0.20, 5, {}, {}});
    d.lines = {
        {QStringLiteral("Flat White"), 2, 3.20, 5, {}, {}},
        muffin,
        {QStringLiteral("Sparkling Water 500ml"), 1, 1.50, 5, {}, {}},
    };
    // 2 x 3.20 + 2.90 + 0.20 + 1.50 = 11.00, with 5% tax 11.55.
    d.invoiceAmount = 11.55;
    d.cashTendered = 20.00;
    return d;
}

} // namespace receiptpreview
