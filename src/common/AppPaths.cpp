#include "common/AppPaths.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

QString appDataDir() {
    const QString overridden = qEnvironmentVariable("QUILLMART_DATA_DIR");
    if (!overridden.isEmpty())
        return overridden;
    return QStandardPaths::writableLocation(QStandardPaths::AppLocalDataLocation);
}

QString programDir() {
    return QCoreApplication::applicationDirPath();
}

QString assetsDirFor(const QString& programFolder) {
    const QDir dir(programFolder);
    const QString beside = dir.filePath(QStringLiteral("assets"));
    if (QFileInfo(beside).isDir())
        return beside;
    const QString shared = QDir::cleanPath(dir.filePath(QStringLiteral("../share/quillmart/assets")));
    if (QFileInfo(shared).isDir())
        return shared;
    return beside;
}

QString assetsDir() {
    return assetsDirFor(programDir());
}
