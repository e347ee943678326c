#include "store/DatabaseError.h"

DatabaseError::DatabaseError(const QString& message) : std::runtime_error(message.toStdString()) {}

QString plainWriteFailure(const QString& databaseError) {
    const QString error = databaseError.toLower();
    if (error.contains(QLatin1String("disk is full")))
        return QStringLiteral("the disk is full");
    if (error.contains(QLatin1String("readonly")) || error.contains(QLatin1String("read-only")) ||
        error.contains(QLatin1String("unable to open")) || error.contains(QLatin1String("permission")))
        return QStringLiteral("the till's data file cannot be written to");
    if (error.contains(QLatin1String("disk i/o error")))
        return QStringLiteral("the disk could not be written");
    return databaseError.trimmed();
}
