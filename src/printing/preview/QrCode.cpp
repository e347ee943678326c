/*
 * Encodes with libqrencode in 8-bit mode at the smallest fitting version and paints each dark
 * module as a scale by scale block of index 1 in a one-bit image, shifted by the quiet zone.
 */
#include "printing/preview/QrCode.h"

#include <algorithm>
#include <qrencode.h>

namespace qrcode {

QImage render(const QByteArray& data, int scale, int level, int quietZone) {
    // Level is clamped to 0..3 before indexing.
    static const QRecLevel levels[] = {QR_ECLEVEL_L, QR_ECLEVEL_M, QR_ECLEVEL_Q, QR_ECLEVEL_H};
    QRcode* code = QRcode_encodeData(int(data.size()), reinterpret_cast<const unsigned char*>(data.constData()), 0,
                                     levels[std::clamp(level, 0, 3)]);
    if (!code)
        return {};
    scale = std::max(1, scale);
    quietZone = std::max(0, quietZone);
    const int modules = code->width;
    // Example: 21 modules, a quiet zone of 4 and scale 3 give a side of (21 + 8) * 3 = 87 pixels.
    const int side = (modules + 2 * quietZone) * scale;
    QImage dots(side, side, QImage::Format_Mono);
    dots.setColorTable({qRgb(255, 255, 255), qRgb(0, 0, 0)});
    dots.fill(0);
    for (int my = 0; my < modules; ++my) {
        for (int mx = 0; mx < modules; ++mx) {
            // In libqrencode's output the lowest bit of each module byte marks a dark module.
            if (!(code->data[my * modules + mx] & 1))
                continue;
            const int x0 = (mx + quietZone) * scale;
            const int y0 = (my + quietZone) * scale;
            for (int py = 0; py < scale; ++py)
                for (int px = 0; px < scale; ++px)
                    dots.setPixel(x0 + px, y0 + py, 1);
        }
    }
    QRcode_free(code);
    return dots;
}

} // namespace qrcode
