/*
 * Paints the wifi and crossed-wifi icons with QPainter onto transparent square pixmaps, and loads
 * the built-in logo image scaled into a square; the two icon functions differ only in the crossed
 * flag.
 */
#include "ui/common/Icons.h"

#include <QPainter>

namespace {

QPixmap wifiPixmap(const QColor& color, int size, bool crossed) {
    QPixmap pixmap(size, size);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    const qreal s = size;
    // Every stroke follows the size: at the default 48 px the pen is 4.32 px, the arcs have radii
    // of about 29.8, 20.2 and 10.6 around (24, 38.4), and the dot's radius is about 3.9.
    const qreal pen = s * 0.09;
    p.setPen(QPen(color, pen, Qt::SolidLine, Qt::RoundCap));
    const QPointF base(s / 2, s * 0.80);
    // Three arcs of 90 degrees opening upwards around the base point, then the dot.
    for (qreal r : {s * 0.62, s * 0.42, s * 0.22}) {
        const QRectF box(base.x() - r, base.y() - r, 2 * r, 2 * r);
        p.drawArc(box, 45 * 16, 90 * 16);
    }
    p.setPen(Qt::NoPen);
    p.setBrush(color);
    p.drawEllipse(base, pen * 0.9, pen * 0.9);
    if (crossed) {
        p.setPen(QPen(color, pen, Qt::SolidLine, Qt::RoundCap));
        p.drawLine(QPointF(s * 0.15, s * 0.12), QPointF(s * 0.85, s * 0.88));
    }
    return pixmap;
}

} // namespace

QIcon wifiIcon(const QColor& color, int size) {
    return QIcon(wifiPixmap(color, size, false));
}

QIcon wifiOffIcon(const QColor& color, int size) {
    return QIcon(wifiPixmap(color, size, true));
}

QPixmap pennywellLogo(int side) {
    const QPixmap logo(QStringLiteral(":/assets/images/pennywell.png"));
    if (logo.isNull())
        return {};
    // A missing resource gives an empty pixmap; otherwise the aspect ratio is kept, so a 200x100
    // image at side 64 becomes 64x32.
    return logo.scaled(side, side, Qt::KeepAspectRatio, Qt::SmoothTransformation);
}
