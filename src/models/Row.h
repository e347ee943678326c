#pragma once

#include <QList>
#include <QPair>
#include <QString>
#include <QVariant>

// A row to be written: column names with their values, in a fixed order (the order records write their columns).
// Reads use QVariantMap, whose order does not matter.
using Row = QList<QPair<QString, QVariant>>;

// The value stored under a column of a row, or a null QVariant when the row has no such column.
QVariant rowValue(const Row& row, const QString& column);

// A required text as a row value: a null QString is written as "" (never as SQL NULL).
QVariant textValue(const QString& text);
