/*
 * Reads one orderline's stockid as text and its Qty leniently as a number, which is 0 when absent
 * or unreadable.
 */
#include "models/ProductSalesModel.h"

#include "models/MapValue.h"

using namespace mapvalue;

ProductSalesModel ProductSalesModel::fromJson(const nlohmann::ordered_json& orderline) {
    ProductSalesModel m;
    m.stockid = jsonText(orderline, "stockid");
    m.Qty = parseNumber(find(orderline, "Qty"));
    return m;
}
