#pragma once

#include "printing/escpos/PaperProfile.h"

#include <QByteArray>
#include <QImage>
#include <QString>
#include <QStringList>
#include <vector>

// Renders an ESC/POS byte stream as a thermal printer would print it, so a shop can see its receipt without a
// printer (the settings screen's preview, the virtual printer). Two steps: layout() reads the bytes into a
// render model (what lands where on the paper, in printer dots), paint() draws that model into an image. The
// model is what tests read back; the picture is what people look at.
namespace receiptpreview {

// Font A of a thermal printer: 24 dots high; a line advances by 30 dots (the default line spacing).
inline constexpr int charHeightDots = 24;
inline constexpr int lineSpacingDots = 30;

// A run of text printed with one style, starting at x (dots from the left edge of the printable area).
struct TextRun {
    int x = 0;
    int width = 0; // dots the run covers
    QString text;
    bool bold = false;
    bool underline = false;
    int widthScale = 1;  // 1..8
    int heightScale = 1; // 1..8
};

// One printed line: its runs, top and height in dots.
struct TextLine {
    int y = 0;
    int height = lineSpacingDots;
    std::vector<TextRun> runs;
    // The runs' texts one after another, as the line's characters reach the printer.
    QString text() const;
};

// A raster bit image (GS v 0) or a QR code: where it lands and its dots (black on white).
struct Graphic {
    enum class Kind { Raster, QrCode };
    Kind kind = Kind::Raster;
    int x = 0;
    int y = 0;
    QImage dots;     // Format_Mono: 1 = black dot
    QByteArray data; // QR code: the encoded data
};

struct RenderModel {
    int widthDots = 0;
    int heightDots = 0;
    std::vector<TextLine> lines;
    std::vector<Graphic> graphics;
    std::vector<int> cuts; // y of each paper cut
    int drawerPulses = 0;
    // Commands this renderer does not know, as "ESC x"/"GS x" (the bytes are skipped, never printed).
    QStringList unknownCommands;

    QStringList texts() const;
};

// Reads the stream for paper of this width. Characters advance by the paper's dots per character.
RenderModel layout(const QByteArray& bytes, const escpos::PaperProfile& paper);

// Draws the model on white paper with a small margin; a cut is shown as a dashed line.
QImage paint(const RenderModel& model);

// layout() then paint().
QImage render(const QByteArray& bytes, const escpos::PaperProfile& paper);

} // namespace receiptpreview
