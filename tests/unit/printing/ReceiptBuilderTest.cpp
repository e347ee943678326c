/*
 * Checks the ESC/POS bytes that ReceiptBuilder produces by reading them back with escposreader.
 * The reader turns the bytes into text lines made of styled pieces, plus a list of non-text
 * commands such as qr, feed, cut, drawer and image. Most tests start from sampleSale(), change one
 * field of the data, and build a sale receipt, refund receipt or order ticket. They then compare
 * the read-back lines with exact strings. One test also compares whole byte streams with fixture
 * files, and another calls formatQuantity and fixed directly.
 */
#include "printing/ReceiptBuilder.h"
#include "EscPosReader.h"
#include "SampleReceipt.h"

#include "support/TestSupport.h"

#include <QFile>
#include <QImage>
#include <gtest/gtest.h>
#include <limits>

using namespace ReceiptBuilder;
using escpos::PaperProfile;

namespace {

// Gives -1 when the text is not a printed line, so callers ASSERT_GE the row before using it as an
// index into printout.lines.
int indexOf(const QStringList& lines, const QString& text) {
    return int(lines.indexOf(text));
}

// Uses EXPECT rather than ASSERT, so a fixture that cannot be opened records a failure and yields
// empty bytes. The byte comparison then fails too, and the loop over papers goes on.
QByteArray fixtureBytes(const QString& name) {
    QFile file(testsupport::fixturePath(name));
    EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << file.fileName().toStdString();
    return file.readAll();
}

} // namespace

// A line's pieces are joined with no separator, so column text runs together: the Tea row is item,
// Qty and Price pieces read as one string.
TEST(ReceiptBuilder, CashSaleTopToBottom) {
    const auto printout = escposreader::read(buildReceipt(sampleSale()));
    const QStringList expected = {
        "Pennywell Stores",
        "======= Customer Receipt =======",
        "Tran No: 20240105103000 ",
        "Date: 2024-01-05T10:30:00.000",
        "Cust Name: Walk In",
        "Transaction Type: CASH",
        QString(32, '-'),
        "ItemQtyPrice",
        QString(32, '-'),
        "Tea1.07.350",
        QString(32, '-'),
        "Total Amount: 7.00",
        "You Saved: 0.00",
        "Tax: 0.35",
        "Grand Total: 7.35",
        "Cash Tendered: 10.00",
        "Change: 2.65",
        QString(32, '-'),
        "Pennywell Stores",
        "Tel: 555-0100",
        "Tax No: TX-9",
        "Company No: C-42",
        "-----Thank you, visit again-----",
        "",
        "",
        "",
        "",
        "", // the five feeds before the cut
    };
    EXPECT_EQ(printout.texts(), expected);
    // The QR code holds the transaction number. Two drawer pulses follow the cut.
    EXPECT_EQ(printout.commands, (QStringList{"qr 20240105103000", "feed 2", "cut 0", "drawer 030", "drawer 130"}));

    const auto& title = printout.lines[0].pieces[0];
    EXPECT_EQ(title.align, 1);
    EXPECT_TRUE(title.bold);
    EXPECT_EQ(title.size, 0x01); // double height, normal width
    const auto& header = printout.lines[7].pieces;
    ASSERT_EQ(header.size(), 3u);
    EXPECT_FALSE(header[1].underline);
    EXPECT_TRUE(header[2].underline); // "Price" only
    // Of the totals, Change is checked as bold and Tax as plain.
    EXPECT_TRUE(printout.lines[indexOf(printout.texts(), "Change: 2.65")].pieces[0].bold);
    EXPECT_FALSE(printout.lines[indexOf(printout.texts(), "Tax: 0.35")].pieces[0].bold);
}

// The 100 mm profile carries 42 characters a line, fewer than 80 mm's 48. Each paper prints
// exactly four full-width dash rules on a sale receipt.
TEST(ReceiptBuilder, SeparatorLengthFollowsPaper) {
    for (auto [paper, n] :
         {std::pair{PaperProfile::mm58(), 32}, {PaperProfile::mm80(), 48}, {PaperProfile::mm100(), 42}}) {
        auto d = sampleSale();
        d.paper = paper;
        const QStringList texts = escposreader::read(buildReceipt(d)).texts();
        EXPECT_EQ(texts.count(QString(n, '-')), 4) << n;
    }
}

// The rule lines fill the paper's line with their text in the middle; every other byte of the sale and the refund
// receipt is as it was (the expected bytes are the earlier layout's with only the three rule lines replaced).
TEST(ReceiptBuilder, RuleLinesFillThePaperAndNothingElseMoves) {
    // Holds, for one paper, the exact title rule of the sale and refund receipts and the thanks
    // rule under the footer.
    struct Case {
        PaperProfile paper;
        const char* name;
        const char* receiptRule;
        const char* refundRule;
        const char* thanksRule;
    };
    const Case cases[] = {
        {PaperProfile::mm58(), "58mm",
         "======= Customer Receipt =======", "======= Customer Refund ========", "-----Thank you, visit again-----"},
        {PaperProfile::mm80(), "80mm", "=============== Customer Receipt ===============",
         "=============== Customer Refund ================", "-------------Thank you, visit again-------------"},
        {PaperProfile::mm100(), "100mm", "============ Customer Receipt ============",
         "============ Customer Refund =============", "----------Thank you, visit again----------"},
    };
    // On 58 mm, for example, the receipt rule is 7 '=' + space + 16 letters + space + 7 '=' = 32.
    // "Customer Refund" has 15 letters, so its odd '=' goes on the right (7 and 8). The thanks
    // rule is 5 + 22 + 5 dashes and letters.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto d = sampleSale();
        d.paper = c.paper;
        const QByteArray receipt = buildReceipt(d);
        const QByteArray refund = buildRefundReceipt(d);
        const QStringList receiptTexts = escposreader::read(receipt).texts();
        const QStringList refundTexts = escposreader::read(refund).texts();
        EXPECT_EQ(receiptTexts[1].toStdString(), c.receiptRule);
        EXPECT_EQ(refundTexts[1].toStdString(), c.refundRule);
        EXPECT_TRUE(receiptTexts.contains(c.thanksRule));
        EXPECT_TRUE(refundTexts.contains(c.thanksRule));
        for (const char* rule : {c.receiptRule, c.refundRule, c.thanksRule})
            EXPECT_EQ(int(qstrlen(rule)), c.paper.charsPerLine) << rule;

        // Fixture names follow the case name, e.g. printing/receipt-58mm.bin and
        // printing/refund-58mm.bin.
        EXPECT_EQ(receipt, fixtureBytes(QStringLiteral("printing/receipt-%1.bin").arg(c.name)));
        EXPECT_EQ(refund, fixtureBytes(QStringLiteral("printing/refund-%1.bin").arg(c.name)));
    }
}

// On 58 mm the Item column holds 15 characters, so a 20-letter name prints "ABCDEFGHIJKLMNO"
// beside Qty and Price. The last five letters go on a row of their own.
TEST(ReceiptBuilder, LongNameWrapsInItsColumn) {
    auto d = sampleSale();
    d.lines = {{"ABCDEFGHIJKLMNOPQRST", 2, 300, {}}};
    const auto printout = escposreader::read(buildReceipt(d));
    const int row = indexOf(printout.texts(), "ABCDEFGHIJKLMNO2.03.000");
    ASSERT_GE(row, 0) << printout.texts().join('\n').toStdString();
    const auto& next = printout.lines[row + 1].pieces;
    ASSERT_EQ(next.size(), 1u); // the continuation row carries nothing in Qty and Price
    EXPECT_EQ(next[0].text, "PQRST");
    EXPECT_EQ(next[0].position, 0);
}

// The layout prints the priced sale's figures as they are: the line without its tier, the totals after it.
TEST(ReceiptBuilder, TierDiscountTotals) {
    // totals are given in cents, in the order the receipt prints them: total amount, saved, tax,
    // service charge, grand total.
    auto d = sampleSale();
    d.type = "CARD";
    d.cardTendered = 27;
    d.lines = {{"Bolt", 3, 3000, {}}};
    d.totals = {2700, 300, 0, 0, 2700};
    const QStringList texts = escposreader::read(buildReceipt(d)).texts();
    EXPECT_GE(indexOf(texts, "Bolt3.030.000"), 0); // the printed line amount keeps the undiscounted price
    const int total = indexOf(texts, "Total Amount: 27.00");
    ASSERT_GE(total, 0);
    EXPECT_EQ(texts.mid(total, 5), (QStringList{"Total Amount: 27.00", "You Saved: 3.00", "Tax: 0.00",
                                                "Grand Total: 27.00", "Card Tendered: 27.00"}));
    // This card sale tenders exactly the grand total, and no Change line is printed.
    EXPECT_EQ(indexOf(texts, "Change: 0.00"), -1);
}

TEST(ReceiptBuilder, OptionProductsPrintIndentedAndEnterTotals) {
    auto d = sampleSale();
    d.type = "PayLater";
    // The burger's 1320 is the whole line including its options, matching the Price piece "13.20".
    ReceiptLine burger{"Burger", 2, 1320, {}};
    burger.options = {{"Cheese", 1, 100, {}}, {"Bacon", 2, 120, {}}};
    d.lines = {burger};
    d.totals = {1200, 0, 120, 0, 1320};
    const auto printout = escposreader::read(buildReceipt(d));
    const QStringList texts = printout.texts();
    // 2 x 5.50 + 1.00 + 2 x 0.60 = 13.20
    const int row = indexOf(texts, "Burger2.013.200");
    ASSERT_GE(row, 0) << texts.join('\n').toStdString();
    EXPECT_EQ(texts[row + 1], "--> Cheese1.001.00");
    EXPECT_EQ(texts[row + 2], "--> Bacon2.001.20");
    // The option rows underline their price piece just as the header underlines Price.
    EXPECT_TRUE(printout.lines[row + 1].pieces[2].underline);
    EXPECT_GE(indexOf(texts, "Total Amount: 12.00"), 0);
    EXPECT_GE(indexOf(texts, "Tax: 1.20"), 0);
    EXPECT_GE(indexOf(texts, "Grand Total: 13.20"), 0);
    // Pay-later prints no tendered line.
    EXPECT_FALSE(texts.join('\n').contains("Tendered"));
}

// With printCompanyName off, the company name vanishes from the footer as well: no line anywhere
// reads "Pennywell Stores". Tel and Company No are not switched off here and still print.
TEST(ReceiptBuilder, TitleAndOptionalFooterLines) {
    auto d = sampleSale();
    d.options.printLocation = "Harbour Street";
    d.options.printTaxPaidLine = false;
    d.options.printCompanyName = false;
    d.options.printTaxNumber = false;
    const QStringList texts = escposreader::read(buildReceipt(d)).texts();
    EXPECT_EQ(texts[0], "Harbour Street");
    EXPECT_FALSE(texts.contains("Pennywell Stores"));
    EXPECT_FALSE(texts.contains("Tax: 0.35"));
    EXPECT_FALSE(texts.contains("Tax No: TX-9"));
    EXPECT_TRUE(texts.contains("Tel: 555-0100"));
    EXPECT_TRUE(texts.contains("Company No: C-42"));

    d.options.printLocation = ""; // unset location prints an empty title
    EXPECT_EQ(escposreader::read(buildReceipt(d)).texts()[0], "");
}

// A 600 x 100 logo is scaled to 372 dots wide, giving 100 * 372 / 600 = 62 rows. The 372 dots are
// sent as 47 whole bytes, reading back as 376 wide.
TEST(ReceiptBuilder, WideLogoIsScaledTo372DotsOnEveryPaper) {
    QImage logo(600, 100, QImage::Format_RGB32);
    logo.fill(Qt::black);
    for (auto paper : {PaperProfile::mm58(), PaperProfile::mm80(), PaperProfile::mm100()}) {
        auto d = sampleSale();
        d.paper = paper;
        d.logo = logo;
        const auto printout = escposreader::read(buildReceipt(d));
        ASSERT_FALSE(printout.commands.isEmpty());
        EXPECT_EQ(printout.commands.first(), "image 376x62"); // 372 dots padded to 47 bytes, height kept in proportion
    }
    // A narrow logo keeps its size.
    auto d = sampleSale();
    // 100 dots round up to 13 bytes, so the reader reports 104; the height of 10 is unchanged.
    d.logo = QImage(100, 10, QImage::Format_RGB32);
    EXPECT_EQ(escposreader::read(buildReceipt(d)).commands.first(), "image 104x10");
}

// The refund title comes from the company name even with printLocation set. Its totals print saved
// as 0.00 although totals hold 300, and no Change line follows the tendered amount.
TEST(ReceiptBuilder, RefundReceipt) {
    auto d = sampleSale();
    d.options.printLocation = "Harbour Street"; // not consulted for refunds
    d.cashTendered = 33;
    d.lines = {{"Bolt", 3, 3300, {}}};
    d.totals = {3000, 300, 300, 0, 3300}; // a refund never shows a saving
    const QStringList texts = escposreader::read(buildRefundReceipt(d)).texts();
    EXPECT_EQ(texts[0], "Pennywell Stores");
    EXPECT_EQ(texts[1], "======= Customer Refund ========");
    EXPECT_GE(indexOf(texts, "Bolt3.033.000"), 0);
    const int total = indexOf(texts, "Total Amount: 30.00");
    ASSERT_GE(total, 0);
    EXPECT_EQ(texts.mid(total, 5), (QStringList{"Total Amount: 30.00", "You Saved: 0.00", "Tax: 3.00",
                                                "Grand Total: 33.00", "Cash Tendered: 33.00"}));
    EXPECT_FALSE(texts.join('\n').contains("Change"));

    // A refund with a service charge shows it as the sale receipt does.
    d.totals = {3000, 0, 300, 330, 3630};
    d.cashTendered = 36.30;
    const QStringList charged = escposreader::read(buildRefundReceipt(d)).texts();
    const int tax = indexOf(charged, "Tax: 3.00");
    ASSERT_GE(tax, 0);
    EXPECT_EQ(charged.mid(tax, 4),
              (QStringList{"Tax: 3.00", "Service Charge: 3.30", "Grand Total: 36.30", "Cash Tendered: 36.30"}));
}

// The 80 mm ticket has only Item and Qty columns, so a 40-letter name wraps after 31 characters.
// Its notes wrap at 47. No QR command is sent, and nothing is bold, underlined or enlarged.
TEST(ReceiptBuilder, OrderTicketOn80mm) {
    OrderTicketData d;
    d.paper = PaperProfile::mm80();
    d.transactionNumber = "20240105103000";
    d.transactionDateTime = "2024-01-05T10:30:00.000";
    d.customerName = "Walk In";
    ReceiptLine pizza{QString(40, 'P'), 1, 1099, {}};
    pizza.options = {{"Olives", 1, 50, {}}, {"Extra cheese", 2, 200, {}}};
    d.lines = {pizza};
    d.notes = "No onions please, deliver to the back door of the shop before noon";
    const auto printout = escposreader::read(buildOrderTicket(d));
    const QStringList texts = printout.texts();
    const QString dashes(48, '-');
    const QStringList expected = {
        "============ ORDER ============",
        "Tran No: 20240105103000 ",
        "Date: 2024-01-05T10:30:00.000",
        "Cust Name: Walk In",
        dashes,
        "ItemQty",
        dashes,
        QString(31, 'P') + "1.0",
        QString(9, 'P'),
        "--> Olives1.00",
        "--> Extra cheese2.00",
        dashes,
        "No onions please, deliver to the back door of t", // 47 characters
        "he shop before noon",
        dashes,
        "",
        "",
        "",
        "",
        "",
    };
    EXPECT_EQ(texts, expected);
    EXPECT_EQ(printout.commands, (QStringList{"feed 2", "cut 0", "drawer 030", "drawer 130"}));
    // Qty column starts at boundary 8: 8 x 558 / 12 - 1 = 371.
    EXPECT_EQ(printout.lines[5].pieces[1].position, 371);
    for (const auto& line : printout.lines)
        for (const auto& p : line.pieces)
            EXPECT_FALSE(p.bold || p.underline || p.size) << p.text.toStdString();

    // A 15-character quantity fills the Qty column; the 16th wraps.
    d.lines = {{"X", 123456789012.25, 0, {}}};
    d.notes = std::nullopt; // unreadable notes: no notes row, separators still printed
    const QStringList t2 = escposreader::read(buildOrderTicket(d)).texts();
    EXPECT_EQ(t2[7], "X123456789012.25");
    EXPECT_EQ(t2.mid(8, 2), (QStringList{dashes, dashes}));
}

// A default ticket reads back with 32-dash rules, so its default paper is 58 mm. An empty but
// present note prints an empty row, unlike nullopt.
TEST(ReceiptBuilder, OrderTicketEmptyNotesPrintEmptyRow) {
    OrderTicketData d;
    d.notes = QString();
    const QStringList texts = escposreader::read(buildOrderTicket(d)).texts();
    const QString dashes(32, '-');
    const int first = indexOf(texts.mid(7), dashes) + 7;
    EXPECT_EQ(texts.mid(first, 3), (QStringList{dashes, "", dashes}));
}

TEST(ReceiptBuilder, Formats) {
    // Quantities always keep at least one decimal, and whole numbers are not shortened to an
    // exponent form.
    EXPECT_EQ(formatQuantity(1), "1.0");
    EXPECT_EQ(formatQuantity(2.5), "2.5");
    EXPECT_EQ(formatQuantity(0.1), "0.1");
    EXPECT_EQ(formatQuantity(1000000), "1000000.0");
    // -0.001 rounds to zero and prints without a minus sign, while -0.5 keeps its sign.
    EXPECT_EQ(fixed(-0.001, 2), "0.00");
    EXPECT_EQ(fixed(-0.5, 2), "-0.50");
    EXPECT_EQ(fixed(2.345, 3), "2.345");
}

// A service charge is printed between the tax and the grand total, which is the stored amount; tendered and change
// agree with it to the cent.
TEST(ReceiptBuilder, ServiceChargeEntersTheGrandTotal) {
    // The service charge is added to 735 to give the grand total. Change comes from invoiceAmount:
    // 10.00 - 8.09 = 1.91. A zero charge prints no Service Charge line.
    auto d = sampleSale(); // goods 7.00 + tax 0.35
    struct Case {
        qint64 serviceCharge;
        double invoiceAmount;
        QStringList expected;
    };
    const std::vector<Case> cases = {
        {74, 8.09, {"Tax: 0.35", "Service Charge: 0.74", "Grand Total: 8.09", "Cash Tendered: 10.00", "Change: 1.91"}},
        {0, 7.35, {"Tax: 0.35", "Grand Total: 7.35", "Cash Tendered: 10.00", "Change: 2.65"}},
    };
    for (const auto& c : cases) {
        d.totals.serviceCharge = c.serviceCharge;
        d.totals.grandTotal = 735 + c.serviceCharge;
        d.invoiceAmount = c.invoiceAmount;
        const QStringList texts = escposreader::read(buildReceipt(d)).texts();
        const int tax = indexOf(texts, "Tax: 0.35");
        ASSERT_GE(tax, 0);
        EXPECT_EQ(texts.mid(tax, int(c.expected.size())), c.expected) << c.invoiceAmount;
    }
}

// Found by fuzzing: amounts beyond any till's range print held at the largest amount the till computes with,
// never as "inf", "nan" or a wrapped negative number.
TEST(ReceiptBuilder, AmountsBeyondRangePrintHeldAtTheLimit) {
    // The largest qint64 in cents prints as 9999999999999.99. Tendered 1e300 is held at that same
    // limit, and subtracting the 0.67 invoice gives 9999999999999.32 change.
    auto d = sampleSale();
    d.lines = {{"Gold", 1, std::numeric_limits<qint64>::max(), {}}};
    d.totals.grandTotal = std::numeric_limits<qint64>::max();
    d.invoiceAmount = 0.67;
    d.cashTendered = 1e300;
    const QStringList sale = escposreader::read(buildReceipt(d)).texts();
    EXPECT_GE(indexOf(sale, "Grand Total: 9999999999999.99"), 0) << sale.join('\n').toStdString();
    EXPECT_GE(indexOf(sale, "Change: 9999999999999.32"), 0) << sale.join('\n').toStdString();
    // NaN prints as zero; negative infinity is held at the negative limit with the requested three
    // decimals.
    EXPECT_EQ(fixed(std::numeric_limits<double>::quiet_NaN(), 2), "0.00");
    EXPECT_EQ(fixed(-std::numeric_limits<double>::infinity(), 3), "-9999999999999.990");
}
