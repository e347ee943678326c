#include "store/DatabaseManager.h"

#include "store/BaseRepository.h"
#include "store/ProductsRepository.h"

void DatabaseManager::clearAllData(AppDatabase& database) {
    static const char* const ordered[] = {"Customers", "Products", "CustomersContacts", "Categories", "DiscountMatrix",
                                          "Invoices", "Locations", "OpenClose", "SalesCategories", "Settings", "Users",
                                          // Orders put aside on the till belong to the account too.
                                          "OrderItems", "SaveOrders"};
    BaseRepository repo(database, QStringLiteral("Settings"));
    // All or nothing: a failure half-way must not leave one account's catalogue beside another's customers.
    repo.transaction([&] {
        for (const char* table : ordered) {
            // The catalogue's own delete also empties its search index at once.
            if (qstrcmp(table, "Products") == 0)
                ProductsRepository(database).deleteAll();
            else
                repo.deleteAll(QString::fromLatin1(table));
        }
        // The priced sales of the rows that went with the clear.
        repo.rawQuery(QStringLiteral("DELETE FROM SaleReceipts WHERE invoiceId NOT IN (SELECT id FROM Invoices)"));
    });
}
