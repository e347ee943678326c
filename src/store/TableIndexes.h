#pragma once

#include <QString>
#include <QStringList>

class AppDatabase;

// A table's indexes and triggers as the database file declares them, for the writes that take them off while many
// rows go in and make them again after.
namespace TableIndexes {

// The CREATE statements of table's indexes (type "index") or triggers ("trigger"), in the order they were made
// (automatic indexes of constraints, which have no statement, left out). Throws DatabaseError.
QStringList statements(AppDatabase& db, const QString& table, const char* type);

// When table holds no rows, drops its indexes and returns the statements that make them again (run them with
// makeAgain after the rows are in, in the same transaction): each index is then built in one pass over the sorted
// rows instead of kept up to date row by row. Returns nothing for a table with rows. Throws DatabaseError.
QStringList dropIfEmpty(AppDatabase& db, const QString& table);

// Runs the statements in order. Throws DatabaseError.
void makeAgain(AppDatabase& db, const QStringList& statements);

} // namespace TableIndexes
