#pragma once

#include "store/AppDatabase.h"

// The database of a test process. Each test opens a file of its own in it (openAt) and closes it afterwards, as the
// program opens its one database at start-up and hands it on. Never destroyed: it may outlive Qt's own statics.
inline AppDatabase& testDatabase() {
    static AppDatabase* database = new AppDatabase;
    return *database;
}
