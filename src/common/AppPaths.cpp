#include "common/AppPaths.h"

#include <QCoreApplication>
#include <QStandardPaths>

QString appDataDir() {
    const QString overridden = qEnvironmentVariable("QUILLMART_DATA_DIR");
    if (!overridden.isEmpty())
        return overridden;
    return QStandardPaths::writableLocation(QStandardPaths::AppLocalDataLocation);
}

QString programDir() { return QCoreApplication::applicationDirPath(); }
