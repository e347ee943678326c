/*
 * Locates the till's folders: the per-user data folder, with an environment override, and the
 * read-only assets folder. Helpers create the data folder and narrow a file's permissions on Unix.
 */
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

bool makeDataFolder(const QString& folder) {
    if (folder.isEmpty())
        return false;
    const QFileInfo info(folder);
    if (info.isDir())
        return true;
    QDir dir;
    // Parents are made with default permissions; only the last folder gets the owner-only mode
    // below.
    if (!dir.mkpath(info.absolutePath()))
        return false;
#ifdef Q_OS_UNIX
    // When mkdir fails because the folder appeared meanwhile, the isDir check still reports
    // success.
    return dir.mkdir(info.absoluteFilePath(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner) ||
           QFileInfo(folder).isDir();
#else
    return dir.mkdir(info.absoluteFilePath()) || QFileInfo(folder).isDir();
#endif
}

void restrictToOwner(const QString& file) {
#ifdef Q_OS_UNIX
    if (QFileInfo::exists(file))
        QFile::setPermissions(file, QFile::ReadOwner | QFile::WriteOwner);
#else
    Q_UNUSED(file);
#endif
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
    // When neither folder exists, the path beside the program is returned anyway, so the result is
    // never empty.
    return beside;
}

QString assetsDir() {
    return assetsDirFor(programDir());
}
