#include "store/AppDatabase.h"

#include "common/AppPaths.h"
#include "common/Log.h"
#include "store/DatabaseError.h"
#include "store/ProductSearch.h"
#include "store/SentJournal.h"
#include "store/SqliteStatement.h"

#include <QDir>
#include <QFileInfo>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>

#include <atomic>

namespace {

// The tables as the till has always created them; an existing table keeps whatever layout it has.
const char* const kCreateStatements[] = {
    R"(CREATE TABLE IF NOT EXISTS Users (username TEXT, blocked TEXT, password TEXT, realname TEXT, pin TEXT))",
    R"(CREATE TABLE IF NOT EXISTS Products (p_code TEXT, p_barcode TEXT, p_name TEXT, p_desc TEXT, p_price REAL,
        p_Category TEXT, p_Quantity REAL, p_Taxamount REAL, p_Locationcode TEXT, p_Discount REAL,
        p_quantity_breakup REAL, p_category_color TEXT, p_category_TEXT_color TEXT, p_serialnumberscount INTEGER,
        p_controlled INTEGER, p_serialised INTEGER, p_salescategoryName TEXT, p_salesoptionName TEXT,
        p_discountMatrix REAL))",
    R"(CREATE TABLE IF NOT EXISTS "Transaction" (id INTEGER NOT NULL PRIMARY KEY, paymentMethod TEXT,
        customerName TEXT, description TEXT, createdById TEXT, receivedAmount INTEGER, returnAmount INTEGER,
        totalAmount INTEGER, totalOrderedProduct INTEGER, createdAt DATETIME DEFAULT CURRENT_TIMESTAMP,
        updatedAt DATETIME DEFAULT CURRENT_TIMESTAMP, FOREIGN KEY (createdById) REFERENCES "User" (id)))",
    R"(CREATE TABLE IF NOT EXISTS OrderedProduct (id INTEGER NOT NULL PRIMARY KEY, transactionId INTEGER,
        productId INTEGER, quantity INTEGER, stock INTEGER, name TEXT, imageUrl TEXT, price INTEGER,
        createdAt DATETIME DEFAULT CURRENT_TIMESTAMP, updatedAt DATETIME DEFAULT CURRENT_TIMESTAMP,
        FOREIGN KEY (transactionId) REFERENCES "Transaction" (id), FOREIGN KEY (productId) REFERENCES Product (id)))",
    R"(CREATE TABLE IF NOT EXISTS QueuedAction (id INTEGER NOT NULL, repository TEXT, method TEXT, param TEXT,
        isCritical INTEGER, createdAt DATETIME DEFAULT CURRENT_TIMESTAMP))",
    R"(CREATE TABLE IF NOT EXISTS Settings (name TEXT, type TEXT, value TEXT))",
    R"(CREATE TABLE IF NOT EXISTS DiscountMatrix (p_code TEXT, discountCategory TEXT, quantityBreak REAL,
        discountRate REAL))",
    R"(CREATE TABLE IF NOT EXISTS Categories (Category_name TEXT, Category_code TEXT, Category_color TEXT,
        Category_TEXT_color TEXT))",
    R"(CREATE TABLE IF NOT EXISTS SalesCategories (sid TEXT, salescatName TEXT))",
    R"(CREATE TABLE IF NOT EXISTS Invoices (id INTEGER PRIMARY KEY AUTOINCREMENT, transactionNumber TEXT NOT NULL,
        transactionDateTime TEXT NOT NULL, invoiceData TEXT NOT NULL, type TEXT NOT NULL, cashTendered REAL,
        cardTendered REAL, invoiceAmount REAL, username TEXT NOT NULL, isSent INTEGER NOT NULL, sentAt TEXT,
        errorMessage TEXT, errorAt TEXT, isRefund INTEGER NOT NULL))",
    R"(CREATE TABLE IF NOT EXISTS Customers (Cust_name TEXT, Cust_code TEXT, Cust_phone TEXT, Cust_email TEXT,
        Cust_address TEXT, isTaxExempt INTEGER, rewardprogramsstatus TEXT, rewardpoints TEXT,
        isSynced BOOLEAN DEFAULT 0, SyncedAt TEXT DEFAULT NULL))",
    R"(CREATE TABLE IF NOT EXISTS CustomersContacts (customerCode TEXT, contactName TEXT, contactPosition TEXT,
        contactPhone TEXT, contactFax TEXT, contactEmail TEXT))",
    R"(CREATE TABLE IF NOT EXISTS OpenClose (id INTEGER, dates_1 TEXT NOT NULL, username TEXT NOT NULL,
        action_1 TEXT NOT NULL, amount REAL))",
    R"(CREATE TABLE IF NOT EXISTS OpenCloselog (log_date TEXT NOT NULL, username TEXT NOT NULL,
        logdata TEXT NOT NULL, isSent INTEGER NOT NULL, sentAt TEXT, errorMessage TEXT, errorAt TEXT))",
    R"(CREATE TABLE IF NOT EXISTS Locations (locatCode TEXT, locatName TEXT, locatDesc TEXT, companyaddress1 TEXT,
        companyaddress2, companyphone))",
    R"(CREATE TABLE IF NOT EXISTS ProductSales (product_code TEXT PRIMARY KEY, total_quantity_sold REAL DEFAULT 0))",
    R"(CREATE TABLE IF NOT EXISTS SaveOrders (id INTEGER PRIMARY KEY AUTOINCREMENT, transactionDateTime TEXT NOT NULL,
        custCode TEXT, saveOrderData TEXT NOT NULL, paymenttype TEXT NOT NULL, isSent INTEGER NOT NULL, sentAt TEXT,
        errorMessage TEXT, errorAt TEXT, username TEXT))",
    // The missing comma after p_discountMatrix's type is part of the historic layout: the column's declared type
    // is the whole run (text affinity) and there is no AddtionalItems column.
    R"(CREATE TABLE IF NOT EXISTS OrderItems (id INTEGER PRIMARY KEY, orderid INTEGER NOT NULL, p_code TEXT,
        p_barcode TEXT, p_name TEXT, p_desc TEXT, p_price REAL, p_Category TEXT, p_Quantity REAL, p_Taxamount REAL,
        p_Locationcode TEXT, p_Discount REAL, p_quantity_breakup REAL, p_category_color TEXT,
        p_category_TEXT_color TEXT, p_serialnumberscount INTEGER, p_controlled INTEGER, p_serialised INTEGER,
        p_salescategoryName TEXT, p_salesoptionName TEXT, p_discountMatrix REAL "AddtionalItems" TEXT,
        timestamp TEXT NOT NULL))",
    // What a stored sale or refund was charged, line by line in cents (the priced sale), kept beside its Invoices row
    // so that its receipt prints again exactly; the uploaded document stays as it is.
    R"(CREATE TABLE IF NOT EXISTS SaleReceipts (invoiceId INTEGER PRIMARY KEY, pricedSale TEXT NOT NULL))",
};

// Look-ups the screens and the upload make on every tick or keystroke.
const char* const kIndexStatements[] = {
    "CREATE INDEX IF NOT EXISTS idx_products_code ON Products (p_code)",
    "CREATE INDEX IF NOT EXISTS idx_products_barcode ON Products (p_barcode)",
    "CREATE INDEX IF NOT EXISTS idx_invoices_sent ON Invoices (isSent)",
    "CREATE INDEX IF NOT EXISTS idx_invoices_time ON Invoices (transactionDateTime)",
    "CREATE INDEX IF NOT EXISTS idx_invoices_number ON Invoices (transactionNumber)",
    "CREATE INDEX IF NOT EXISTS idx_openclose_user_date ON OpenClose (username, dates_1)",
    "CREATE INDEX IF NOT EXISTS idx_opencloselog_date ON OpenCloselog (log_date)",
    "CREATE INDEX IF NOT EXISTS idx_discountmatrix_code ON DiscountMatrix (p_code)",
    "CREATE INDEX IF NOT EXISTS idx_customers_code ON Customers (Cust_code)",
    "CREATE INDEX IF NOT EXISTS idx_users_name ON Users (username)",
    "CREATE INDEX IF NOT EXISTS idx_settings_name ON Settings (name)",
    "CREATE INDEX IF NOT EXISTS idx_orderitems_order ON OrderItems (orderid)",
};

QString newConnectionName() {
    static std::atomic<int> made{0};
    const int n = ++made;
    return n == 1 ? QStringLiteral("quillmart") : QStringLiteral("quillmart-%1").arg(n);
}

void run(QSqlDatabase& db, const QString& sql) {
    QSqlQuery q(db);
    if (!q.exec(sql))
        throw DatabaseError(q.lastError().text());
}

} // namespace

AppDatabase::AppDatabase() : connectionName_(newConnectionName()) {}

AppDatabase::~AppDatabase() {
    try {
        close();
    } catch (...) {
    }
}

QString AppDatabase::getDBPath() const {
    return appDataDir() + QStringLiteral("/app_database.db");
}

bool AppDatabase::isOpen() const {
    return open_;
}

void AppDatabase::init() {
    if (isOpen())
        return;
    openAt(getDBPath());
}

QSqlDatabase AppDatabase::db() {
    if (!isOpen())
        init();
    QSqlDatabase conn = QSqlDatabase::database(connectionName_, false);
    // Marks left the connection at Normal; anything else that runs now waits for the disk again. Inside a
    // transaction the setting cannot change, and none outlives the scope that set Normal.
    if (durability_ != Durability::Full && normalScopes_ == 0 && depth_ == 0)
        setSynchronous(conn, Durability::Full);
    return conn;
}

void AppDatabase::openAt(const QString& path) {
    const QString wanted = QFileInfo(path).absoluteFilePath();
    if (isOpen()) {
        if (wanted == path_)
            return;
        close();
    }
    try {
        if (QFileInfo(wanted).fileName().isEmpty() || !makeDataFolder(QFileInfo(wanted).absolutePath()))
            throw DatabaseError(QStringLiteral("cannot create the folder of ") + wanted);
        {
            QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), connectionName_);
            db.setDatabaseName(wanted);
            if (!db.open()) {
                const QString text = db.lastError().text();
                db = QSqlDatabase();
                QSqlDatabase::removeDatabase(connectionName_);
                throw DatabaseError(text);
            }
            // The sales, customers and PIN hashes are the owner's alone; SQLite gives the write-ahead log and its
            // index the database file's mode.
            for (const char* suffix : {"", "-wal", "-shm"})
                restrictToOwner(wanted + QLatin1String(suffix));
            // WAL must be the first statement on the file; it also proves the file is a database.
            try {
                QSqlQuery q(db);
                if (!q.exec(QStringLiteral("PRAGMA journal_mode=WAL")))
                    throw DatabaseError(q.lastError().text());
                // A 32 MB page cache (filled as pages are read) holds a 100,000-product catalogue: a search
                // scans every product, and with the 2 MB default each keystroke read the file again.
                if (!q.exec(QStringLiteral("PRAGMA cache_size=-32768")))
                    throw DatabaseError(q.lastError().text());
                q.finish();
                // Said outright rather than left to the library's build: a stored sale waits for the disk.
                normalScopes_ = 0;
                setSynchronous(db, Durability::Full);
                // Whether the catalogue reads may step this connection with the linked SQLite library.
                SqliteStatement::checkDriver(db);
            } catch (...) {
                db.close();
                db = QSqlDatabase();
                QSqlDatabase::removeDatabase(connectionName_);
                throw;
            }
        }
        open_ = true;
        path_ = wanted;
        depth_ = 0;
        createSchema();
    } catch (const DatabaseError& e) {
        diagnostic(QStringLiteral("error : ") + e.text());
        cl(QStringLiteral("error : ") + e.text());
        throw;
    }
    // Sales a till stopped mid-upload had marked sent in the journal are marked in the table before anything reads
    // it. A fold that fails leaves them in the journal; the upload skips them and tries again.
    try {
        SentJournal(*this).fold();
    } catch (const std::exception& e) {
        diagnostic(QStringLiteral("The marks of uploaded sales stay in their journal for now: ") +
                   QString::fromUtf8(e.what()));
    }
}

void AppDatabase::createSchema() {
    // One transaction for the whole schema: one sync to disk instead of one per statement, and a failing
    // statement leaves no half-made schema behind.
    beginTransaction();
    try {
        createTables();
        commitTransaction();
    } catch (...) {
        try {
            rollbackTransaction();
        } catch (...) {
        }
        throw;
    }
}

void AppDatabase::createTables() {
    QSqlDatabase db = QSqlDatabase::database(connectionName_, false);
    for (const char* sql : kCreateStatements)
        run(db, QString::fromUtf8(sql));

    // Customers keep their last upload error (a refused customer is not offered again); older files lack the
    // columns, so they are added here.
    QSet<QString> customerColumns;
    {
        QSqlQuery q(db);
        if (!q.exec(QStringLiteral("PRAGMA table_info(Customers)")))
            throw DatabaseError(q.lastError().text());
        while (q.next())
            customerColumns.insert(q.value(1).toString().toLower());
    }
    if (!customerColumns.contains(QStringLiteral("errormessage")))
        run(db, QStringLiteral("ALTER TABLE Customers ADD COLUMN errorMessage TEXT"));
    if (!customerColumns.contains(QStringLiteral("errorat")))
        run(db, QStringLiteral("ALTER TABLE Customers ADD COLUMN errorAt TEXT"));

    for (const char* sql : kIndexStatements) {
        // An old file whose table lacks the column cannot take the index; the till works without it.
        QSqlQuery q(db);
        if (!q.exec(QString::fromUtf8(sql)))
            diagnostic(QStringLiteral("Index not created: ") + q.lastError().text());
    }
    ProductSearch::createIndex(db);
}

void AppDatabase::close() {
    if (!isOpen())
        return;
    // Kept statements would hold the connection open past its close.
    SqliteStatement::finalizeKept(*this);
    {
        QSqlDatabase db = QSqlDatabase::database(connectionName_, false);
        db.close();
    }
    QSqlDatabase::removeDatabase(connectionName_);
    open_ = false;
    durability_ = Durability::Full;
    normalScopes_ = 0;
    path_.clear();
    depth_ = 0;
}

void AppDatabase::setSynchronous(QSqlDatabase& db, Durability durability) {
    QSqlQuery q(db);
    if (!q.exec(durability == Durability::Full ? QStringLiteral("PRAGMA synchronous=FULL")
                                               : QStringLiteral("PRAGMA synchronous=NORMAL")))
        throw DatabaseError(q.lastError().text());
    durability_ = durability;
}

void AppDatabase::setDurability(Durability durability) {
    if (depth_ != 0)
        throw DatabaseError(QStringLiteral("the durability of commits cannot change inside a transaction"));
    QSqlDatabase conn = db();
    if (durability != durability_)
        setSynchronous(conn, durability);
}

NormalDurability::NormalDurability(AppDatabase& db) : db_(db) {
    // Counted first, so that the connection asked for here is not set back to Full on the way.
    ++db_.normalScopes_;
    try {
        db_.setDurability(AppDatabase::Durability::Normal);
    } catch (...) {
        --db_.normalScopes_;
        throw;
    }
}

NormalDurability::~NormalDurability() {
    // Full again lazily, by the next statement outside a scope (AppDatabase::db()).
    if (db_.normalScopes_ > 0)
        --db_.normalScopes_;
}

void AppDatabase::beginTransaction() {
    QSqlDatabase conn = db();
    run(conn, depth_ == 0 ? QStringLiteral("BEGIN") : QStringLiteral("SAVEPOINT qm_sp_%1").arg(depth_));
    ++depth_;
}

void AppDatabase::commitTransaction() {
    QSqlDatabase conn = db();
    const int level = depth_ - 1;
    if (level == 0) {
        QSqlQuery q(conn);
        if (!q.exec(QStringLiteral("COMMIT"))) {
            // A failed COMMIT (disk full, I/O error) must not leave the transaction open behind the caller.
            const QString text = q.lastError().text();
            QSqlQuery rollback(conn);
            rollback.exec(QStringLiteral("ROLLBACK"));
            depth_ = 0;
            throw DatabaseError(text);
        }
    } else {
        run(conn, QStringLiteral("RELEASE qm_sp_%1").arg(level));
    }
    depth_ = level;
}

void AppDatabase::rollbackTransaction() {
    if (depth_ == 0)
        return;
    QSqlDatabase conn = db();
    const int level = depth_ - 1;
    depth_ = level;
    if (level == 0) {
        run(conn, QStringLiteral("ROLLBACK"));
    } else {
        run(conn, QStringLiteral("ROLLBACK TO qm_sp_%1").arg(level));
        run(conn, QStringLiteral("RELEASE qm_sp_%1").arg(level));
    }
}
