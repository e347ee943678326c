#pragma once

#include <QColor>
#include <QIcon>
#include <QPixmap>

// Icons drawn in code, so the program needs no icon files: wifi and wifi-off for the sign-in mode toggle.
QIcon wifiIcon(const QColor& color, int size = 48);
QIcon wifiOffIcon(const QColor& color, int size = 48);

// The maker's logo (assets/images/pennywell.png, built into the program), scaled to fit side x side.
QPixmap pennywellLogo(int side);
