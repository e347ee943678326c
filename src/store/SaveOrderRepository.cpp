/*
 * Persists saved orders in SaveOrders and their cart lines in OrderItems, mapping rows to
 * SaveOrderModel and OrderItemModel. Writes and deletes run inside transaction(), so an order row
 * and its lines go in or out together. The order reads share one SELECT (kSelectOrders) that adds
 * each order's line count through a correlated subquery. addSaveOrder inserts the order first
 * because its generated id becomes each line's orderid, and the deletes remove lines before their
 * order.
 */
#include "store/SaveOrderRepository.h"

#include "models/MapValue.h"

namespace {

const QString kOrderItems = QStringLiteral("OrderItems");

// lineCount is read from the subquery alias, so only rows selected through kSelectOrders carry it.
SaveOrderModel orderFromMap(const QVariantMap& row) {
    SaveOrderModel order;
    order.id = mapvalue::rowInt(row, QStringLiteral("id"));
    order.transactionDateTime = mapvalue::rowText(row, QStringLiteral("transactionDateTime"));
    order.custCode = mapvalue::rowOptText(row, QStringLiteral("custCode"));
    order.saveOrderData = mapvalue::rowText(row, QStringLiteral("saveOrderData"));
    order.paymenttype = mapvalue::rowText(row, QStringLiteral("paymenttype"));
    order.username = mapvalue::rowOptText(row, QStringLiteral("username"));
    order.lineCount = static_cast<int>(mapvalue::rowInt(row, QStringLiteral("lineCount")));
    return order;
}

// The alias s lets callers append a WHERE on s.id or an ORDER BY on s.transactionDateTime and
// s.id.
const QString kSelectOrders =
    QStringLiteral("SELECT s.id, s.transactionDateTime, s.custCode, s.saveOrderData, s.paymenttype, s.username,"
                   " (SELECT COUNT(*) FROM OrderItems i WHERE i.orderid = s.id) AS lineCount FROM SaveOrders s");

} // namespace

SaveOrderRepository::SaveOrderRepository(AppDatabase& db) : BaseRepository(db, QStringLiteral("SaveOrders")) {}

qint64 SaveOrderRepository::addSaveOrder(const SaveOrderModel& order, const QList<OrderItemModel>& items) {
    return transaction([&] {
        // The upload columns are written with fixed values (isSent 0, sentAt and the error fields
        // NULL); the optional custCode and username go through mapvalue::toVariant.
        const qint64 id = insert(Row{{QStringLiteral("transactionDateTime"), textValue(order.transactionDateTime)},
                                     {QStringLiteral("custCode"), mapvalue::toVariant(order.custCode)},
                                     {QStringLiteral("saveOrderData"), textValue(order.saveOrderData)},
                                     {QStringLiteral("paymenttype"), textValue(order.paymenttype)},
                                     {QStringLiteral("isSent"), 0},
                                     {QStringLiteral("sentAt"), QVariant()},
                                     {QStringLiteral("errorMessage"), QVariant()},
                                     {QStringLiteral("errorAt"), QVariant()},
                                     {QStringLiteral("username"), mapvalue::toVariant(order.username)}});
        QList<Row> rows;
        rows.reserve(items.size());
        for (const OrderItemModel& item : items) {
            // Each line row starts with orderid, then takes the product's columns from toMap, then
            // extras under p_discountMatrix, then the timestamp.
            Row row{{QStringLiteral("orderid"), id}};
            row += item.product.toMap();
            row.append({QStringLiteral("p_discountMatrix"), textValue(item.extras)});
            row.append({QStringLiteral("timestamp"), textValue(item.timestamp)});
            rows.append(std::move(row));
        }
        // All lines go in one batchInsert inside the same transaction as the order row.
        batchInsert(kOrderItems, rows);
        return id;
    });
}

QList<SaveOrderModel> SaveOrderRepository::getSaveOrders() {
    QList<SaveOrderModel> orders;
    for (const QVariantMap& row :
         rawQuery(kSelectOrders + QStringLiteral(" ORDER BY s.transactionDateTime DESC, s.id DESC")))
        orders.append(orderFromMap(row));
    return orders;
}

std::optional<SaveOrderModel> SaveOrderRepository::getSaveOrder(qint64 id) {
    const auto rows = rawQuery(kSelectOrders + QStringLiteral(" WHERE s.id = ?"), {id});
    if (rows.isEmpty())
        return std::nullopt;
    return orderFromMap(rows.first());
}

QList<OrderItemModel> SaveOrderRepository::getOrderItems(qint64 orderid) {
    QList<OrderItemModel> items;
    // Sorting by id returns the lines in the order they were inserted.
    for (const QVariantMap& row : query(kOrderItems, QStringLiteral("orderid = ?"), {orderid}, QStringLiteral("id"))) {
        OrderItemModel item;
        item.id = mapvalue::rowInt(row, QStringLiteral("id"));
        item.orderid = mapvalue::rowInt(row, QStringLiteral("orderid"));
        // The product fields come from the same row, since the line row carries the product's
        // columns directly.
        item.product = ProductModel::fromMap(row);
        item.extras = mapvalue::rowText(row, QStringLiteral("p_discountMatrix"));
        item.timestamp = mapvalue::rowText(row, QStringLiteral("timestamp"));
        items.append(std::move(item));
    }
    return items;
}

int SaveOrderRepository::deleteSaveOrder(qint64 id) {
    return transaction([&] {
        // The line delete's row count is not used; only the SaveOrders delete fills deleted, so
        // the result is 1 for an existing id and 0 otherwise.
        rawQuery(QStringLiteral("DELETE FROM OrderItems WHERE orderid = ?"), {id});
        int deleted = 0;
        exec(QStringLiteral("DELETE FROM SaveOrders WHERE id = ?"), {id}, nullptr, &deleted);
        return deleted;
    });
}

int SaveOrderRepository::countSaveOrders() {
    const auto rows = rawQuery(QStringLiteral("SELECT COUNT(*) AS n FROM SaveOrders"));
    // An empty result gives 0 rather than reading a value from a missing row.
    return rows.isEmpty() ? 0 : rows.first().value(QStringLiteral("n")).toInt();
}

int SaveOrderRepository::deleteAllSaveOrders() {
    return transaction([&] {
        // Lines are cleared before orders in one transaction; the result counts only the
        // SaveOrders rows removed.
        deleteAll(kOrderItems);
        return deleteAll();
    });
}
