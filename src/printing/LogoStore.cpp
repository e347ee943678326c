/*
 * Finds the Documents folder and stores a chosen image there as the receipt logo. The image is
 * decoded first, then the folder is made, then the bitmap is written through a temporary file.
 * Each failing step becomes a LogoError whose text names the cause.
 */
#include "printing/LogoStore.h"

#include <QCoreApplication>
#include <QDir>
#include <QImage>
#include <QImageReader>
#include <QSaveFile>
#include <QStandardPaths>

namespace LogoStore {

QString documentsFolder() {
#ifdef Q_OS_WIN
    const QString profile = qEnvironmentVariable("USERPROFILE");
    // An unset USERPROFILE falls back to the Qt documents location.
    if (!profile.isEmpty())
        return profile + QStringLiteral("\\Documents");
#endif
    return QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
}

QString storeLogo(const QString& sourceFile, const QString& folder) {
    QImageReader reader(sourceFile);
    // The file name's suffix is ignored: a picture with a wrong suffix, or none, still decodes.
    reader.setDecideFormatFromContent(true);
    const QImage image = reader.read();
    if (image.isNull())
        throw LogoError(QCoreApplication::translate("LogoStore", "This file is not an image the till can read (%1)")
                            .arg(reader.errorString())
                            .toStdString());
    // mkpath also succeeds when the folder already exists.
    if (!QDir().mkpath(folder))
        throw LogoError(QCoreApplication::translate("LogoStore", "Cannot create the folder %1")
                            .arg(QDir::toNativeSeparators(folder))
                            .toStdString());
    const QString path = QDir::toNativeSeparators(QDir(folder).filePath(QString::fromLatin1(fileName)));
    // Written beside the old logo and then moved over it: a failed write leaves the earlier logo intact.
    QSaveFile out(path);
    if (!out.open(QIODevice::WriteOnly) || !image.save(&out, "BMP") || !out.commit())
        throw LogoError(QCoreApplication::translate("LogoStore", "Cannot save the logo as %1: %2")
                            .arg(path, out.errorString())
                            .toStdString());
    return path;
}

} // namespace LogoStore
