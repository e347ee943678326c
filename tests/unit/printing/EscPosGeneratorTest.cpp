#include "printing/escpos/EscPosGenerator.h"

#include <QImage>
#include <gtest/gtest.h>

using namespace escpos;

namespace {

QByteArray hex(const char* h) {
    return QByteArray::fromHex(h);
}

} // namespace

TEST(EscPosGenerator, ProfilesFollowTheWidthSetting) {
    EXPECT_EQ(PaperProfile::fromWidthSetting("58 mm"), (PaperProfile{372, 32}));
    EXPECT_EQ(PaperProfile::fromWidthSetting("80 mm"), (PaperProfile{558, 48}));
    EXPECT_EQ(PaperProfile::fromWidthSetting("100 mm"), (PaperProfile{503, 42}));
    EXPECT_FALSE(PaperProfile::fromWidthSetting("72 mm"));
    EXPECT_FALSE(PaperProfile::fromWidthSetting(""));
}

TEST(EscPosGenerator, PlainTextIsPositionKanjiCancelTextLineFeed) {
    EscPosGenerator gen(PaperProfile::mm58());
    // ESC $ 0 0, FS ., "Hi", LF: default styles need no style command, and nothing initialises the printer.
    EXPECT_EQ(gen.text("Hi"), hex("1b2400001c2e48690a"));
}

TEST(EscPosGenerator, StyleCommandsOnlyOnChange) {
    EscPosGenerator gen(PaperProfile::mm58());
    // Title: centre, bold, double height.
    EXPECT_EQ(gen.text("T", PosStyles::title()), hex("1b2400001b61011b45011d21011c2e540a"));
    // Same style again: no style command at all.
    EXPECT_EQ(gen.text("T", PosStyles::title()), hex("1b2400001c2e540a"));
    // Centred: only bold and size change back.
    EXPECT_EQ(gen.text("c", PosStyles::centred()), hex("1b2400001b45001d21001c2e630a"));
    // Right bold: alignment and bold.
    EXPECT_EQ(gen.text("r", PosStyles::rightBold()), hex("1b2400001b61021b45011c2e720a"));
    // Underline on, alignment stays right.
    EXPECT_EQ(gen.text("u", PosStyles::columnRightUnderlined()), hex("1b2400001b45001b2d011c2e750a"));
    EXPECT_EQ(gen.currentStyles(), PosStyles::columnRightUnderlined());
}

TEST(EscPosGenerator, EncodesLatin1WithSubstitutions) {
    EXPECT_EQ(EscPosGenerator::encode(QString::fromUtf8("caf\u00e9 \u00a3")), hex("636166e920a3"));
    EXPECT_EQ(EscPosGenerator::encode(QString::fromUtf8("it\u2019s \u00b4x\u00bb\u00a0\u2022")),
              QByteArray("it's 'x\" ."));
    // Outside Latin-1: one "?" per character, also for a surrogate pair (one "?" per UTF-16 unit would be wrong).
    EXPECT_EQ(EscPosGenerator::encode(QString::fromUtf8("\u20ac5 \u4e2d\U0001F600!")), QByteArray("?5 ?"
                                                                                                  "?!"));
}

TEST(EscPosGenerator, ControlCharactersPrintAsSpaces) {
    // A multi-line note and a stray DLE or ESC must not reach the printer as commands.
    EXPECT_EQ(EscPosGenerator::encode(QString::fromLatin1("no onions\r\nback door\x10\x04\x1b@\x7f\t!")),
              QByteArray("no onions  back door   @  !"));
    // In a wrapped column too: the note's line break takes one column place as a space.
    EscPosGenerator gen(PaperProfile::mm58());
    const QByteArray row = gen.row({{QString::fromLatin1("a\nb"), 12, PosStyles::column()}});
    EXPECT_TRUE(row.contains("a b\n"));
    EXPECT_EQ(row.count('\n'), 1);
}

TEST(EscPosGenerator, ColumnCapacitiesOnEveryPaper) {
    struct Case {
        PaperProfile paper;
        int item6, qty3, price3, item8, qty4, full12;
    };
    const Case cases[] = {
        {PaperProfile::mm58(), 15, 7, 7, 20, 10, 31},
        {PaperProfile::mm80(), 23, 11, 11, 31, 15, 47},
        {PaperProfile::mm100(), 20, 10, 10, 27, 13, 41},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.paper.widthDots);
        EscPosGenerator gen(c.paper);
        EXPECT_EQ(gen.columnCapacity(0, 6), c.item6);
        EXPECT_EQ(gen.columnCapacity(6, 3), c.qty3);
        EXPECT_EQ(gen.columnCapacity(9, 3), c.price3);
        EXPECT_EQ(gen.columnCapacity(0, 8), c.item8);
        EXPECT_EQ(gen.columnCapacity(8, 4), c.qty4);
        EXPECT_EQ(gen.columnCapacity(0, 12), c.full12);
    }
}

TEST(EscPosGenerator, RowPositionsAndWrapping) {
    EscPosGenerator gen(PaperProfile::mm58());
    const QByteArray bytes = gen.row({{"ABCDEFGHIJKLMNOPQRST", 6, PosStyles::column()},
                                      {"1.0", 3, PosStyles::column()},
                                      {"7.350", 3, PosStyles::columnRight()}});
    // Row 1: item at dot 0 (15 characters), qty at boundary 6 = 185, price right-aligned to 371 - 5 = 366:
    // 366 - 5 x 11.625 = 307.875 -> 308 (0x134).
    const QByteArray row1 = hex("1b2400001c2e") + "ABCDEFGHIJKLMNO" + hex("1b24b9001c2e") + "1.0" +
                            hex("1b2434011b61021c2e") + "7.350" + hex("0a");
    // Row 2: only the rest of the item, back at the left edge and left alignment.
    const QByteArray row2 = hex("1b2400001b61001c2e") + "PQRST" + hex("0a");
    EXPECT_EQ(bytes, row1 + row2);
}

TEST(EscPosGenerator, EmptyRowIsOneLineFeed) {
    EscPosGenerator gen(PaperProfile::mm80());
    EXPECT_EQ(gen.row({{"", 12, PosStyles::column()}}), hex("0a"));
}

TEST(EscPosGenerator, SeparatorHasOneDashPerCharacter) {
    for (auto [paper, n] :
         {std::pair{PaperProfile::mm58(), 32}, {PaperProfile::mm80(), 48}, {PaperProfile::mm100(), 42}}) {
        EscPosGenerator gen(paper);
        EXPECT_EQ(gen.hr(), hex("1b2400001c2e") + QByteArray(n, '-') + hex("0a"));
    }
}

TEST(EscPosGenerator, RasterImageThresholdsAndPadsRows) {
    // 10 x 2 pixels: row 0 black at x = 0 and x = 9, dark grey (100) at x = 1, light grey (200) at x = 2;
    // row 1 transparent everywhere (prints as paper).
    QImage img(10, 2, QImage::Format_ARGB32);
    img.fill(qRgba(255, 255, 255, 255));
    img.setPixel(0, 0, qRgb(0, 0, 0));
    img.setPixel(9, 0, qRgb(0, 0, 0));
    img.setPixel(1, 0, qRgb(100, 100, 100));
    img.setPixel(2, 0, qRgb(200, 200, 200));
    for (int x = 0; x < 10; ++x)
        img.setPixel(x, 1, qRgba(0, 0, 0, 0));
    EscPosGenerator gen(PaperProfile::mm58());
    // Centre justification, GS v 0 m=0, 2 bytes per row, 2 rows, then the bits.
    EXPECT_EQ(gen.image(img), hex("1b6101"
                                  "1d763000"
                                  "0200"
                                  "0200"
                                  "c040"
                                  "0000"));
}

TEST(EscPosGenerator, QrCodeModelSizeLevelStorePrint) {
    EscPosGenerator gen(PaperProfile::mm58());
    EXPECT_EQ(gen.qrcode("20240105103000"),
              hex("1b6101"
                  "1d286b040031413200"  // model 2
                  "1d286b0300314304"    // module size 4
                  "1d286b0300314530"    // level L
                  "1d286b1100315030") + // store 14 + 3 bytes
                  QByteArray("20240105103000") +
                  hex("1d286b0300315130"));
}

TEST(EscPosGenerator, FeedCutAndDrawer) {
    EscPosGenerator gen(PaperProfile::mm58());
    EXPECT_EQ(gen.feed(2), hex("1b6402"));
    EXPECT_EQ(gen.cut(), hex("0a0a0a0a0a1d5630"));
    EXPECT_EQ(gen.drawer(EscPosGenerator::DrawerPin::Pin2), hex("1b70303330"));
    EXPECT_EQ(gen.drawer(EscPosGenerator::DrawerPin::Pin5), hex("1b70313330"));
}
