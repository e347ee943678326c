#pragma once

#include <QString>
#include <nlohmann/json.hpp>

// One sold quantity of a product, taken from an invoice document's orderlines entry.
struct ProductSalesModel {
    QString stockid;
    double Qty = 0;

    // stockid turned into text; Qty parsed as a number, 0 when absent.
    static ProductSalesModel fromJson(const nlohmann::ordered_json& orderline);
};
