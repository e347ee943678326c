#pragma once

#include <QString>

// The per-user application-support folder: QUILLMART_DATA_DIR when set, else the platform's
// AppLocalDataLocation for Pennywell/Quillmart. Empty when neither can be determined.
QString appDataDir();

// Creates folder and its missing parents. On Linux (any Unix) the folder itself, when this call creates it, is made
// for its owner only (0700): the data folder holds the database, the log and the preferences. An existing folder
// keeps its mode. False when the folder cannot be made.
bool makeDataFolder(const QString& folder);
// On Linux (any Unix) makes an existing file readable and writable by its owner only (0600); elsewhere, or for a
// missing file, nothing.
void restrictToOwner(const QString& file);

// The folder of the running program.
QString programDir();

// The program's read-only files (the order display pages, images): "assets" beside the program, as in the build
// tree and a Windows installation; else "../share/quillmart/assets" from the program's folder, as installed by the
// Debian package (/usr/bin/quillmart, /usr/share/quillmart/assets). Falls back to the first when neither exists.
QString assetsDir();
QString assetsDirFor(const QString& programFolder);
