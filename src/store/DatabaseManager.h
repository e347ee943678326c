#pragma once

class AppDatabase;

// The one bulk operation used when the till is attached to a different account.
class DatabaseManager {
public:
    // Deletes every row of Customers, Products, CustomersContacts, Categories, DiscountMatrix, Invoices, Locations,
    // OpenClose, SalesCategories, Settings, Users, OrderItems and SaveOrders, in this order, in one transaction (all or
    // nothing). OpenCloselog and ProductSales keep theirs. Callers make sure no sale waits for upload first.
    static void clearAllData(AppDatabase& database);
};
