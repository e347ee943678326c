// Building receipts in memory: a 30-line sale without and with a logo. Target: well under 1 ms without the logo.
#include "printing/ReceiptBuilder.h"

#include <QImage>
#include <benchmark/benchmark.h>

namespace {

ReceiptData thirtyLines() {
    ReceiptData d;
    d.paper = escpos::PaperProfile::mm80();
    d.transactionNumber = "20250307090503";
    d.transactionDateTime = "2025-03-07T09:05:03.412";
    d.type = "CASH";
    d.cashTendered = 500;
    d.invoiceAmount = 431.25;
    d.totals = {37500, 0, 5625, 0, 43125};
    d.customerName = "Walk In";
    d.company = {"Pennywell Stores", "555-0100", "TX-9", "C-42"};
    d.options.printLocation = "NA";
    for (int i = 0; i < 30; ++i) {
        ReceiptLine line{QStringLiteral("Product with a long name %1").arg(i), double(i % 4 + 1), 250 + 100 * i, {}};
        // True for i = 0, 5, …, 25, so six of the thirty lines carry one option.
        if (i % 5 == 0)
            line.options = {{"Extra", 1, 58, {}}};
        d.lines.push_back(line);
    }
    return d;
}

void BM_Receipt30Lines(benchmark::State& state) {
    // Built once, before the loop, so only buildReceipt is timed.
    const ReceiptData d = thirtyLines();
    for (auto _ : state)
        benchmark::DoNotOptimize(ReceiptBuilder::buildReceipt(d));
}
BENCHMARK(BM_Receipt30Lines)->Unit(benchmark::kMicrosecond);

void BM_Receipt30LinesWithLogo(benchmark::State& state) {
    ReceiptData d = thirtyLines();
    // A white 600×200 image with 173 black one-pixel columns (x = 40, 43, …, 557) over rows 20 to
    // 179.
    QImage logo(600, 200, QImage::Format_RGB32);
    logo.fill(Qt::white);
    for (int y = 20; y < 180; ++y)
        for (int x = 40; x < 560; x += 3)
            logo.setPixel(x, y, qRgb(0, 0, 0));
    d.logo = logo;
    for (auto _ : state)
        benchmark::DoNotOptimize(ReceiptBuilder::buildReceipt(d));
}
BENCHMARK(BM_Receipt30LinesWithLogo)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
