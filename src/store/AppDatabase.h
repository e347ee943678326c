#pragma once

#include <QSqlDatabase>
#include <QString>

// Owns one SQLite connection. The program keeps one, held by its AppContext and handed to every repository;
// tests and tools make their own. Opening never creates anything over an existing file: an unreadable file fails
// init() and stays untouched.
class AppDatabase {
public:
    AppDatabase();
    ~AppDatabase();
    AppDatabase(const AppDatabase&) = delete;
    AppDatabase& operator=(const AppDatabase&) = delete;

    // Opens getDBPath() when no connection is held yet: WAL first, then the tables (CREATE TABLE IF NOT EXISTS),
    // the Customers upload-error columns when missing, and the lookup indexes. Does nothing when already open.
    // Throws DatabaseError; a failed open keeps no connection, so the next call tries again.
    void init();
    // The open connection; opens it first when needed.
    QSqlDatabase db();
    // appDataDir() + "/app_database.db".
    QString getDBPath() const;

    // Opens a given file instead of getDBPath() (tests and tools); closes a connection to another file first.
    // Opening the path that is already open returns without doing anything.
    void openAt(const QString& path);
    void close();
    bool isOpen() const;
    QString openPath() const { return path_; }

    // Re-entrant transactions: the outermost level is BEGIN/COMMIT/ROLLBACK, a nested level is a savepoint that
    // joins the outer transaction (its rollback undoes only its own work; the outer commit makes it durable).
    // Use BaseRepository::transaction rather than these directly.
    void beginTransaction();
    void commitTransaction();
    void rollbackTransaction();
    int transactionDepth() const { return depth_; }

private:
    void createSchema();
    void createTables();

    const QString connectionName_; // unique per object, so two databases can be open side by side
    bool open_ = false;
    QString path_;
    int depth_ = 0;
};
