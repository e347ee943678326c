#pragma once

#include <QString>
#include <stdexcept>

// A failed database operation; the message is the driver's error text (with what was being done).
class DatabaseError : public std::runtime_error {
public:
    explicit DatabaseError(const QString& message);
    QString text() const { return QString::fromStdString(what()); }
};

// Why the database could not write, judged from SQLite's error text.
enum class WriteFailure { DiskFull, ReadOnly, DiskError, Other };
WriteFailure writeFailureOf(const QString& databaseError);

// The same in words a cashier can act on (translated): "the disk is full", "the till's data file cannot be written
// to" (read-only), "the disk could not be written" (I/O error); other failures keep the driver's text.
QString plainWriteFailure(const QString& databaseError);
