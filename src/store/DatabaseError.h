#pragma once

#include <QString>
#include <stdexcept>

// A failed database operation; the message is the driver's error text (with what was being done).
class DatabaseError : public std::runtime_error {
public:
    explicit DatabaseError(const QString& message);
    QString text() const { return QString::fromStdString(what()); }
};

// Why the database could not write, in words a cashier can act on: "the disk is full", "the till's data file
// cannot be written to" (read-only), "the disk could not be written" (I/O error); other failures keep the driver's
// text. Judged from SQLite's error text.
QString plainWriteFailure(const QString& databaseError);
