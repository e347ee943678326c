/*
 * Reads an ESC/POS stream as a printer would and turns it into a RenderModel of text lines, raster
 * and QR graphics, cut positions and drawer pulses, then paints that model. layout runs a Reader:
 * step dispatches each byte, commands change the Reader's style, cursor and QR state, printable
 * bytes gather into pending runs, and a line feed, feed, cut or graphic flushes them into a
 * TextLine at the current y_. paint draws text, graphics and dashed cut marks on white paper
 * inside a margin. Unknown commands are recorded in unknownCommands and skipped by a fixed count.
 */
#include "printing/preview/ReceiptRenderer.h"

#include "printing/preview/QrCode.h"

#include <QFont>
#include <QPainter>
#include <QPen>
#include <algorithm>
#include <cmath>

namespace receiptpreview {

namespace {

constexpr uchar ESC = 0x1b;
constexpr uchar GS = 0x1d;
constexpr uchar FS = 0x1c;
constexpr int paperMargin = 16;

// The reader of one stream: the printer's state while the bytes go by.
class Reader {
public:
    // Keeps a reference to bytes, so the array must outlive the Reader; layout builds and runs it
    // in one expression.
    Reader(const QByteArray& bytes, const escpos::PaperProfile& paper) : b_(bytes), paper_(paper) {
        model_.widthDots = paper.widthDots;
    }

    // Text left without a final line feed still becomes a line; heightDots is the y after the last
    // line, feed or graphic. The model is moved out, so run is called once.
    RenderModel run() {
        while (i_ < b_.size())
            step();
        if (!pending_.empty())
            flushLine();
        model_.heightDots = y_;
        return std::move(model_);
    }

private:
    // Keeps the alignment in force when the run started; flushLine justifies by the first run's
    // value.
    struct PendingRun {
        TextRun run;
        int align = 0;
    };

    // Reads past the end return 0, so a command cut short at the end of the stream sees zero
    // parameters.
    uchar at(qsizetype k) const { return k < b_.size() ? uchar(b_[k]) : 0; }
    bool has(qsizetype n) const { return i_ + n <= b_.size(); }
    double charWidth() const { return paper_.dotsPerChar(); }

    void unknown(const char* prefix, uchar cmd, int skip) {
        model_.unknownCommands << QString::fromLatin1(prefix) + QLatin1Char(' ') +
                                      (cmd >= 0x20 && cmd < 0x7f ? QString(QChar(cmd)) : QString::number(cmd));
        i_ += skip;
    }

    void step() {
        const uchar c = at(i_);
        if (c == 0x0a) {
            flushLine();
            ++i_;
        } else if (c == ESC) {
            escCommand();
        } else if (c == GS) {
            gsCommand();
        } else if (c == FS) {
            const uchar cmd = at(i_ + 1);
            // FS C and FS ! carry one parameter byte; every other FS command is skipped as two
            // bytes.
            i_ += (cmd == 'C' || cmd == '!') ? 3 : 2; // FS . / FS & (Kanji off/on), FS C n, FS ! n
        } else if (c == 0x09) {
            // Moves to the next multiple of 8 characters: on 58 mm a tab is 93 dots, so cursor 100
            // goes to 186. The line then counts as positioned and is not justified.
            const double tab = charWidth() * 8;
            cursor_ = (std::floor(cursor_ / tab) + 1) * tab;
            positioned_ = true;
            ++i_;
        } else if (c < 0x20 || c == 0x7f) {
            ++i_; // other control bytes print nothing
        } else {
            character(QChar(c));
            ++i_;
        }
    }

    void escCommand() {
        const uchar cmd = at(i_ + 1);
        switch (cmd) {
        // Resets styles only; the cursor and the text already on the line stay.
        case '@':
            align_ = 0;
            bold_ = underline_ = false;
            widthScale_ = heightScale_ = 1;
            i_ += 2;
            break;
        case '$':
            cursor_ = at(i_ + 2) | (at(i_ + 3) << 8);
            // ESC $ 0 0, which the generator sends before full-width text, leaves the line
            // unpositioned, so the printer's justification still applies to it.
            positioned_ = positioned_ || cursor_ > 0;
            i_ += 4;
            break;
        case 'a':
            // Accepts 0..2 and '0'..'2' alike through % 48; anything else is clamped to right or
            // left.
            align_ = std::clamp(int(at(i_ + 2)) % 48, 0, 2);
            i_ += 3;
            break;
        case 'E':
            bold_ = at(i_ + 2) & 1;
            i_ += 3;
            break;
        case '-':
            // Both 1..2 and '1'..'2' turn underline on; 0 and '0' turn it off.
            underline_ = (at(i_ + 2) % 48) != 0;
            i_ += 3;
            break;
        // ESC ! sets bold, double height, double width and underline together from one mode byte.
        case '!': {
            const uchar mode = at(i_ + 2);
            bold_ = mode & 0x08;
            heightScale_ = (mode & 0x10) ? 2 : 1;
            widthScale_ = (mode & 0x20) ? 2 : 1;
            underline_ = mode & 0x80;
            i_ += 3;
            break;
        }
        case 'd':
            if (!pending_.empty())
                flushLine();
            // Feeds n whole lines after flushing pending text; an empty current line is not added
            // first.
            y_ += at(i_ + 2) * lineSpacingDots;
            i_ += 3;
            break;
        // ESC J feeds the given number of dots instead of lines.
        case 'J':
            if (!pending_.empty())
                flushLine();
            y_ += at(i_ + 2);
            i_ += 3;
            break;
        case 'p':
            // Only counted; a pulse has no visible effect on the paper.
            ++model_.drawerPulses;
            i_ += 5;
            break;
        case '2':
            i_ += 2;
            break;
        case '3':
        case 't':
        case 'M':
        case 'R':
        case 'G':
        case 'r':
            i_ += 3; // line spacing, code table, font, character set, double strike, colour: no visible change here
            break;
        default:
            unknown("ESC", cmd, 2);
        }
    }

    void gsCommand() {
        const uchar cmd = at(i_ + 1);
        switch (cmd) {
        case '!': {
            const uchar size = at(i_ + 2);
            // The inverse of the generator's GS ! encoding: 0x01 gives width 1 and height 2.
            widthScale_ = ((size >> 4) & 7) + 1;
            heightScale_ = (size & 7) + 1;
            i_ += 3;
            break;
        }
        case 'V': {
            const uchar m = at(i_ + 2);
            if (!pending_.empty())
                flushLine();
            model_.cuts.push_back(y_);
            // Cut modes 65, 66, 97 and 98 carry an extra feed byte.
            i_ += (m == 65 || m == 66 || m == 97 || m == 98) ? 4 : 3;
            break;
        }
        case 'v':
            raster();
            break;
        case '(':
            extended();
            break;
        case 'B':
        case 'H':
        case 'h':
        case 'w':
        case 'f':
            i_ += 3; // reverse, barcode text position, height, width, font: no visible change here
            break;
        default:
            unknown("GS", cmd, 2);
        }
    }

    // GS v 0 m xL xH yL yH d1...dk
    void raster() {
        // A header cut short ends reading of the whole stream.
        if (!has(8)) {
            i_ = b_.size();
            return;
        }
        const int widthBytes = at(i_ + 4) | (at(i_ + 5) << 8);
        const int height = at(i_ + 6) | (at(i_ + 7) << 8);
        const qsizetype dataStart = i_ + 8;
        // Skips the image data, clamped to the end; any data missing at the end reads as zero.
        i_ = std::min<qsizetype>(b_.size(), dataStart + qsizetype(widthBytes) * height);
        if (!pending_.empty())
            flushLine();
        // A zero-sized image still flushes pending text but places nothing.
        if (widthBytes == 0 || height == 0)
            return;
        QImage dots(widthBytes * 8, height, QImage::Format_Mono);
        dots.setColorTable({qRgb(255, 255, 255), qRgb(0, 0, 0)});
        dots.fill(0);
        for (int row = 0; row < height; ++row) {
            uchar* line = dots.scanLine(row);
            for (int k = 0; k < widthBytes; ++k)
                line[k] = at(dataStart + qsizetype(row) * widthBytes + k); // MSB first, as the printer reads it
        }
        place(Graphic::Kind::Raster, std::move(dots), {});
    }

    // GS ( k pL pH cn fn ...: the QR code functions (cn 49); other symbols are skipped.
    void extended() {
        const uchar kind = at(i_ + 2);
        const int len = at(i_ + 3) | (at(i_ + 4) << 8);
        const qsizetype params = i_ + 5;
        // pL pH count the bytes after them, so the next command starts at params + len, clamped to
        // the end.
        const qsizetype next = std::min<qsizetype>(b_.size(), params + len);
        if (kind == 'k' && at(params) == '1') {
            const uchar fn = at(params + 1);
            if (fn == 'C')
                qrModule_ = std::clamp(int(at(params + 2)), 1, 16);
            else if (fn == 'E')
                qrLevel_ = std::clamp(int(at(params + 2)) - 48, 0, 3);
            else if (fn == 'P')
                qrData_ = b_.mid(params + 3, len - 3);
            else if (fn == 'Q')
                printQr();
        } else if (kind != 'k') {
            // Recorded with skip 0 because i_ moves to next below; 'k' functions other than the QR
            // functions pass silently.
            unknown("GS (", kind, 0);
        }
        i_ = next;
    }

    void printQr() {
        if (!pending_.empty())
            flushLine();
        // Drawn without quiet zone; data that fits no symbol draws nothing and leaves y_
        // unchanged.
        QImage dots = qrcode::render(qrData_, qrModule_, qrLevel_);
        if (dots.isNull())
            return;
        place(Graphic::Kind::QrCode, std::move(dots), qrData_);
    }

    void place(Graphic::Kind kind, QImage dots, QByteArray data) {
        Graphic g;
        g.kind = kind;
        // Centring a 200-dot image on 372 dots leaves 172 free, so x is 86; y_ then moves below
        // the image.
        const int free = std::max(0, model_.widthDots - dots.width());
        g.x = align_ == 1 ? free / 2 : align_ == 2 ? free : 0;
        g.y = y_;
        y_ += dots.height();
        g.dots = std::move(dots);
        g.data = std::move(data);
        model_.graphics.push_back(std::move(g));
    }

    void character(QChar ch) {
        const double advance = charWidth() * widthScale_;
        // The 0.5-dot tolerance absorbs rounding of the fractional character width; a single
        // character wider than the paper is still placed on its own line.
        if (cursor_ + advance > model_.widthDots + 0.5 && !pending_.empty()) {
            flushLine(); // the printer wraps what does not fit
        }
        const int x = int(std::lround(cursor_));
        // A new run starts when any style differs or the character does not begin where the last
        // run ended, as after ESC $ or a tab.
        if (pending_.empty() || pending_.back().run.bold != bold_ || pending_.back().run.underline != underline_ ||
            pending_.back().run.widthScale != widthScale_ || pending_.back().run.heightScale != heightScale_ ||
            pending_.back().run.x + pending_.back().run.width != x) {
            PendingRun p;
            p.run.x = x;
            p.run.bold = bold_;
            p.run.underline = underline_;
            p.run.widthScale = widthScale_;
            p.run.heightScale = heightScale_;
            p.align = align_;
            pending_.push_back(p);
        }
        auto& run = pending_.back().run;
        run.text += ch;
        cursor_ += advance;
        // The width comes from the rounded cursor, so rounding does not accumulate: three
        // characters of 11.625 dots reach 34.875, a width of 35.
        run.width = int(std::lround(cursor_)) - run.x;
    }

    // Also called for a line feed with nothing pending, which yields a blank line of single
    // height. The tallest run sets the line's height.
    void flushLine() {
        TextLine line;
        line.y = y_;
        int scale = 1;
        for (const auto& p : pending_)
            scale = std::max(scale, p.run.heightScale);
        line.height = charHeightDots * scale + (lineSpacingDots - charHeightDots);
        if (!pending_.empty()) {
            // Justification moves a line the program did not position itself.
            const int align = pending_.front().align;
            if (!positioned_ && align != 0) {
                const int right = pending_.back().run.x + pending_.back().run.width;
                const int free = std::max(0, model_.widthDots - right);
                const int shift = align == 1 ? free / 2 : free;
                for (auto& p : pending_)
                    p.run.x += shift;
            }
            for (auto& p : pending_)
                line.runs.push_back(std::move(p.run));
        }
        model_.lines.push_back(std::move(line));
        y_ += model_.lines.back().height;
        pending_.clear();
        // Styles persist into the next line; only cursor and positioning reset.
        cursor_ = 0;
        positioned_ = false;
    }

    const QByteArray& b_;
    escpos::PaperProfile paper_;
    RenderModel model_;
    qsizetype i_ = 0;
    int y_ = 0;
    double cursor_ = 0;
    bool positioned_ = false;
    int align_ = 0;
    bool bold_ = false;
    bool underline_ = false;
    int widthScale_ = 1;
    int heightScale_ = 1;
    // Used until GS ( k sets them: module size 3 and level L.
    int qrModule_ = 3;
    int qrLevel_ = 0;
    QByteArray qrData_;
    std::vector<PendingRun> pending_;
};

} // namespace

// Joins runs directly; gaps between positioned runs add no spaces.
QString TextLine::text() const {
    QString t;
    for (const auto& run : runs)
        t += run.text;
    return t;
}

// One entry per line, blank lines included, in printing order.
QStringList RenderModel::texts() const {
    QStringList out;
    for (const auto& line : lines)
        out << line.text();
    return out;
}

RenderModel layout(const QByteArray& bytes, const escpos::PaperProfile& paper) {
    return Reader(bytes, paper).run();
}

// Model dots map one to one onto pixels inside the margin; an empty model still gives a page at
// least one dot high.
QImage paint(const RenderModel& model) {
    const int width = model.widthDots + 2 * paperMargin;
    const int height = std::max(model.heightDots, 1) + 2 * paperMargin;
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::TextAntialiasing);
    painter.translate(paperMargin, paperMargin);

    for (const auto& line : model.lines) {
        for (const auto& run : line.runs) {
            // The font is fixed at 21 pixels; larger characters come from painter.scale rather
            // than from the font size.
            QFont font(QStringLiteral("DejaVu Sans Mono"));
            font.setStyleHint(QFont::Monospace);
            font.setPixelSize(21);
            font.setBold(run.bold);
            painter.setFont(font);
            painter.setPen(Qt::black);
            const int n = int(run.text.size());
            if (n == 0)
                continue;
            // Each character gets an equal share of the run's width, and its box is divided by
            // widthScale because the painter scales it back up.
            const double advance = double(run.width) / n; // dots per character, scale included
            // Runs sit on the line's bottom minus the line gap, so taller characters grow upward
            // and share the baseline of the others.
            const int top =
                line.y + line.height - (lineSpacingDots - charHeightDots) - charHeightDots * run.heightScale;
            for (int k = 0; k < n; ++k) {
                painter.save();
                painter.translate(run.x + k * advance, top);
                painter.scale(run.widthScale, run.heightScale);
                painter.drawText(QRectF(0, 0, advance / run.widthScale, charHeightDots), Qt::AlignCenter,
                                 QString(run.text.at(k)));
                painter.restore();
            }
            if (run.underline) {
                // A 2-pixel bar across the run at the bottom of its character box.
                const int underlineY = top + charHeightDots * run.heightScale;
                painter.fillRect(QRect(run.x, underlineY - 1, run.width, 2), Qt::black);
            }
        }
    }
    // Graphics are drawn after the text, so they cover any text in the same area.
    for (const auto& g : model.graphics)
        painter.drawImage(QPoint(g.x, g.y), g.dots);
    QPen dashed(QColor(150, 150, 150), 1, Qt::DashLine);
    painter.setPen(dashed);
    for (int y : model.cuts)
        painter.drawLine(-paperMargin, y + 4, model.widthDots + paperMargin, y + 4);
    painter.end();
    return image;
}

// layout followed by paint, for callers that need only the image.
QImage render(const QByteArray& bytes, const escpos::PaperProfile& paper) {
    return paint(layout(bytes, paper));
}

} // namespace receiptpreview
