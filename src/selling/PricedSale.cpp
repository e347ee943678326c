/*
 * Prices cart lines in whole cents and carries the result to and from JSON. price turns one
 * product into a line and recurses into its options without the tier price. priceSale prices every
 * line, adds each line and its options into the sale's subtotal, tax and savings, then applies the
 * service charge. toJson and fromJson write and read the same field names, so a stored priced sale
 * reads back as it was.
 */
#include "selling/PricedSale.h"

#include "common/Money.h"

#include <stdexcept>

using Json = nlohmann::ordered_json;

namespace {

// Options are never discounted: they are priced at their own price and tax.
PricedLine price(const ProductModel& line, bool tierApplies) {
    PricedLine p;
    p.code = line.p_code;
    p.name = line.p_name;
    p.quantity = line.p_Quantity;
    p.listPrice = line.p_price;
    // The tier price is used only when it is asked for and positive; for an option (tierApplies
    // false) the list price always holds.
    p.unitPrice = tierApplies && line.discountedPrice > 0 ? line.discountedPrice : line.p_price;
    p.unitDiscount = p.listPrice - p.unitPrice;
    p.taxPercent = line.p_Taxamount;
    p.discountAmount = line.p_Discount;
    p.priceChanged = line.priceChanged;
    // The amount charged is rounded once (the price with tax, times the quantity); the tax is rounded from its own
    // exact value and the net is the rest, so net + tax is always the amount.
    const qint64 amount = money::toCents((p.unitPrice + p.unitPrice * p.taxPercent / 100) * p.quantity);
    // A unit price of 2.50 at 10% tax and quantity 3 gives an amount of 825 cents, tax of 75 and a
    // net of 750.
    p.taxCents = money::toCents(p.unitPrice * p.taxPercent / 100 * p.quantity);
    p.netCents = amount - p.taxCents;
    p.listCents = money::toCents((p.listPrice + p.listPrice * p.taxPercent / 100) * p.quantity);
    // The saving is counted without tax.
    p.savedCents = money::toCents(p.unitDiscount * p.quantity);
    if (line.additionalItems)
        for (const ProductModel& option : *line.additionalItems)
            p.options.push_back(price(option, false));
    return p;
}

// The recursion adds options, and their own options, into the same totals.
void addUp(const PricedLine& line, PricedSale& sale) {
    sale.subtotalCents += line.netCents;
    sale.taxCents += line.taxCents;
    sale.savedCents += line.savedCents;
    for (const PricedLine& option : line.options)
        addUp(option, sale);
}

// The keys here must match those that lineFromJson reads.
Json lineJson(const PricedLine& l) {
    Json options = Json::array();
    for (const PricedLine& o : l.options)
        options.push_back(lineJson(o));
    return Json{{"code", l.code.toStdString()},
                {"name", l.name.toStdString()},
                {"quantity", l.quantity},
                {"listPrice", l.listPrice},
                {"unitPrice", l.unitPrice},
                {"taxPercent", l.taxPercent},
                {"discountAmount", l.discountAmount},
                {"priceChanged", l.priceChanged},
                {"netCents", l.netCents},
                {"taxCents", l.taxCents},
                {"listCents", l.listCents},
                {"savedCents", l.savedCents},
                {"options", std::move(options)}};
}

PricedLine lineFromJson(const Json& j) {
    PricedLine l;
    // at() throws for a missing key, and fromJson turns that into its own error. unitDiscount is
    // not stored, so it is rebuilt from the two prices.
    l.code = QString::fromStdString(j.at("code").get<std::string>());
    l.name = QString::fromStdString(j.at("name").get<std::string>());
    l.quantity = j.at("quantity").get<double>();
    l.listPrice = j.at("listPrice").get<double>();
    l.unitPrice = j.at("unitPrice").get<double>();
    l.unitDiscount = l.listPrice - l.unitPrice;
    l.taxPercent = j.at("taxPercent").get<double>();
    // Not kept with the sales stored before these were.
    l.discountAmount = j.value("discountAmount", 0.0);
    l.priceChanged = j.value("priceChanged", false);
    l.netCents = j.at("netCents").get<qint64>();
    l.taxCents = j.at("taxCents").get<qint64>();
    l.listCents = j.at("listCents").get<qint64>();
    l.savedCents = j.at("savedCents").get<qint64>();
    for (const Json& o : j.at("options"))
        l.options.push_back(lineFromJson(o));
    return l;
}

} // namespace

qint64 PricedLine::amountCents() const {
    // Includes options at every depth, because amountCents is called on each option.
    return netCents + taxCents + optionsCents();
}

qint64 PricedLine::optionsCents() const {
    qint64 amount = 0;
    for (const PricedLine& option : options)
        amount += option.amountCents();
    return amount;
}

qint64 PricedLine::listAmountCents() const {
    qint64 amount = listCents;
    for (const PricedLine& option : options)
        amount += option.listAmountCents();
    return amount;
}

qint64 PricedLine::unitWithTaxCents() const {
    // One piece with tax, rounded on its own, so it can differ from amountCents divided by the
    // quantity.
    return money::toCents(unitPrice + unitPrice * taxPercent / 100);
}

qint64 PricedLine::listUnitWithTaxCents() const {
    return money::toCents(listPrice + listPrice * taxPercent / 100);
}

PricedLine priceLine(const ProductModel& line) {
    return price(line, true);
}

PricedSale priceSale(const QList<ProductModel>& lines, double serviceChargePercent) {
    PricedSale sale;
    sale.serviceChargePercent = serviceChargePercent;
    sale.lines.reserve(lines.size());
    for (const ProductModel& line : lines) {
        sale.lines.push_back(priceLine(line));
        addUp(sale.lines.back(), sale);
    }
    // The charge is a share of what the goods cost with their tax, rounded once.
    sale.serviceChargeCents = money::toCents(money::fromCents(sale.goodsCents()) * serviceChargePercent / 100);
    // Goods of 2000 cents at 10% give a charge of 200 and a grand total of 2200.
    sale.grandTotalCents = sale.goodsCents() + sale.serviceChargeCents;
    return sale;
}

PricePreview previewPrice(double unitPrice, double quantity, double taxPercent) {
    const double unitTax = unitPrice * taxPercent / 100;
    // The unit tax is rounded alone for display, while the total rounds the whole product once:
    // 2.50 at 10% times 3 gives 25 cents of unit tax and a total of 825.
    return {money::toCents(unitTax), money::toCents((unitPrice + unitTax) * quantity)};
}

Json PricedSale::toJson() const {
    Json out = Json::array();
    for (const PricedLine& l : lines)
        out.push_back(lineJson(l));
    return Json{{"lines", std::move(out)},           {"serviceChargePercent", serviceChargePercent},
                {"subtotalCents", subtotalCents},    {"taxCents", taxCents},
                {"savedCents", savedCents},          {"serviceChargeCents", serviceChargeCents},
                {"grandTotalCents", grandTotalCents}};
}

PricedSale PricedSale::fromJson(const Json& json) {
    // Every total is read as stored, not recomputed. Any JSON error, such as a missing key or a
    // wrong type, becomes a runtime_error beginning "not a priced sale: ".
    try {
        PricedSale sale;
        for (const Json& l : json.at("lines"))
            sale.lines.push_back(lineFromJson(l));
        sale.serviceChargePercent = json.at("serviceChargePercent").get<double>();
        sale.subtotalCents = json.at("subtotalCents").get<qint64>();
        sale.taxCents = json.at("taxCents").get<qint64>();
        sale.savedCents = json.at("savedCents").get<qint64>();
        sale.serviceChargeCents = json.at("serviceChargeCents").get<qint64>();
        sale.grandTotalCents = json.at("grandTotalCents").get<qint64>();
        return sale;
    } catch (const Json::exception& e) {
        throw std::runtime_error(std::string("not a priced sale: ") + e.what());
    }
}
