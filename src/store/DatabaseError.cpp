/*
 * Wraps driver error text in an exception, and sorts SQLite write errors into a few kinds by
 * case-insensitive substring tests, so a cashier sees a short translated reason.
 */
#include "store/DatabaseError.h"

#include <QCoreApplication>

DatabaseError::DatabaseError(const QString& message) : std::runtime_error(message.toStdString()) {}

WriteFailure writeFailureOf(const QString& databaseError) {
    const QString error = databaseError.toLower();
    if (error.contains(QLatin1String("disk is full")))
        return WriteFailure::DiskFull;
    // Tests run in this order and the first match wins: a text naming both a full disk and
    // read-only counts as DiskFull.
    if (error.contains(QLatin1String("readonly")) || error.contains(QLatin1String("read-only")) ||
        error.contains(QLatin1String("unable to open")) || error.contains(QLatin1String("permission")))
        return WriteFailure::ReadOnly;
    if (error.contains(QLatin1String("disk i/o error")))
        return WriteFailure::DiskError;
    return WriteFailure::Other;
}

QString plainWriteFailure(const QString& databaseError) {
    switch (writeFailureOf(databaseError)) {
    case WriteFailure::DiskFull:
        return QCoreApplication::translate("DatabaseError", "the disk is full");
    case WriteFailure::ReadOnly:
        return QCoreApplication::translate("DatabaseError", "the till's data file cannot be written to");
    case WriteFailure::DiskError:
        return QCoreApplication::translate("DatabaseError", "the disk could not be written");
    case WriteFailure::Other:
        break;
    }
    // Errors of no known kind fall back to the driver's own text, only trimmed.
    return databaseError.trimmed();
}
