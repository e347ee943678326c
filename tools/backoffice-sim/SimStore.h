#pragma once

#include <QSqlDatabase>
#include <QString>
#include <nlohmann/json.hpp>
#include <optional>

// The simulator's own SQLite file: everything the till delivered (invoices, refunds, till logs, customers)
// and how many times each document was posted. Documents are kept once per file name, so a repeated
// post is recorded as a repeat and never stored twice.
class SimStore {
public:
    enum class Kind { Invoice, Refund, TillLog };

    // Opens (and creates) the file; throws std::runtime_error when it cannot.
    explicit SimStore(const QString& path);
    ~SimStore();
    SimStore(const SimStore&) = delete;
    SimStore& operator=(const SimStore&) = delete;

    // Counts one post of a document; returns how many times it has been posted so far.
    int countPost(Kind kind, const QString& filename);

    // What is written while it lives is committed together by commit(), and rolled back if it ends without one;
    // so a document and the count of its post reach the disk in one commit, as a back office stores a document and
    // its bookkeeping in one transaction. Both throw std::runtime_error when the database refuses.
    class Transaction {
    public:
        explicit Transaction(SimStore& store);
        ~Transaction();
        Transaction(const Transaction&) = delete;
        Transaction& operator=(const Transaction&) = delete;
        void commit();

    private:
        SimStore& store_;
        bool open_ = true;
    };
    // Stores the document unless one of that kind and file name is already stored; true when stored now.
    bool storeDocument(Kind kind, const QString& filename, const QString& command,
                       const nlohmann::ordered_json& document);

    struct AddedCustomer {
        QString customerCode;
        bool isNew = false;
    };
    // A customer identical in name, e-mail and phone to one received before gets that customer's code back,
    // so an upload repeated after a lost reply does not create a second customer.
    AddedCustomer addCustomer(const QString& name, const QString& email, const QString& phone, const QString& address,
                              const nlohmann::ordered_json& document);
    // The customers received so far, as directory entries of the customer download.
    nlohmann::ordered_json customerDirectoryEntries() const;

    // {"invoices": [...], "refunds": [...], "tillLogs": [...], "customers": [...]}
    nlohmann::ordered_json received() const;
    // Forgets everything received.
    void reset();

    static QString kindName(Kind kind);

private:
    void exec(const QString& sql) const;
    QString connectionName_;
    QSqlDatabase db() const;
};
