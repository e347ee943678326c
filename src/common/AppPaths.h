#pragma once

#include <QString>

// The per-user application-support folder: QUILLMART_DATA_DIR when set, else the platform's
// AppLocalDataLocation for Pennywell/Quillmart. Empty when neither can be determined.
QString appDataDir();

// The folder of the running program.
QString programDir();

// The program's read-only files (the order display pages, images): "assets" beside the program, as in the build
// tree and a Windows installation; else "../share/quillmart/assets" from the program's folder, as installed by the
// Debian package (/usr/bin/quillmart, /usr/share/quillmart/assets). Falls back to the first when neither exists.
QString assetsDir();
QString assetsDirFor(const QString& programFolder);
