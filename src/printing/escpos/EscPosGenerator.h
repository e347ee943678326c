#pragma once

#include "printing/escpos/PaperProfile.h"
#include "printing/escpos/PosColumn.h"
#include "printing/escpos/PosStyles.h"

#include <QByteArray>
#include <QImage>
#include <QString>
#include <vector>

namespace escpos {

// Builds ESC/POS command bytes for one paper profile. It sends neither an initialisation nor a code-table
// selection (the printer's current code page applies), and it remembers the style state so that style commands
// are sent only when an attribute changes. One generator serves one receipt and is then discarded.
class EscPosGenerator {
public:
    explicit EscPosGenerator(PaperProfile profile);

    const PaperProfile& profile() const { return profile_; }
    const PosStyles& currentStyles() const { return current_; }

    // One full-width line: position 0, the style commands, the text, a line feed. Alignment is the printer's
    // justification; the text is not wrapped here.
    QByteArray text(const QString& text, const PosStyles& styles = {});

    // One row of columns on the 12-unit grid. Text longer than its column continues on following rows in the
    // same column; the other columns of such a continuation row stay empty.
    QByteArray row(const std::vector<PosColumn>& columns);

    // A separator: a full line of `ch`, as many as the profile has characters per line.
    QByteArray hr(char ch = '-');

    // A raster bit image (GS v 0): one dot per pixel darker than the midpoint, rows padded to whole bytes.
    QByteArray image(const QImage& image, PosAlign align = PosAlign::Center);

    // A QR code (GS ( k): model 2, the given module size, error correction level L, store, then print.
    QByteArray qrcode(const QByteArray& data, PosAlign align = PosAlign::Center, int moduleSize = 4);

    // Print and feed n lines (ESC d n).
    QByteArray feed(int lines);

    // Five line feeds, then a full cut (GS V '0').
    QByteArray cut();

    // A cash drawer pulse (ESC p) on connector pin 2 or pin 5.
    enum class DrawerPin { Pin2, Pin5 };
    QByteArray drawer(DrawerPin pin);

    // Text as the printer gets it: a few typographic characters replaced, the rest Latin-1, anything outside
    // Latin-1 as "?", control characters (0..31, 127) as spaces, so no text can issue a printer command.
    static QByteArray encode(const QString& text);

    // Characters of font A that fit into `units` grid units starting at `startUnit` (5 dots kept free on the right).
    int columnCapacity(int startUnit, int units) const;

private:
    double boundary(int unit) const;
    QByteArray piece(const QByteArray& encoded, const PosStyles& styles, int startUnit, int units);
    QByteArray setStyles(const PosStyles& styles);

    PaperProfile profile_;
    PosStyles current_;
};

} // namespace escpos
