/*
 * Wraps the customer repository for the selling screens. Each call builds a repository over the
 * same database, reads or writes customer rows, and maps them to customer models or listing rows.
 * Picking keeps only synced customers with a code. Saving chooses between an insert, an update by
 * row id and an update by code.
 */
#include "selling/CustomerBook.h"

#include "selling/CartProvider.h"
#include "store/CustomerRepository.h"

namespace {

// A null column becomes an empty string rather than a converted null.
QString text(const QVariantMap& row, const char* key) {
    const QVariant v = row.value(QString::fromLatin1(key));
    return v.isNull() ? QString() : v.toString();
}

} // namespace

CustomerBook CustomerBook::of(const CartProvider& cart) {
    return CustomerBook(cart.database());
}

QList<CustomerModel> CustomerBook::pickable(const QString& search) const {
    QList<CustomerModel> customers;
    // The code is trimmed before the test, so a code made only of spaces counts as none.
    for (CustomerModel& c : CustomerModel::fromMap(CustomerRepository(db_).getSyncedContacts(search)))
        if (c.isSynced && !c.Cust_code.trimmed().isEmpty())
            customers.append(std::move(c));
    return customers;
}

std::optional<DefaultCustomer> CustomerBook::defaultCustomer() const {
    // Only these four fields are copied into a fresh model; every other field keeps its default.
    auto saleFields = [](const QVariantMap& row) {
        const CustomerModel full = CustomerModel::fromTableMap(row);
        CustomerModel customer;
        customer.Cust_name = full.Cust_name;
        customer.Cust_code = full.Cust_code;
        customer.isTaxExempt = full.isTaxExempt;
        customer.isSynced = full.isSynced;
        return customer;
    };
    CustomerRepository customers(db_);
    if (const QList<QVariantMap> cash = customers.getCashCustomer(); !cash.isEmpty())
        return DefaultCustomer{saleFields(cash.first()), true};
    if (const QList<QVariantMap> all = customers.getAllCustomers(); !all.isEmpty())
        return DefaultCustomer{saleFields(all.first()), false};
    return std::nullopt;
}

QList<CustomerRow> CustomerBook::listed(const QString& search) const {
    const QList<QVariantMap> rows = CustomerRepository(db_).getContacts(search);
    QList<CustomerRow> out;
    out.reserve(rows.size());
    for (const QVariantMap& row : rows) {
        CustomerRow r;
        r.customer = CustomerModel::fromTableMap(row);
        // A record read without a row id is listed with 0.
        r.rowid = r.customer.rowid.value_or(0);
        r.syncState = row.value(QStringLiteral("isSynced")).toInt();
        r.errorMessage = text(row, "errorMessage");
        r.errorAt = text(row, "errorAt");
        out << r;
    }
    return out;
}

void CustomerBook::save(const std::optional<CustomerModel>& existing, const CustomerModel& customer) {
    CustomerRepository customers(db_);
    // When existing has a row id, the row id is used to find it, even if it also has a code.
    if (!existing)
        customers.addCustomer(customer.toMap());
    else if (existing->rowid)
        customers.updateCustomerById(customer.toMap(), *existing->rowid);
    else
        customers.updateCustomer(customer.toMap(), existing->Cust_code);
}

void CustomerBook::sendAgain(qint64 rowid) {
    CustomerRepository(db_).retryCustomerUpload(rowid);
}
