#pragma once

#include <QByteArray>
#include <QImage>

// QR symbols drawn with libqrencode: the receipt preview's QR codes and the order displays' pairing codes.
namespace qrcode {

// The symbol of data (8-bit mode, the smallest version that fits) at error correction level 0..3 (L, M, Q, H):
// a one-bit image, module colour 1 (black) on 0 (white), each module scale x scale pixels, with quietZone white
// modules on every side. A null image when the data does not fit a symbol.
QImage render(const QByteArray& data, int scale, int level = 1, int quietZone = 0);

} // namespace qrcode
