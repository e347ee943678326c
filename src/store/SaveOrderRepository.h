#pragma once

#include "models/ProductModel.h"
#include "store/BaseRepository.h"

#include <QList>
#include <QString>
#include <optional>

// One row of SaveOrders: a sale put aside on this till. Saved orders never leave the till, so the upload columns
// (isSent, sentAt, errorMessage, errorAt) are written as 0 and NULL and never read.
struct SaveOrderModel {
    std::optional<qint64> id;
    QString transactionDateTime; // ISO-8601 local time of the save
    std::optional<QString> custCode;
    QString saveOrderData; // JSON text: what the order holds besides its lines (customer name, notes, total)
    QString paymenttype;
    std::optional<QString> username;
    int lineCount = 0; // read only: the number of its OrderItems rows
};

// One row of OrderItems: a cart line of a saved order. p_discountMatrix has text affinity in this table and
// carries the line's pricing state and options as JSON text (extras); timestamp is the line's last change.
struct OrderItemModel {
    std::optional<qint64> id;
    qint64 orderid = 0;
    ProductModel product; // the eighteen product columns
    QString extras;
    QString timestamp;
};

// Saved orders (SaveOrders with their OrderItems). An order and its lines are written and removed together, each
// in one transaction, so a saved order is always whole or absent.
class SaveOrderRepository : public BaseRepository {
public:
    explicit SaveOrderRepository(AppDatabase& db);

    // Stores the order and its lines (orderid set here) in one transaction; returns the order's id.
    qint64 addSaveOrder(const SaveOrderModel& order, const QList<OrderItemModel>& items);
    // Every saved order with its line count, newest first.
    QList<SaveOrderModel> getSaveOrders();
    std::optional<SaveOrderModel> getSaveOrder(qint64 id);
    // The lines of an order in the order they were stored.
    QList<OrderItemModel> getOrderItems(qint64 orderid);
    // Removes the order and its lines in one transaction (joining a transaction already open); returns 1 when
    // the order existed, 0 otherwise.
    int deleteSaveOrder(qint64 id);
    int countSaveOrders();
    // Removes every saved order and line (the till changes account).
    int deleteAllSaveOrders();
};
