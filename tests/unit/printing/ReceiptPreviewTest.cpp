#include "EscPosReader.h"
#include "SampleReceipt.h"
#include "printing/ReceiptBuilder.h"
#include "printing/escpos/EscPosGenerator.h"
#include "printing/preview/ReceiptRenderer.h"
#include "printing/preview/SampleReceipt.h"

#include <QImage>
#include <QPainter>
#include <gtest/gtest.h>

using escpos::PaperProfile;
using receiptpreview::Graphic;

namespace {

// A logo of 100 x 40 pixels: a black frame two pixels wide around a white field with a black bar inside.
QImage sampleLogo() {
    QImage logo(100, 40, QImage::Format_RGB32);
    logo.fill(Qt::white);
    QPainter p(&logo);
    p.fillRect(0, 0, 100, 2, Qt::black);
    p.fillRect(0, 38, 100, 2, Qt::black);
    p.fillRect(0, 0, 2, 40, Qt::black);
    p.fillRect(98, 0, 2, 40, Qt::black);
    p.fillRect(20, 15, 60, 10, Qt::black);
    return logo;
}

int blackDots(const QImage& image) {
    int n = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            n += qGray(image.pixel(x, y)) < 128 ? 1 : 0;
    return n;
}

// The receipt's lines as the printer lays them out: a line longer than the paper continues on the next.
QStringList printedLines(const QStringList& lines, int charsPerLine) {
    QStringList out;
    for (const auto& line : lines) {
        QString rest = line;
        do {
            out << rest.left(charsPerLine);
            rest.remove(0, charsPerLine);
        } while (!rest.isEmpty());
    }
    return out;
}

const receiptpreview::TextLine* lineWith(const receiptpreview::RenderModel& model, const QString& text) {
    for (const auto& line : model.lines)
        if (line.text() == text)
            return &line;
    return nullptr;
}

} // namespace

TEST(ReceiptPreview, RenderModelHoldsTheReceiptsLinesLogoAndQrCode) {
    ReceiptData sale = sampleSale();
    sale.logo = sampleLogo();
    const QByteArray bytes = ReceiptBuilder::buildReceipt(sale);
    const auto model = receiptpreview::layout(bytes, sale.paper);

    EXPECT_TRUE(model.unknownCommands.isEmpty()) << model.unknownCommands.join(", ").toStdString();
    EXPECT_EQ(model.texts(), printedLines(escposreader::read(bytes).texts(), sale.paper.charsPerLine));
    EXPECT_TRUE(model.texts().contains("Grand Total: 7.35"));
    EXPECT_TRUE(model.texts().contains("Change: 2.65"));

    // The logo's raster: 100 dots padded to whole bytes (104), 40 high, centred above the title, every dot kept.
    ASSERT_EQ(model.graphics.size(), 2u);
    const Graphic& logo = model.graphics[0];
    EXPECT_EQ(logo.kind, Graphic::Kind::Raster);
    EXPECT_EQ(logo.dots.size(), QSize(104, 40));
    EXPECT_EQ(logo.x, (372 - 104) / 2);
    EXPECT_EQ(logo.y, 0);
    EXPECT_EQ(blackDots(logo.dots), blackDots(sampleLogo()));
    ASSERT_FALSE(model.lines.empty());
    EXPECT_EQ(model.lines[0].y, 40); // the title starts below the logo

    // The title: company name, bold, double height, centred.
    const auto& title = model.lines[0];
    ASSERT_EQ(title.runs.size(), 1u);
    EXPECT_EQ(title.text(), "Pennywell Stores");
    EXPECT_TRUE(title.runs[0].bold);
    EXPECT_EQ(title.runs[0].heightScale, 2);
    EXPECT_NEAR(title.runs[0].x, (372 - title.runs[0].width) / 2, 1);

    // Columns: the item at the left edge, the price ending at the price column's right boundary.
    const auto* item = lineWith(model, "Tea1.07.350");
    ASSERT_NE(item, nullptr);
    ASSERT_EQ(item->runs.size(), 3u);
    EXPECT_EQ(item->runs[0].x, 0);
    EXPECT_GT(item->runs[2].x, 372 * 3 / 4);
    EXPECT_LE(item->runs[2].x + item->runs[2].width, 372);
    // Right-aligned totals end at the right edge; the grand total is bold.
    const auto* grand = lineWith(model, "Grand Total: 7.35");
    ASSERT_NE(grand, nullptr);
    EXPECT_TRUE(grand->runs[0].bold);
    EXPECT_NEAR(grand->runs[0].x + grand->runs[0].width, 372, 12);

    // The QR code carries the transaction number and sits centred below the company lines.
    const Graphic& qr = model.graphics[1];
    EXPECT_EQ(qr.kind, Graphic::Kind::QrCode);
    EXPECT_EQ(qr.data, "20240105103000");
    EXPECT_EQ(qr.dots.width() % 4, 0); // module size 4
    EXPECT_EQ(qr.x, (372 - qr.dots.width()) / 2);
    EXPECT_GT(qr.y, lineWith(model, "Company No: C-42")->y);
    EXPECT_EQ(model.cuts.size(), 1u);
    EXPECT_EQ(model.drawerPulses, 2);
}

TEST(ReceiptPreview, EveryPaperWidthAndTheOrderTicket) {
    for (const auto& paper : {PaperProfile::mm58(), PaperProfile::mm80(), PaperProfile::mm100()}) {
        ReceiptData sale = sampleSale();
        sale.paper = paper;
        const QByteArray bytes = ReceiptBuilder::buildReceipt(sale);
        const auto model = receiptpreview::layout(bytes, paper);
        EXPECT_EQ(model.texts(), printedLines(escposreader::read(bytes).texts(), paper.charsPerLine));
        // A separator spans the paper exactly.
        const auto* rule = lineWith(model, QString(paper.charsPerLine, '-'));
        ASSERT_NE(rule, nullptr);
        EXPECT_EQ(rule->runs[0].x, 0);
        EXPECT_NEAR(rule->runs[0].width, paper.widthDots, 1);

        const QImage picture = receiptpreview::paint(model);
        EXPECT_EQ(picture.width(), paper.widthDots + 32);
        EXPECT_EQ(picture.height(), model.heightDots + 32);
    }
    OrderTicketData ticket;
    ticket.transactionNumber = "20240105103000";
    ticket.lines = {{"Tea", 2, 0, {}}};
    ticket.notes = QString("No sugar\nextra cup");
    const QByteArray bytes = ReceiptBuilder::buildOrderTicket(ticket);
    const auto model = receiptpreview::layout(bytes, ticket.paper);
    EXPECT_TRUE(model.unknownCommands.isEmpty());
    EXPECT_TRUE(model.texts().contains("No sugar extra cup")); // the note's line break prints as a space
}

TEST(ReceiptPreview, PictureShowsTextAndLogoInk) {
    ReceiptData sale = sampleSale();
    sale.logo = sampleLogo();
    const auto model = receiptpreview::layout(ReceiptBuilder::buildReceipt(sale), sale.paper);
    const QImage picture = receiptpreview::paint(model);
    // The logo's dots land where the model put them (the picture has a 16-pixel margin).
    const QImage logoArea = picture.copy(16 + model.graphics[0].x, 16, 104, 40);
    EXPECT_EQ(blackDots(logoArea), blackDots(sampleLogo()));
    // The title line has ink; the margin has none.
    const auto& title = model.lines[0];
    EXPECT_GT(blackDots(picture.copy(16 + title.runs[0].x, 16 + title.y, title.runs[0].width, title.height)), 50);
    EXPECT_EQ(blackDots(picture.copy(0, 0, 16, picture.height())), 0);
}

TEST(ReceiptPreview, UnknownCommandsAreSkippedNotPrinted) {
    const QByteArray bytes = QByteArray("\x1b@") + "\x1b\x5a" + "AB\n" + "\x1d\x21\x11" + "Big\n";
    const auto model = receiptpreview::layout(bytes, PaperProfile::mm80());
    EXPECT_EQ(model.unknownCommands, QStringList{"ESC Z"});
    ASSERT_EQ(model.lines.size(), 2u);
    EXPECT_EQ(model.lines[0].text(), "AB");
    EXPECT_EQ(model.lines[1].runs[0].widthScale, 2);
    EXPECT_EQ(model.lines[1].runs[0].heightScale, 2);
    EXPECT_EQ(model.lines[1].height, 54);
}

TEST(ReceiptPreview, SampleReceiptUsesTheShopsOptions) {
    ReceiptOptions options;
    options.printLocation = "Harbour Street";
    options.printTaxPaidLine = false;
    const auto data = receiptpreview::sampleReceiptData(PaperProfile::mm80(), {"Pennywell Stores", "555", "TX", "C"},
                                                        options, {}, QDateTime(QDate(2025, 3, 1), QTime(9, 30)));
    const auto texts = receiptpreview::layout(ReceiptBuilder::buildReceipt(data), data.paper).texts();
    EXPECT_EQ(texts.first(), "Harbour Street");
    EXPECT_TRUE(texts.contains("Tran No: 20250301093000 "));
    EXPECT_TRUE(texts.contains("Grand Total: 11.56"));
    EXPECT_FALSE(texts.join('\n').contains("Tax: "));
}
