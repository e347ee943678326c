#pragma once

#include <QString>
#include <stdexcept>

// A failed database operation; the message is the driver's error text (with what was being done).
class DatabaseError : public std::runtime_error {
public:
    explicit DatabaseError(const QString& message);
    QString text() const { return QString::fromStdString(what()); }
};
