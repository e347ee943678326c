/*
 * Returns the QUILLMART_VERSION string literal that the build defines.
 */
#include "maintenance/AppVersion.h"

QString applicationVersion() {
    return QStringLiteral(QUILLMART_VERSION);
}
