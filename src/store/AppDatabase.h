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

    // How a commit waits for the disk. Full, the connection's setting: a commit survives a power cut. Normal
    // (synchronous=NORMAL on the write-ahead log): a commit is in the log, so it survives a killed process, but it
    // does not wait for the disk, and a power cut may undo the last such commits. Normal is for writes whose loss
    // costs only a repeat (the marks of uploaded rows), never for a stored sale. Changed only outside a
    // transaction (throws DatabaseError inside one); NormalDurability sets it for a scope.
    enum class Durability { Full, Normal };
    void setDurability(Durability durability);
    // What the connection's commits use right now. After a NormalDurability scope the connection stays at Normal
    // until the next statement outside such a scope asks for it (db()), which sets Full first: a run of marks pays
    // for one switch, not two per mark, and no other write ever commits at Normal.
    Durability durability() const { return durability_; }

private:
    friend class NormalDurability;
    void createSchema();
    void setSynchronous(QSqlDatabase& db, Durability durability);
    void createTables();

    const QString connectionName_; // unique per object, so two databases can be open side by side
    bool open_ = false;
    QString path_;
    int depth_ = 0;
    Durability durability_ = Durability::Full;
    int normalScopes_ = 0; // NormalDurability objects alive
};

// Commits made while it lives use Durability::Normal (see AppDatabase::setDurability); Full again for the first
// statement after it (see AppDatabase::durability). Keep it to synchronous work: a sale stored during an await inside
// it would not wait for the disk.
class NormalDurability {
public:
    explicit NormalDurability(AppDatabase& db);
    ~NormalDurability();
    NormalDurability(const NormalDurability&) = delete;
    NormalDurability& operator=(const NormalDurability&) = delete;

private:
    AppDatabase& db_;
};
