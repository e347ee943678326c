#pragma once

#include <QString>
#include <stdexcept>

// A row or JSON object held a value of the wrong kind for a record field. The message names the field, so a
// failed read of a catalogue page or a table row can be traced to the offending key.
class MappingError : public std::runtime_error {
public:
    MappingError(const QString& field, const QString& problem);
    const QString& field() const { return field_; }

private:
    QString field_;
};
