#include "printing/ReceiptBuilder.h"

#include "common/Money.h"
#include "printing/escpos/EscPosGenerator.h"

#include <QLocale>
#include <algorithm>
#include <cmath>

using escpos::EscPosGenerator;
using escpos::PosColumn;
using escpos::PosStyles;

namespace ReceiptBuilder {

namespace {

struct Totals {
    double subtotal = 0;
    double tax = 0;
    double saved = 0;
};

// Option products enter the totals at their own price (subtotal) and tax (tax share), undiscounted.
void addOptions(const std::vector<ReceiptLine>& options, Totals& totals) {
    for (const auto& option : options) {
        totals.subtotal += option.price * option.quantity;
        totals.tax += option.price * option.taxPercent / 100.0 * option.quantity;
        addOptions(option.options, totals);
    }
}

Totals saleTotals(const std::vector<ReceiptLine>& lines) {
    Totals totals;
    for (const auto& line : lines) {
        const double d = line.price * discountRate(line.tiers, line.quantity) / 100.0;
        totals.subtotal += line.quantity * (line.price - d);
        totals.tax += (line.price - d) * line.taxPercent / 100.0 * line.quantity;
        totals.saved += d * line.quantity;
        addOptions(line.options, totals);
    }
    return totals;
}

Totals refundTotals(const std::vector<ReceiptLine>& lines) {
    Totals totals;
    for (const auto& line : lines) {
        totals.subtotal += line.quantity * line.price;
        totals.tax += line.price * line.taxPercent / 100.0 * line.quantity;
        addOptions(line.options, totals);
    }
    return totals;
}

void appendHeader(QByteArray& out, EscPosGenerator& gen, const ReceiptData& data, const QString& title,
                  const QString& heading) {
    const QImage logo = fitLogo(data.logo);
    if (!logo.isNull())
        out += gen.image(logo);
    out += gen.text(title, PosStyles::title());
    out += gen.text(heading, PosStyles::centred());
    out += gen.text(QStringLiteral("Tran No: ") + data.transactionNumber + QStringLiteral(" "), PosStyles::centred());
    out += gen.text(QStringLiteral("Date: ") + data.transactionDateTime, PosStyles::centred());
    out += gen.text(QStringLiteral("Cust Name: ") + data.customerName, PosStyles::centred());
    out += gen.text(QStringLiteral("Transaction Type: ") + data.type, PosStyles::centred());
    out += gen.hr();
    out += gen.row({{QStringLiteral("Item"), 6, PosStyles::column()},
                    {QStringLiteral("Qty"), 3, PosStyles::column()},
                    {QStringLiteral("Price"), 3, PosStyles::columnRightUnderlined()}});
    out += gen.hr();
    for (const auto& line : data.lines) {
        out += gen.row({{line.name, 6, PosStyles::column()},
                        {formatQuantity(line.quantity), 3, PosStyles::column()},
                        {fixed(lineAmount(line), 3), 3, PosStyles::columnRight()}});
        for (const auto& option : line.options) {
            out += gen.row({{QStringLiteral("--> ") + option.name, 6, PosStyles::column()},
                            {fixed(option.quantity, 2), 3, PosStyles::column()},
                            {fixed(lineAmount(option), 2), 3, PosStyles::columnRightUnderlined()}});
        }
    }
    out += gen.hr();
}

void appendFooter(QByteArray& out, EscPosGenerator& gen, const ReceiptData& data) {
    out += gen.hr();
    if (data.options.printCompanyName)
        out += gen.text(data.company.name, PosStyles::centredBold());
    out += gen.text(QStringLiteral("Tel: ") + data.company.phone, PosStyles::centredBold());
    if (data.options.printTaxNumber)
        out += gen.text(QStringLiteral("Tax No: ") + data.company.taxNo, PosStyles::centredBold());
    out += gen.text(QStringLiteral("Company No: ") + data.company.companyNo, PosStyles::centredBold());
    out += gen.qrcode(EscPosGenerator::encode(data.transactionNumber));
    out += gen.text(QStringLiteral("----------Thank you, visit again----------"), PosStyles::centred());
    out += gen.feed(2);
    out += gen.cut();
    out += gen.drawer(EscPosGenerator::DrawerPin::Pin2);
    out += gen.drawer(EscPosGenerator::DrawerPin::Pin5);
}

} // namespace

double discountRate(const std::vector<ReceiptTier>& tiers, double quantity) {
    std::vector<ReceiptTier> sorted = tiers;
    std::stable_sort(sorted.begin(), sorted.end(),
                     [](const ReceiptTier& a, const ReceiptTier& b) { return a.quantityBreak > b.quantityBreak; });
    for (const auto& tier : sorted) {
        if (tier.quantityBreak <= quantity)
            return tier.discountRate;
    }
    return 0;
}

double lineAmount(const ReceiptLine& line) {
    double amount = (line.price + line.price * line.taxPercent / 100.0) * line.quantity;
    for (const auto& option : line.options)
        amount += lineAmount(option);
    return amount;
}

QString formatQuantity(double quantity) {
    QString text = QString::number(quantity, 'f', QLocale::FloatingPointShortest);
    if (!text.contains(QLatin1Char('.')))
        text += QStringLiteral(".0");
    return text;
}

QString fixed(double value, int decimals) {
    // Amounts beyond the till's range print held at its limit, as the totals in cents are: never "inf" or "nan".
    const double limit = money::fromCents(money::maxCents);
    if (std::isnan(value))
        value = 0;
    else if (!(std::abs(value) <= limit))
        value = value < 0 ? -limit : limit;
    QString text = QString::number(value, 'f', decimals);
    if (text.startsWith(QLatin1Char('-')) && text.count(QLatin1Char('0')) == text.size() - 2)
        text.remove(0, 1);
    return text;
}

QImage fitLogo(const QImage& logo) {
    if (logo.isNull() || logo.width() <= maxLogoWidth)
        return logo;
    return logo.scaledToWidth(maxLogoWidth, Qt::SmoothTransformation);
}

QByteArray buildReceipt(const ReceiptData& data) {
    EscPosGenerator gen(data.paper);
    QByteArray out;
    out.reserve(4096);
    const QString title =
        data.options.printLocation == QLatin1String("NA") ? data.company.name : data.options.printLocation;
    appendHeader(out, gen, data, title, QStringLiteral("============ Customer Receipt ============"));

    const Totals totals = saleTotals(data.lines);
    out += gen.text(QStringLiteral("Total Amount: ") + fixed(totals.subtotal, 2), PosStyles::right());
    out += gen.text(QStringLiteral("You Saved: ") + fixed(totals.saved, 2), PosStyles::right());
    if (data.options.printTaxPaidLine)
        out += gen.text(QStringLiteral("Tax: ") + fixed(totals.tax, 2), PosStyles::right());
    // Rounded by the same rule as the amount due, so the receipt and the screen agree to the cent. A service
    // charge is the part of the stored amount above the goods; it gets its own line and enters the grand total,
    // so the printed total is what the customer was asked to pay.
    const qint64 goodsCents = money::toCents(totals.subtotal + totals.tax);
    const qint64 serviceCents = std::max<qint64>(0, money::toCents(data.invoiceAmount) - goodsCents);
    if (serviceCents > 0)
        out +=
            gen.text(QStringLiteral("Service Charge: ") + fixed(money::fromCents(serviceCents), 2), PosStyles::right());
    out += gen.text(QStringLiteral("Grand Total: ") + fixed(money::fromCents(goodsCents + serviceCents), 2),
                    PosStyles::rightBold());
    if (data.type == QLatin1String("CASH")) {
        out += gen.text(QStringLiteral("Cash Tendered: ") + fixed(data.cashTendered, 2), PosStyles::rightBold());
        const qint64 change = money::toCents(data.cashTendered) - money::toCents(data.invoiceAmount);
        out += gen.text(QStringLiteral("Change: ") + fixed(money::fromCents(change), 2), PosStyles::rightBold());
    }
    if (data.type == QLatin1String("CARD"))
        out += gen.text(QStringLiteral("Card Tendered: ") + fixed(data.cardTendered, 2), PosStyles::rightBold());
    appendFooter(out, gen, data);
    return out;
}

QByteArray buildRefundReceipt(const ReceiptData& data) {
    EscPosGenerator gen(data.paper);
    QByteArray out;
    out.reserve(4096);
    appendHeader(out, gen, data, data.company.name, QStringLiteral("============ Customer Refund ============"));

    const Totals totals = refundTotals(data.lines);
    out += gen.text(QStringLiteral("Total Amount: ") + fixed(totals.subtotal, 2), PosStyles::right());
    out += gen.text(QStringLiteral("You Saved: ") + fixed(0, 2), PosStyles::right());
    if (data.options.printTaxPaidLine)
        out += gen.text(QStringLiteral("Tax: ") + fixed(totals.tax, 2), PosStyles::right());
    out += gen.text(QStringLiteral("Grand Total: ") + fixed(money::round(totals.subtotal + totals.tax), 2),
                    PosStyles::rightBold());
    if (data.type == QLatin1String("CASH"))
        out += gen.text(QStringLiteral("Cash Tendered: ") + fixed(data.cashTendered, 2), PosStyles::rightBold());
    if (data.type == QLatin1String("CARD"))
        out += gen.text(QStringLiteral("Card Tendered: ") + fixed(data.cardTendered, 2), PosStyles::rightBold());
    appendFooter(out, gen, data);
    return out;
}

QByteArray buildOrderTicket(const OrderTicketData& data) {
    EscPosGenerator gen(data.paper);
    QByteArray out;
    out.reserve(2048);
    out += gen.text(data.heading, PosStyles::centred());
    out += gen.text(QStringLiteral("Tran No: ") + data.transactionNumber + QStringLiteral(" "), PosStyles::centred());
    out += gen.text(QStringLiteral("Date: ") + data.transactionDateTime, PosStyles::centred());
    out += gen.text(QStringLiteral("Cust Name: ") + data.customerName, PosStyles::centred());
    out += gen.hr();
    out += gen.row({{QStringLiteral("Item"), 8, PosStyles::column()}, {QStringLiteral("Qty"), 4, PosStyles::column()}});
    out += gen.hr();
    for (const auto& line : data.lines) {
        out += gen.row({{line.name, 8, PosStyles::column()}, {formatQuantity(line.quantity), 4, PosStyles::column()}});
        for (const auto& option : line.options) {
            out += gen.row({{QStringLiteral("--> ") + option.name, 8, PosStyles::column()},
                            {fixed(option.quantity, 2), 4, PosStyles::column()}});
        }
    }
    out += gen.hr();
    if (data.notes)
        out += gen.row({{*data.notes, 12, PosStyles::column()}});
    out += gen.hr();
    out += gen.feed(2);
    out += gen.cut();
    out += gen.drawer(EscPosGenerator::DrawerPin::Pin2);
    out += gen.drawer(EscPosGenerator::DrawerPin::Pin5);
    return out;
}

QByteArray buildTestPrint() {
    EscPosGenerator gen(escpos::PaperProfile::mm80());
    QByteArray out = gen.text(QStringLiteral("Receipt Title"), PosStyles::centred());
    out += gen.text(QStringLiteral("Item 1    $5.00"));
    out += gen.text(QStringLiteral("Item 2    $7.00"));
    out += gen.text(QStringLiteral("Total     $12.00"));
    out += gen.cut();
    return out;
}

} // namespace ReceiptBuilder
