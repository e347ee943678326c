#pragma once

#include "models/CustomerModel.h"

#include <QList>
#include <QString>
#include <optional>

class AppDatabase;
class CartProvider;

// One customer as the customers screen lists it: the record, its row id and its upload state as stored (0 waiting,
// 1 synced, -1 refused) with the reason of a refusal.
struct CustomerRow {
    CustomerModel customer;
    qint64 rowid = 0;
    int syncState = 0;
    QString errorMessage; // why the last upload was refused; empty when none
    QString errorAt;
};

// The till's customers as the screens use them: the picker's choice, the customers screen's list and form, and
// sending a refused customer again. A cheap object over the run's database; every call throws DatabaseError to the
// caller.
// The customer a new sale starts with, and whether it is the till's "CASH" customer.
struct DefaultCustomer {
    CustomerModel customer;
    bool isCash = false;
};

class CustomerBook {
public:
    explicit CustomerBook(AppDatabase& db) : db_(db) {}
    // The customers cart may name.
    static CustomerBook of(const CartProvider& cart);

    // The customers a sale may name, matching search (code, name, phone or e-mail): only those the back office
    // knows (synced, with a code), as a sale names its customer by code; a row whose upload failed or that has no
    // code yet would go out as "CASH" while the screen shows its name.
    QList<CustomerModel> pickable(const QString& search) const;
    // The "CASH" customer when the till has one, else the first customer; nullopt without customers. Only the four
    // fields a sale needs are taken over (name, code, tax exemption, synced).
    std::optional<DefaultCustomer> defaultCustomer() const;
    // Every customer matching search (all for ""), with its upload state.
    QList<CustomerRow> listed(const QString& search) const;
    // Stores what the form gave: a new customer without existing, else an edit of existing (found by its row id,
    // or by its code when it was read without one). Either way the customer waits for the next upload.
    void save(const std::optional<CustomerModel>& existing, const CustomerModel& customer);
    // A customer whose upload was refused waits for the next upload again.
    void sendAgain(qint64 rowid);

private:
    AppDatabase& db_;
};
