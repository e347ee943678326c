/*
 * Lays out customer receipts, refund receipts, order tickets and a test print as ESC/POS bytes,
 * using only the ReceiptData or OrderTicketData snapshot it is given. Each builder makes an
 * EscPosGenerator for the snapshot's paper and appends the generator's fragments to one QByteArray
 * in print order. Receipts and refunds share the header, totals and footer helpers. They differ in
 * the title, the ruled heading, the savings figure and the change line. Every money figure goes
 * through fixed, which clamps to the till's range and drops negative zero, and item quantities go
 * through formatQuantity.
 */
#include "printing/ReceiptBuilder.h"

#include "common/Money.h"
#include "printing/escpos/EscPosGenerator.h"

#include <QLocale>
#include <cmath>

using escpos::EscPosGenerator;
using escpos::PosColumn;
using escpos::PosStyles;

namespace ReceiptBuilder {

namespace {

// Amounts kept in cents print through fixed, so they get the same clamping and negative-zero rule;
// line prices ask for three decimals, other amounts for two.
QString cents(qint64 amount, int decimals = 2) {
    return fixed(money::fromCents(amount), decimals);
}

// A rule line with its text in the middle, as long as the paper's line ("===== Customer Receipt =====").
QString ruled(const QString& text, QChar rule, const EscPosGenerator& gen) {
    // On a 32-character line, " Customer Receipt " (18 characters) leaves a fill of 14, which
    // gives 7 rule characters on each side. An odd fill puts the extra character on the right.
    // Text longer than the line gets a fill of 0 and prints unruled.
    const qsizetype fill = qMax<qsizetype>(0, gen.profile().charsPerLine - text.size());
    return QString(fill / 2, rule) + text + QString(fill - fill / 2, rule);
}

void appendHeader(QByteArray& out, EscPosGenerator& gen, const ReceiptData& data, const QString& title,
                  const QString& heading) {
    // A null logo prints nothing, and a logo wider than maxLogoWidth is scaled down first.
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
    // Column widths are shares that add up to 12 in every row this file builds, as in the order
    // ticket's 8 + 4 and its 12-wide notes row.
    out += gen.row({{QStringLiteral("Item"), 6, PosStyles::column()},
                    {QStringLiteral("Qty"), 3, PosStyles::column()},
                    {QStringLiteral("Price"), 3, PosStyles::columnRightUnderlined()}});
    out += gen.hr();
    for (const auto& line : data.lines) {
        out += gen.row({{line.name, 6, PosStyles::column()},
                        {formatQuantity(line.quantity), 3, PosStyles::column()},
                        {cents(line.amountCents, 3), 3, PosStyles::columnRight()}});
        for (const auto& option : line.options) {
            // Options are indented with "--> " and print their quantity with two fixed decimals
            // rather than through formatQuantity.
            out += gen.row({{QStringLiteral("--> ") + option.name, 6, PosStyles::column()},
                            {fixed(option.quantity, 2), 3, PosStyles::column()},
                            {cents(option.amountCents), 3, PosStyles::columnRightUnderlined()}});
        }
    }
    out += gen.hr();
}

// Total Amount + Tax + Service Charge = Grand Total, all from the same cents as the stored amount.
void appendTotals(QByteArray& out, EscPosGenerator& gen, const ReceiptData& data, qint64 saved) {
    const ReceiptTotals& t = data.totals;
    // Every total prints straight from the stored cents with no arithmetic, so the grand total
    // shown is the stored one.
    out += gen.text(QStringLiteral("Total Amount: ") + cents(t.totalAmount), PosStyles::right());
    out += gen.text(QStringLiteral("You Saved: ") + cents(saved), PosStyles::right());
    if (data.options.printTaxPaidLine)
        out += gen.text(QStringLiteral("Tax: ") + cents(t.tax), PosStyles::right());
    // The service charge line appears only when it is non-zero, while the tax line depends on the
    // printTaxPaidLine option.
    if (t.serviceCharge != 0)
        out += gen.text(QStringLiteral("Service Charge: ") + cents(t.serviceCharge), PosStyles::right());
    out += gen.text(QStringLiteral("Grand Total: ") + cents(t.grandTotal), PosStyles::rightBold());
}

void appendFooter(QByteArray& out, EscPosGenerator& gen, const ReceiptData& data) {
    out += gen.hr();
    if (data.options.printCompanyName)
        out += gen.text(data.company.name, PosStyles::centredBold());
    out += gen.text(QStringLiteral("Tel: ") + data.company.phone, PosStyles::centredBold());
    if (data.options.printTaxNumber)
        out += gen.text(QStringLiteral("Tax No: ") + data.company.taxNo, PosStyles::centredBold());
    out += gen.text(QStringLiteral("Company No: ") + data.company.companyNo, PosStyles::centredBold());
    // The QR code carries the transaction number.
    out += gen.qrcode(EscPosGenerator::encode(data.transactionNumber));
    out += gen.text(ruled(QStringLiteral("Thank you, visit again"), QLatin1Char('-'), gen), PosStyles::centred());
    // After two feed lines and the cut, the footer pulses drawer pin 2 and then pin 5.
    out += gen.feed(2);
    out += gen.cut();
    out += gen.drawer(EscPosGenerator::DrawerPin::Pin2);
    out += gen.drawer(EscPosGenerator::DrawerPin::Pin5);
}

} // namespace

QString formatQuantity(double quantity) {
    // FloatingPointShortest gives 2.5 as "2.5" but 1 as "1", and the suffix turns the latter into
    // "1.0".
    QString text = QString::number(quantity, 'f', QLocale::FloatingPointShortest);
    if (!text.contains(QLatin1Char('.')))
        text += QStringLiteral(".0");
    return text;
}

QString fixed(double value, int decimals) {
    // Amounts beyond the till's range print held at its limit, as the totals in cents are: never "inf" or "nan".
    const double limit = money::fromCents(money::maxCents);
    // NaN becomes 0. The negated comparison also catches infinity, because it is never <= limit,
    // and any out-of-range value is held at the limit with its sign.
    if (std::isnan(value))
        value = 0;
    else if (!(std::abs(value) <= limit))
        value = value < 0 ? -limit : limit;
    QString text = QString::number(value, 'f', decimals);
    // Removes the sign only when every other character is a zero or the point. For example, -0.001
    // at two decimals gives "-0.00" (size 5, three zeros), which becomes "0.00", while "-10.00"
    // has 4 non-sign characters but only three zeros and keeps its sign.
    if (text.startsWith(QLatin1Char('-')) && text.count(QLatin1Char('0')) == text.size() - 2)
        text.remove(0, 1);
    return text;
}

QImage fitLogo(const QImage& logo) {
    // Logos at or below the limit come back unchanged; scaledToWidth keeps the aspect ratio of
    // wider ones.
    if (logo.isNull() || logo.width() <= maxLogoWidth)
        return logo;
    return logo.scaledToWidth(maxLogoWidth, Qt::SmoothTransformation);
}

QByteArray buildReceipt(const ReceiptData& data) {
    EscPosGenerator gen(data.paper);
    QByteArray out;
    out.reserve(4096);
    // The printLocation value "NA" means no location, and the company name becomes the title
    // instead.
    const QString title =
        data.options.printLocation == QLatin1String("NA") ? data.company.name : data.options.printLocation;
    appendHeader(out, gen, data, title, ruled(QStringLiteral(" Customer Receipt "), QLatin1Char('='), gen));

    appendTotals(out, gen, data, data.totals.saved);
    // The type comparisons are case-sensitive; "PayLater" prints neither tendered line.
    if (data.type == QLatin1String("CASH")) {
        out += gen.text(QStringLiteral("Cash Tendered: ") + fixed(data.cashTendered, 2), PosStyles::rightBold());
        // Subtracts in whole cents rather than in doubles; a tendered amount below the invoice
        // prints a negative change.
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
    appendHeader(out, gen, data, data.company.name, ruled(QStringLiteral(" Customer Refund "), QLatin1Char('='), gen));

    // A refund prints no change line, only the tendered amount.
    appendTotals(out, gen, data, 0); // a refund never shows a saving
    if (data.type == QLatin1String("CASH"))
        out += gen.text(QStringLiteral("Cash Tendered: ") + fixed(data.cashTendered, 2), PosStyles::rightBold());
    if (data.type == QLatin1String("CARD"))
        out += gen.text(QStringLiteral("Card Tendered: ") + fixed(data.cardTendered, 2), PosStyles::rightBold());
    appendFooter(out, gen, data);
    return out;
}

// An order ticket has no logo and no prices, but it still ends with the feed, the cut and the two
// drawer pulses.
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
    // When notes is empty, the notes row is skipped but both rules still print; an empty string
    // still prints a blank row.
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
    // The test print always uses 80 mm paper, whatever the configured paper is.
    EscPosGenerator gen(escpos::PaperProfile::mm80());
    QByteArray out = gen.text(QStringLiteral("Receipt Title"), PosStyles::centred());
    out += gen.text(QStringLiteral("Item 1    $5.00"));
    out += gen.text(QStringLiteral("Item 2    $7.00"));
    out += gen.text(QStringLiteral("Total     $12.00"));
    out += gen.cut();
    return out;
}

} // namespace ReceiptBuilder
