/*
 * Turns receipt content into ESC/POS bytes for one paper profile. Text goes through encode, then
 * piece, which sets an absolute dot position (ESC $) on a grid of 12 units across widthDots and
 * adds style commands. setStyles compares against current_ and emits only the attributes that
 * changed, so every output depends on what earlier calls already sent and the calls must reach the
 * printer in order. row splits long cells into continuation lines; image and qrcode change only
 * the alignment through setStyles.
 */
#include "printing/escpos/EscPosGenerator.h"

#include <algorithm>
#include <cmath>

namespace escpos {

namespace {

constexpr char ESC = 0x1b;
constexpr char GS = 0x1d;
constexpr char FS = 0x1c;
constexpr char LF = 0x0a;
// Dots kept free before a column's right boundary so neighbouring columns never touch.
constexpr double spaceBetweenColumns = 5;

// Each value is masked to its low byte, so callers may pass shifted parts of larger numbers; 300 &
// 0xff gives 44.
QByteArray bytes(std::initializer_list<int> values) {
    QByteArray out;
    out.reserve(int(values.size()));
    for (int v : values)
        out.append(char(v & 0xff));
    return out;
}

} // namespace

EscPosGenerator::EscPosGenerator(PaperProfile profile) : profile_(profile) {}

// Walks UTF-16 code units: a surrogate pair becomes one '?', and a lone surrogate, being above
// 0xff, also becomes '?'.
QByteArray EscPosGenerator::encode(const QString& text) {
    QByteArray out;
    out.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t u = text.at(i).unicode();
        if (QChar::isHighSurrogate(u) && i + 1 < text.size() && text.at(i + 1).isLowSurrogate()) {
            out.append('?'); // one character outside the basic plane
            ++i;
            continue;
        }
        switch (u) {
        case u'\u2019': // right single quotation mark
        case u'\u00b4': // acute accent
            out.append('\'');
            break;
        case u'\u00bb': // right-pointing double angle quotation mark
            out.append('"');
            break;
        case u'\u00a0': // no-break space
            out.append(' ');
            break;
        case u'\u2022': // bullet
            out.append('.');
            break;
        default:
            // A control character (a line break in a note, a stray DLE or ESC) would reach the printer as a
            // command: it prints as a space.
            if (u < 0x20 || u == 0x7f)
                out.append(' ');
            else
                out.append(u <= 0xff ? char(u) : '?');
        }
    }
    return out;
}

// Unit 0 is the left edge; others end one dot before their share of the width. On 372 dots unit 6
// gives 185 and unit 12 gives 371.
double EscPosGenerator::boundary(int unit) const {
    if (unit <= 0)
        return 0;
    return double(unit) * profile_.widthDots / 12.0 - 1;
}

// Example on 58 mm: units 0..6 give room 185 - 5 - 0 = 180, and 180 / 11.625 floors to 15
// characters. At least one character is always allowed.
int EscPosGenerator::columnCapacity(int startUnit, int units) const {
    const double room = boundary(startUnit + units) - spaceBetweenColumns - boundary(startUnit);
    return std::max(1, int(std::floor(room / profile_.dotsPerChar())));
}

// Sends ESC a (0/1/2), ESC E, ESC - and GS ! only for attributes that differ, then records the
// requested styles as current.
QByteArray EscPosGenerator::setStyles(const PosStyles& styles) {
    QByteArray out;
    if (styles.align != current_.align) {
        out += bytes({ESC, 'a', styles.align == PosAlign::Left ? 0 : styles.align == PosAlign::Center ? 1 : 2});
    }
    if (styles.bold != current_.bold)
        out += bytes({ESC, 'E', styles.bold ? 1 : 0});
    if (styles.underline != current_.underline)
        out += bytes({ESC, '-', styles.underline ? 1 : 0});
    if (styles.height != current_.height || styles.width != current_.width) {
        // GS ! takes width in the high nibble and height in the low, each as multiplier minus one:
        // height 2, width 1 gives 0x01.
        const int h = std::clamp(styles.height, 1, 8) - 1;
        const int w = std::clamp(styles.width, 1, 8) - 1;
        out += bytes({GS, '!', (w << 4) | h});
    }
    current_ = styles;
    return out;
}

// Full-width pieces always start at dot 0. In a column, right alignment ends the text 5 dots
// before the boundary: "12.50" in units 6..12 on 58 mm gives to = 366, text 58.125 dots, from
// 307.875, position 308.
QByteArray EscPosGenerator::piece(const QByteArray& encoded, const PosStyles& styles, int startUnit, int units) {
    double from = boundary(startUnit);
    if (units < 12) {
        // Inside a row the grid does the alignment; a full-width line leaves it to the printer's justification.
        const double to = boundary(startUnit + units) - spaceBetweenColumns;
        // The width multiplier widens the text, so doubled characters are aligned by their printed
        // size.
        const double textDots = encoded.size() * profile_.dotsPerChar() * std::max(1, styles.width);
        if (styles.align == PosAlign::Right)
            from = to - textDots;
        else if (styles.align == PosAlign::Center)
            from = from + (to - from) / 2 - textDots / 2;
        // Text wider than its column would start left of the paper; it is held at dot 0.
        from = std::max(0.0, from);
    }
    const int pos = int(std::lround(from));
    // ESC $ takes the position as two little-endian bytes: 308 is sent as 52, 1.
    QByteArray out = bytes({ESC, '$', pos & 0xff, (pos >> 8) & 0xff});
    out += setStyles(styles);
    // Sent before every piece, so no earlier Kanji mode can pair the following bytes.
    out += bytes({FS, '.'}); // cancel Kanji mode so single-byte text prints as such
    out += encoded;
    return out;
}

QByteArray EscPosGenerator::text(const QString& text, const PosStyles& styles) {
    QByteArray out = piece(encode(text), styles, 0, 12);
    out.append(LF);
    return out;
}

// Cells are placed left to right, each starting where the previous ended. The first pass always
// runs, so a row of empty texts still emits one line feed; later passes take the next capacity
// bytes from each cell, so 40 characters at capacity 15 print as 15, 15 and 10.
QByteArray EscPosGenerator::row(const std::vector<PosColumn>& columns) {
    struct Cell {
        QByteArray rest;
        int start;
        int units;
        int capacity;
        PosStyles styles;
    };
    std::vector<Cell> cells;
    int start = 0;
    for (const auto& col : columns) {
        cells.push_back({encode(col.text), start, col.width, columnCapacity(start, col.width), col.styles});
        start += col.width;
    }

    QByteArray out;
    bool first = true;
    while (first || std::any_of(cells.begin(), cells.end(), [](const Cell& c) { return !c.rest.isEmpty(); })) {
        first = false;
        for (auto& cell : cells) {
            if (cell.rest.isEmpty())
                continue;
            const QByteArray part = cell.rest.left(cell.capacity);
            cell.rest.remove(0, part.size());
            out += piece(part, cell.styles, cell.start, cell.units);
        }
        out.append(LF);
    }
    return out;
}

// Fills exactly the profile's character count, e.g. 32 on 58 mm paper.
QByteArray EscPosGenerator::hr(char ch) {
    return text(QString(profile_.charsPerLine, QLatin1Char(ch)));
}

// A null image produces no bytes at all, not even style commands.
QByteArray EscPosGenerator::image(const QImage& source, PosAlign align) {
    if (source.isNull())
        return {};
    // Transparent areas count as white paper.
    QImage flat(source.size(), QImage::Format_RGB32);
    flat.fill(Qt::white);
    {
        QImage argb = source.convertToFormat(QImage::Format_ARGB32);
        for (int y = 0; y < argb.height(); ++y) {
            const QRgb* in = reinterpret_cast<const QRgb*>(argb.constScanLine(y));
            QRgb* outLine = reinterpret_cast<QRgb*>(flat.scanLine(y));
            for (int x = 0; x < argb.width(); ++x) {
                const int a = qAlpha(in[x]);
                // Blends each colour over white by alpha: alpha 0 gives 255, alpha 255 keeps the
                // colour.
                auto mix = [a](int c) { return (c * a + 255 * (255 - a)) / 255; };
                outLine[x] = qRgb(mix(qRed(in[x])), mix(qGreen(in[x])), mix(qBlue(in[x])));
            }
        }
    }
    const QImage grey = flat.convertToFormat(QImage::Format_Grayscale8);
    const int w = grey.width();
    const int h = grey.height();
    // Rows are padded to whole bytes: 100 pixels take 13 bytes, the last 4 bits staying zero.
    const int widthBytes = (w + 7) / 8;

    // Only the alignment changes; the printer's justification places the raster.
    QByteArray out = setStyles({align, current_.bold, current_.underline, current_.height, current_.width});
    // GS v 0 with mode 0, then width in bytes and height in dots, both little-endian.
    out += bytes({GS, 'v', '0', 0, widthBytes & 0xff, (widthBytes >> 8) & 0xff, h & 0xff, (h >> 8) & 0xff});
    const int header = out.size();
    // The zero fill leaves padding bits and light pixels unprinted, so only dark pixels need
    // setting.
    out.resize(header + widthBytes * h, '\0');
    char* data = out.data() + header;
    for (int y = 0; y < h; ++y) {
        const uchar* line = grey.constScanLine(y);
        for (int x = 0; x < w; ++x) {
            // A grey value below 128 prints a dot; the leftmost pixel is the most significant bit,
            // so x = 10 sets 0x20 in byte 1.
            if (255 - line[x] > 127)
                data[y * widthBytes + x / 8] |= char(0x80 >> (x % 8));
        }
    }
    return out;
}

QByteArray EscPosGenerator::qrcode(const QByteArray& data, PosAlign align, int moduleSize) {
    // The symbol is stored first and printed by the final command; the module size is sent as one
    // masked byte.
    QByteArray out = setStyles({align, current_.bold, current_.underline, current_.height, current_.width});
    out += bytes({GS, '(', 'k', 4, 0, '1', 'A', '2', 0});     // model 2
    out += bytes({GS, '(', 'k', 3, 0, '1', 'C', moduleSize}); // module size
    out += bytes({GS, '(', 'k', 3, 0, '1', 'E', '0'});        // error correction L
    // The store length counts the three bytes '1', 'P', '0' besides the data: 20 bytes of data
    // give 23.
    const int len = data.size() + 3;
    out += bytes({GS, '(', 'k', len & 0xff, (len >> 8) & 0xff, '1', 'P', '0'});
    out += data;
    out += bytes({GS, '(', 'k', 3, 0, '1', 'Q', '0'}); // print the stored symbol
    return out;
}

QByteArray EscPosGenerator::feed(int lines) {
    // ESC d takes one byte, so the count is held to 0..255.
    return bytes({ESC, 'd', std::clamp(lines, 0, 255)});
}

QByteArray EscPosGenerator::cut() {
    return QByteArray(5, LF) + bytes({GS, 'V', '0'});
}

QByteArray EscPosGenerator::drawer(DrawerPin pin) {
    // Pin2 selects '0' and Pin5 selects '1'; the last two bytes are fixed.
    return bytes({ESC, 'p', pin == DrawerPin::Pin2 ? '0' : '1', '3', '0'});
}

} // namespace escpos
