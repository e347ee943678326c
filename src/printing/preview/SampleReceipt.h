#pragma once

#include "printing/ReceiptData.h"

#include <QDateTime>

namespace receiptpreview {

// The sale the receipt preview prints: a small cash sale of a few lines (one with an option product) with the
// shop's own company details, receipt options, paper and logo, stamped with `when`.
ReceiptData sampleReceiptData(const escpos::PaperProfile& paper, const ReceiptCompany& company,
                              const ReceiptOptions& options, const QImage& logo, const QDateTime& when);

} // namespace receiptpreview
