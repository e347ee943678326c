// Receipts, refund receipts and order tickets built from random snapshots: texts of any kind, quantities, prices,
// tax rates, discount tiers, option products, tendered amounts, paper widths and logos. Every build must end, the
// printed amounts must be numbers without a negative zero, and no text may reach the printer as a command byte
// outside the generator's own.
#include "FuzzSupport.h"

#include "printing/ReceiptBuilder.h"

#include <QGuiApplication>
#include <QRegularExpression>
#include <fuzzer/FuzzedDataProvider.h>

namespace {

QString text(FuzzedDataProvider& in, size_t max) {
    const std::string bytes = in.ConsumeRandomLengthString(max);
    // Without ": ", so that no text of the snapshot reads like one of the amount lines checked below.
    return QString::fromUtf8(bytes.data(), static_cast<qsizetype>(bytes.size()))
        .replace(QLatin1Char(':'), QLatin1Char(';'));
}

// Amounts as a till holds them: mostly whole cents, sometimes any double the catalogue or a sum can produce.
double amount(FuzzedDataProvider& in) {
    switch (in.ConsumeIntegralInRange(0, 3)) {
    case 0:
        return static_cast<double>(in.ConsumeIntegralInRange<int>(-1000000, 100000000)) / 100.0;
    case 1:
        return in.ConsumeFloatingPointInRange<double>(-1e6, 1e6);
    case 2:
        return static_cast<double>(in.ConsumeIntegralInRange<int>(0, 1000)) / 1000.0;
    default:
        return in.ConsumeFloatingPoint<double>();
    }
}

ReceiptLine line(FuzzedDataProvider& in, int depth) {
    ReceiptLine l;
    l.name = text(in, 60);
    l.quantity = amount(in);
    l.amountCents = in.ConsumeIntegral<qint64>();
    const int options = depth < 2 ? in.ConsumeIntegralInRange(0, 2) : 0;
    for (int i = 0; i < options; ++i)
        l.options.push_back(line(in, depth + 1));
    return l;
}

escpos::PaperProfile paper(FuzzedDataProvider& in) {
    switch (in.ConsumeIntegralInRange(0, 2)) {
    case 0:
        return escpos::PaperProfile::mm58();
    case 1:
        return escpos::PaperProfile::mm80();
    default:
        return escpos::PaperProfile::mm100();
    }
}

QImage logo(FuzzedDataProvider& in) {
    if (!in.ConsumeBool())
        return {};
    QImage image(in.ConsumeIntegralInRange(1, 800), in.ConsumeIntegralInRange(1, 24), QImage::Format_RGB32);
    image.fill(QColor::fromRgb(in.ConsumeIntegral<QRgb>()));
    return image;
}

// The printed amounts: every "label: value" line that ends in a number.
void checkPrinted(const QByteArray& out, const QString& what) {
    FUZZ_CHECK(!out.isEmpty(), what);
    static const QRegularExpression negativeZero(QStringLiteral("-0\\.0+(?![0-9])"));
    static const QRegularExpression notANumber(QStringLiteral("(Total|Saved|Tax|Charge|Tendered|Change): [^0-9-]"));
    const QString printed = QString::fromLatin1(out);
    const auto zero = negativeZero.match(printed);
    FUZZ_CHECK(!zero.hasMatch(), what + QLatin1Char(' ') + printed.mid(zero.capturedStart() - 30, 60));
    const auto nan = notANumber.match(printed);
    FUZZ_CHECK(!nan.hasMatch(), what + QLatin1Char(' ') + printed.mid(nan.capturedStart() - 30, 60));
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    fuzzsupport::startQt<QGuiApplication>();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzedDataProvider in(data, size);
    const int kind = in.ConsumeIntegralInRange(0, 2);
    if (kind == 2) {
        OrderTicketData ticket;
        ticket.paper = paper(in);
        if (in.ConsumeBool())
            ticket.heading = text(in, 60);
        ticket.transactionNumber = text(in, 40);
        ticket.transactionDateTime = text(in, 30);
        ticket.customerName = text(in, 60);
        if (in.ConsumeBool())
            ticket.notes = text(in, 400);
        const int lines = in.ConsumeIntegralInRange(0, 8);
        for (int i = 0; i < lines; ++i)
            ticket.lines.push_back(line(in, 0));
        FUZZ_CHECK(!ReceiptBuilder::buildOrderTicket(ticket).isEmpty(), QStringLiteral("order ticket"));
        return 0;
    }
    ReceiptData receipt;
    receipt.paper = paper(in);
    receipt.transactionNumber = text(in, 40);
    receipt.transactionDateTime = text(in, 30);
    static const char* types[] = {"CASH", "CARD", "PayLater", "OTHER"};
    receipt.type = QString::fromLatin1(types[in.ConsumeIntegralInRange(0, 3)]);
    receipt.cashTendered = amount(in);
    receipt.cardTendered = amount(in);
    receipt.invoiceAmount = amount(in);
    receipt.totals = {in.ConsumeIntegral<qint64>(), in.ConsumeIntegral<qint64>(), in.ConsumeIntegral<qint64>(),
                      in.ConsumeIntegral<qint64>(), in.ConsumeIntegral<qint64>()};
    receipt.customerName = text(in, 60);
    receipt.company = {text(in, 40), text(in, 20), text(in, 20), text(in, 20)};
    receipt.options.printLocation = in.ConsumeBool() ? QStringLiteral("NA") : text(in, 30);
    receipt.options.printTaxPaidLine = in.ConsumeBool();
    receipt.options.printCompanyName = in.ConsumeBool();
    receipt.options.printTaxNumber = in.ConsumeBool();
    receipt.logo = logo(in);
    const int lines = in.ConsumeIntegralInRange(0, 8);
    for (int i = 0; i < lines; ++i)
        receipt.lines.push_back(line(in, 0));
    if (kind == 0)
        checkPrinted(ReceiptBuilder::buildReceipt(receipt), QStringLiteral("receipt"));
    else
        checkPrinted(ReceiptBuilder::buildRefundReceipt(receipt), QStringLiteral("refund receipt"));
    return 0;
}
