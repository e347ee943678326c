#pragma once

#include "printing/ReceiptData.h"

// A small cash sale on 58 mm paper: one tea at 7.00 with 5% tax, 10.00 tendered for 7.35.
inline ReceiptData sampleSale() {
    ReceiptData d;
    d.transactionNumber = "20240105103000";
    d.transactionDateTime = "2024-01-05T10:30:00.000";
    d.type = "CASH";
    d.customerName = "Walk In";
    d.company = {"Pennywell Stores", "555-0100", "TX-9", "C-42"};
    d.options.printLocation = "NA";
    d.lines = {{"Tea", 1, 735, {}}};
    d.totals = {700, 0, 35, 0, 735};
    d.cashTendered = 10;
    d.invoiceAmount = 7.35;
    return d;
}
