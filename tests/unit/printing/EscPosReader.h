/*
 * Parses ESC/POS bytes into printed lines and a list of non-text commands, throwing on any unknown
 * or truncated command. read() keeps one running style; each ESC $ opens a new piece carrying that
 * style, later style commands also patch the open piece, plain bytes append to it, and a line feed
 * closes the line. Feed, drawer, cut, raster image and QR store commands go to commands instead.
 * Input must end with a line feed.
 */
#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <stdexcept>
#include <vector>

// Reads back the command subset the generator writes, so tests can check what a receipt prints line by line.
// Any byte sequence it does not know fails the test: the generator must not emit stray bytes.
namespace escposreader {

// Snapshot of the running style taken at an ESC $ position command, plus the text printed from
// there.
struct Piece {
    int position = 0;
    int align = 0; // 0 left, 1 centre, 2 right
    bool bold = false;
    bool underline = false;
    int size = 0; // GS ! value
    QString text;
};

struct Line {
    std::vector<Piece> pieces;
    QString text() const {
        QString t;
        for (const auto& p : pieces)
            t += p.text;
        return t;
    }
};

struct Printout {
    std::vector<Line> lines; // one per line feed
    QStringList commands;    // non-text commands in order: "image WxH", "qr <data>", "feed n", "cut", "drawer 030"
    QStringList texts() const {
        QStringList out;
        for (const auto& l : lines)
            out << l.text();
        return out;
    }
    // Stays -1 until an image command is read; then it holds the last image's width in dots.
    int imageWidthDots = -1;
};

inline Printout read(const QByteArray& b) {
    Printout out;
    Line current;
    Piece style; // running style state
    bool pieceOpen = false;
    // Throws when fewer than n bytes remain from offset i, before any field is read.
    auto need = [&](int i, int n) {
        if (i + n > b.size())
            throw std::runtime_error("truncated command");
    };
    for (int i = 0; i < b.size();) {
        const uchar c = uchar(b[i]);
        // Pushed even with no pieces, so a lone line feed yields an empty line.
        if (c == 0x0a) {
            out.lines.push_back(current);
            current = {};
            pieceOpen = false;
            ++i;
        } else if (c == 0x1b) {
            need(i, 2);
            const char cmd = b[i + 1];
            if (cmd == '$') {
                need(i, 4);
                // Two-byte little-endian dot position: b9 00 reads as 185.
                style.position = uchar(b[i + 2]) | (uchar(b[i + 3]) << 8);
                // Cleared so the new piece carries the style but none of the previous piece's
                // text.
                style.text.clear();
                current.pieces.push_back(style);
                pieceOpen = true;
                i += 4;
            } else if (cmd == 'a' || cmd == 'E' || cmd == '-') {
                need(i, 3);
                const int v = uchar(b[i + 2]);
                if (cmd == 'a')
                    style.align = v;
                if (cmd == 'E')
                    style.bold = v;
                if (cmd == '-')
                    style.underline = v;
                // The generator writes the position before the style bytes, so a style change must
                // also reach the piece just opened.
                if (pieceOpen) {
                    current.pieces.back().align = style.align;
                    current.pieces.back().bold = style.bold;
                    current.pieces.back().underline = style.underline;
                }
                i += 3;
            } else if (cmd == 'd') {
                need(i, 3);
                out.commands << QStringLiteral("feed %1").arg(uchar(b[i + 2]));
                i += 3;
            } else if (cmd == 'p') {
                need(i, 5);
                out.commands << QStringLiteral("drawer ") + QString::fromLatin1(b.mid(i + 2, 3));
                i += 5;
            } else {
                throw std::runtime_error("unknown ESC command");
            }
        } else if (c == 0x1d) {
            need(i, 2);
            const char cmd = b[i + 1];
            if (cmd == '!') {
                need(i, 3);
                style.size = uchar(b[i + 2]);
                if (pieceOpen)
                    current.pieces.back().size = style.size;
                i += 3;
            } else if (cmd == 'V') {
                need(i, 3);
                // The cut's mode byte is kept as one character after "cut ".
                out.commands << QStringLiteral("cut ") + QChar(b[i + 2]);
                i += 3;
            } else if (cmd == 'v') {
                need(i, 8);
                // Width in bytes and height in rows, both little-endian: 02 00 02 00 reads as a 16
                // x 2 image, and the 4 bitmap bytes after the header are skipped.
                const int wb = uchar(b[i + 4]) | (uchar(b[i + 5]) << 8);
                const int h = uchar(b[i + 6]) | (uchar(b[i + 7]) << 8);
                out.commands << QStringLiteral("image %1x%2").arg(wb * 8).arg(h);
                out.imageWidthDots = wb * 8;
                i += 8 + wb * h;
            } else if (cmd == '(') {
                need(i, 5);
                // Little-endian length of what follows the 5-byte header; only the store function
                // 'P' records a qr command, whose data starts 3 bytes into that payload: a length
                // of 0x11 = 17 leaves 14 data bytes.
                const int len = uchar(b[i + 3]) | (uchar(b[i + 4]) << 8);
                need(i, 5 + len);
                if (b[i + 6] == 'P')
                    out.commands << QStringLiteral("qr ") + QString::fromLatin1(b.mid(i + 8, len - 3));
                i += 5 + len;
            } else {
                throw std::runtime_error("unknown GS command");
            }
        } else if (c == 0x1c) {
            // Only FS . is accepted, and it is skipped without effect.
            need(i, 2);
            if (b[i + 1] != '.')
                throw std::runtime_error("unknown FS command");
            i += 2;
        } else {
            // Every printable byte must follow a position command, so text can always be placed in
            // a piece.
            if (!pieceOpen)
                throw std::runtime_error("text without a position");
            // Each byte is taken as one Latin-1 character.
            current.pieces.back().text += QChar(c);
            ++i;
        }
    }
    // Text after the last line feed would never print, so it fails the read.
    if (!current.pieces.empty())
        throw std::runtime_error("last line has no line feed");
    return out;
}

} // namespace escposreader
