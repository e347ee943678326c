/*
 * Puts the cart aside as a saved order and brings one back. prepareOrder turns the cart into an
 * order row, whose JSON holds the customer, notes, service charge and total, and into items whose
 * extras hold each line's pricing state, its options and the catalogue price at saving. saveOrder
 * stores them and then empties the cart. recallOrder reads the row and items back, leaves out
 * lines whose code is gone from the catalogue, reports changed prices, and prepares everything
 * that can fail before one transaction changes the saved orders, and only then the cart. Listing,
 * deleting and counting go straight to SaveOrderRepository.
 */
#include "selling/SavedOrders.h"

#include "common/FormatAmount.h"
#include "common/Log.h"
#include "common/Money.h"
#include "common/TimeStamps.h"
#include "models/MapValue.h"
#include "selling/CartProvider.h"
#include "selling/ReceiptPrinter.h"
#include "store/BaseRepository.h"
#include "store/CustomerRepository.h"
#include "store/DatabaseError.h"
#include "store/PreferenceSettings.h"
#include "store/SaveOrderRepository.h"

#include <QCoreApplication>
#include <QHash>
#include <stdexcept>

using Json = nlohmann::ordered_json;

namespace {

// Gives tr() under the SavedOrders context for the texts shown to the cashier.
struct Texts {
    Q_DECLARE_TR_FUNCTIONS(SavedOrders)
};

std::string utf8(const QString& text) {
    return text.toStdString();
}

// Null, numbers and missing values all give an empty QString.
QString qtext(const Json& value) {
    return value.is_string() ? QString::fromStdString(value.get<std::string>()) : QString();
}

// ---- a line's row value as JSON and back (options and the pricing state travel in the item's extras)

Json variantJson(const QVariant& value) {
    // Invalid and null values become JSON null. Ints and long longs become JSON integers, doubles
    // and floats become JSON doubles, and every other type is written as its toString text and
    // reads back as a string.
    if (!value.isValid() || value.isNull())
        return nullptr;
    switch (value.typeId()) {
    case QMetaType::Int:
    case QMetaType::LongLong:
        return value.toLongLong();
    case QMetaType::Double:
    case QMetaType::Float:
        return value.toDouble();
    default:
        return utf8(value.toString());
    }
}

// Integers come back as qint64 and other numbers as double. Booleans, null, arrays and objects
// give an invalid QVariant.
QVariant jsonVariant(const Json& value) {
    if (value.is_string())
        return QString::fromStdString(value.get<std::string>());
    if (value.is_number_integer())
        return QVariant::fromValue(value.get<qint64>());
    if (value.is_number())
        return value.get<double>();
    return {};
}

// Writes every column of toMap, then discountedPrice, then the options recursively.
// additionalItems appears only when the product has options, so productFromJson leaves them unset
// otherwise.
Json productJson(const ProductModel& p) {
    Json out = Json::object();
    for (const auto& [column, value] : p.toMap())
        // The product readers name this column in capitals.
        out[column == QLatin1String("p_category_text_color") ? std::string("p_category_TEXT_color") : utf8(column)] =
            variantJson(value);
    out["discountedPrice"] = p.discountedPrice;
    if (p.additionalItems) {
        Json options = Json::array();
        for (const ProductModel& option : *p.additionalItems)
            options.push_back(productJson(option));
        out["additionalItems"] = std::move(options);
    }
    return out;
}

// The reverse of productJson. Every key, including discountedPrice and additionalItems, goes into
// the row handed to fromMap; those two are then set explicitly. A non-object anywhere in the
// nesting throws DatabaseError, which stops the whole recall.
ProductModel productFromJson(const Json& json) {
    if (!json.is_object())
        throw DatabaseError(QStringLiteral("a saved option is not an object"));
    QVariantMap row;
    for (const auto& [key, value] : json.items())
        row.insert(QString::fromStdString(key), jsonVariant(value));
    ProductModel p = ProductModel::fromMap(row);
    if (const auto d = json.find("discountedPrice"); d != json.end() && d->is_number())
        p.discountedPrice = d->get<double>();
    if (const auto options = json.find("additionalItems"); options != json.end() && options->is_array()) {
        p.additionalItems = QList<ProductModel>();
        for (const Json& option : *options)
            p.additionalItems->append(productFromJson(option));
    }
    return p;
}

// The extras of an item: what a cart line holds beyond the product columns.
QString lineExtras(const ProductModel& line, std::optional<double> cataloguePrice) {
    // The extras are dumped compactly into the item's text. additionalItems is written as null for
    // a line without options, and lineFromItem then leaves the line's options unset.
    Json extras = Json::object();
    extras["discountedPrice"] = line.discountedPrice;
    extras["priceChanged"] = line.priceChanged;
    // Null when the code was not found at saving; recallOrder then reports no price change for the
    // line.
    extras["cataloguePrice"] = cataloguePrice ? Json(*cataloguePrice) : Json(nullptr);
    if (line.additionalItems) {
        Json options = Json::array();
        for (const ProductModel& option : *line.additionalItems)
            options.push_back(productJson(option));
        extras["additionalItems"] = std::move(options);
    } else {
        extras["additionalItems"] = nullptr;
    }
    return QString::fromStdString(extras.dump());
}

// A recalled line as stored, with the catalogue price recorded when it was saved, or nullopt when
// none was recorded.
struct SavedLineState {
    ProductModel line;
    std::optional<double> cataloguePrice;
};

// Starts from the stored product columns. Unreadable or non-object extras throw DatabaseError
// naming the line, before the cart or the saved orders change. A key that is missing or of the
// wrong type leaves the product's own value.
SavedLineState lineFromItem(const OrderItemModel& item) {
    SavedLineState state{item.product, std::nullopt};
    Json extras;
    try {
        extras = Json::parse(item.extras.toStdString());
    } catch (const std::exception& e) {
        throw DatabaseError(QStringLiteral("the saved line %1 cannot be read: %2")
                                .arg(item.product.p_name, QString::fromUtf8(e.what())));
    }
    if (!extras.is_object())
        throw DatabaseError(QStringLiteral("the saved line %1 cannot be read").arg(item.product.p_name));
    if (const auto d = extras.find("discountedPrice"); d != extras.end() && d->is_number())
        state.line.discountedPrice = d->get<double>();
    if (const auto changed = extras.find("priceChanged"); changed != extras.end() && changed->is_boolean())
        state.line.priceChanged = changed->get<bool>();
    if (const auto c = extras.find("cataloguePrice"); c != extras.end() && c->is_number())
        state.cataloguePrice = c->get<double>();
    if (const auto options = extras.find("additionalItems"); options != extras.end() && options->is_array()) {
        state.line.additionalItems = QList<ProductModel>();
        for (const Json& option : *options)
            state.line.additionalItems->append(productFromJson(option));
    }
    // lastUpdated is restored only when the timestamp parses; otherwise it keeps what item.product
    // holds.
    if (const auto t = mapvalue::parseIsoDateTime(item.timestamp))
        state.line.lastUpdated = *t;
    return state;
}

// Price and discount of each catalogue product among codes, in one query.
struct CatalogueEntry {
    // Both values are read with parseNumber from p_price and p_Discount.
    double price = 0;
    double discount = 0;
};
// One IN query with a "?" per line; a code repeated in the cart just repeats its placeholder. An
// empty list returns without querying.
QHash<QString, CatalogueEntry> catalogueEntries(AppDatabase& db, const QList<ProductModel>& lines) {
    QHash<QString, CatalogueEntry> found;
    if (lines.isEmpty())
        return found;
    QStringList marks;
    QVariantList codes;
    for (const ProductModel& line : lines) {
        marks << QStringLiteral("?");
        codes << line.p_code;
    }
    // A code may occur more than once in the catalogue; the first row counts, as for every look-up by code.
    const auto rows =
        BaseRepository(db, QStringLiteral("Products"))
            .rawQuery(QStringLiteral("SELECT p_code, p_price, p_Discount FROM Products WHERE p_code IN (") +
                          marks.join(QLatin1Char(',')) + QStringLiteral(") ORDER BY rowid"),
                      codes);
    for (const QVariantMap& row : rows) {
        const QString code = mapvalue::rowText(row, QStringLiteral("p_code"));
        // Rows come ordered by rowid, so this check keeps the first row of each code and ignores
        // any later duplicate.
        if (!found.contains(code))
            found.insert(code, {mapvalue::parseNumber(row.value(QStringLiteral("p_price"))),
                                mapvalue::parseNumber(row.value(QStringLiteral("p_Discount")))});
    }
    return found;
}

// The order's customer as the customer list knows it now; the saved name when it is no longer there.
std::optional<CustomerModel> customerOf(AppDatabase& db, const SaveOrderModel& order, const Json& data) {
    // Without a code, or with an empty one, the order has no customer, even if its JSON holds a
    // name.
    if (!order.custCode || order.custCode->isEmpty())
        return std::nullopt;
    const QList<QVariantMap> rows = CustomerRepository(db).getCustomerByCustCode(*order.custCode);
    CustomerModel customer;
    // A customer still in the list supplies its current name, code, tax exemption and sync state;
    // nothing comes from the saved JSON.
    if (!rows.isEmpty()) {
        // The same four fields the sales screen takes for its customer.
        const CustomerModel full = CustomerModel::fromTableMap(rows.first());
        customer.Cust_name = full.Cust_name;
        customer.Cust_code = full.Cust_code;
        customer.isTaxExempt = full.isTaxExempt;
        customer.isSynced = full.isSynced;
        return customer;
    }
    // Fallback: the code from the order row, with the name and tax exemption from the saved JSON.
    // isTaxExempt is 0 when the JSON lacks it.
    customer.Cust_code = *order.custCode;
    if (const auto c = data.find("customer"); c != data.end() && c->is_object()) {
        customer.Cust_name = qtext(c->value("Cust_name", Json()));
        customer.isTaxExempt = c->value("isTaxExempt", 0);
    }
    return customer;
}

// Unreadable or non-object data is logged and read as an empty object, so listing and recall go on
// without name, total, notes or charge instead of failing.
Json orderData(const SaveOrderModel& order) {
    try {
        Json data = Json::parse(order.saveOrderData.toStdString());
        if (data.is_object())
            return data;
    } catch (const std::exception&) {
    }
    diagnostic(QStringLiteral("Saved order %1: its data cannot be read").arg(order.id.value_or(0)));
    return Json::object();
}

} // namespace

QString RecallResult::message() const {
    // Parts are joined with ". ". With nothing missing and no change the message is empty; one
    // missing "Tea" gives "No longer in the catalogue, left out: Tea".
    QStringList parts;
    if (!missingProducts.isEmpty())
        parts << Texts::tr("No longer in the catalogue, left out: ") + missingProducts.join(QStringLiteral(", "));
    if (!priceChanges.isEmpty()) {
        QStringList changes;
        for (const PriceChange& c : priceChanges)
            changes
                << Texts::tr("%1 %2 (now %3)").arg(c.name, formatMoney(c.savedPrice), formatMoney(c.cataloguePrice));
        parts << Texts::tr("Price changed since saving, saved price kept: ") + changes.join(QStringLiteral(", "));
    }
    return parts.join(QStringLiteral(". "));
}

namespace {

// The cart as a saved order, ready to be stored: the order row, its items, and what its ticket prints.
struct PreparedOrder {
    // saved is what saveOrder returns and the ticket prints; order and items are the rows handed
    // to addSaveOrder.
    SavedOrder saved;
    SaveOrderModel order;
    QList<OrderItemModel> items;
};

PreparedOrder prepareOrder(const CartProvider& cart) {
    // Both checks throw std::logic_error before anything is read or stored.
    if (cart.orderLines().isEmpty())
        throw std::logic_error(Texts::tr("The cart is empty").toStdString());
    if (cart.isPaymentInProgress())
        throw std::logic_error(Texts::tr("A payment is being processed").toStdString());

    // One moment serves the reference, savedAt and the default item timestamps, so they all agree.
    const QDateTime t = cart.now();
    PreparedOrder prepared;
    SavedOrder& saved = prepared.saved;
    saved.reference = referenceStamp(t);
    saved.savedAt = isoLocalTime(t);
    saved.lines = cart.orderLines();
    saved.customer = cart.selectedCustomer;
    saved.notes = cart.orderNotes();

    Json data = Json::object();
    if (saved.customer)
        data["customer"] = Json{{"Cust_code", utf8(saved.customer->Cust_code)},
                                {"Cust_name", utf8(saved.customer->Cust_name)},
                                {"isTaxExempt", saved.customer->isTaxExempt}};
    else
        data["customer"] = nullptr;
    data["notes"] = utf8(saved.notes);
    data["serviceCharge"] = cart.serviceCharge();
    // The cart's total is stored so the list can show it without pricing the lines again.
    data["total"] = money::fromCents(cart.cartTotalCents());

    SaveOrderModel& order = prepared.order;
    order.transactionDateTime = saved.savedAt;
    // The row gets a custCode only for a non-empty code; the JSON still names a customer whose
    // code is empty.
    if (saved.customer && !saved.customer->Cust_code.isEmpty())
        order.custCode = saved.customer->Cust_code;
    order.saveOrderData = QString::fromStdString(data.dump());
    order.paymenttype = cart.selectedPaymentType();
    order.username = cart.username();

    const QHash<QString, CatalogueEntry> catalogue = catalogueEntries(cart.database(), saved.lines);
    prepared.items.reserve(saved.lines.size());
    for (const ProductModel& line : saved.lines) {
        OrderItemModel item;
        item.product = line;
        const auto entry = catalogue.constFind(line.p_code);
        // The catalogue price at saving is recorded so recall can tell whether it has moved since.
        item.extras = lineExtras(line, entry != catalogue.cend() ? std::optional<double>(entry->price) : std::nullopt);
        // A line keeps its own lastUpdated; only a line without a valid one gets the saving
        // moment.
        item.timestamp = isoLocalTime(line.lastUpdated.isValid() ? line.lastUpdated : t);
        prepared.items.append(std::move(item));
    }
    return prepared;
}

} // namespace

namespace SavedOrders {

// The cart is emptied only after addSaveOrder returns, so a failed store leaves the cart as it
// was.
SavedOrder saveOrder(CartProvider& cart) {
    PreparedOrder prepared = prepareOrder(cart);
    prepared.saved.id = SaveOrderRepository(cart.database()).addSaveOrder(prepared.order, prepared.items);
    // The order is stored: the cart is free for the next customer (the header starts the next sale).
    cart.clearCart();
    return prepared.saved;
}

// The order is stored and the cart emptied before any printing. A print needs a printer, the Print
// Save Order preference and an order printer address; a print failure is only logged, and the
// saved order is returned all the same.
QCoro::Task<SavedOrder> saveOrderAndPrint(CartProvider& cart, ReceiptPrinter* printer) {
    SavedOrder saved = saveOrder(cart);
    const Preferences& prefs = cart.preferences();
    const bool print = PrintPrefs::printSaveOrder.read(prefs);
    const QString address = prefs.getString(QString::fromLatin1(PrefKeys::OrderprinterAddress)).value_or(QString());
    if (printer && print && !address.isEmpty()) {
        QString failure;
        try {
            co_await printer->printSavedOrder(saved.lines, saved.reference, saved.savedAt, saved.customer, saved.notes);
        } catch (const std::exception& e) {
            failure = QString::fromUtf8(e.what());
        }
        if (!failure.isEmpty())
            diagnostic(QStringLiteral("exception printSavedOrder : ") + failure);
    }
    co_return saved;
}

QList<SavedOrderSummary> listSavedOrders(AppDatabase& db, const QString& customerSearch) {
    // The search is trimmed; an empty search keeps every order.
    const QString search = customerSearch.trimmed();
    QList<SavedOrderSummary> out;
    for (const SaveOrderModel& order : SaveOrderRepository(db).getSaveOrders()) {
        const Json data = orderData(order);
        SavedOrderSummary s;
        s.id = order.id.value_or(0);
        s.savedAt = mapvalue::parseIsoDateTime(order.transactionDateTime).value_or(QDateTime());
        s.username = order.username.value_or(QString());
        s.custCode = order.custCode.value_or(QString());
        if (const auto c = data.find("customer"); c != data.end() && c->is_object())
            s.customerName = qtext(c->value("Cust_name", Json()));
        s.paymentType = order.paymenttype;
        s.lineCount = order.lineCount;
        // total comes from the saved JSON and keeps its default when the JSON lacks a number
        // there.
        if (const auto total = data.find("total"); total != data.end() && total->is_number())
            s.total = total->get<double>();
        // Kept when the search occurs, in any case, in the customer name or the code. Every order
        // is read first, then filtered here in memory.
        if (!search.isEmpty() && !s.customerName.contains(search, Qt::CaseInsensitive) &&
            !s.custCode.contains(search, Qt::CaseInsensitive))
            continue;
        out.append(std::move(s));
    }
    return out;
}

RecallResult recallOrder(CartProvider& cart, qint64 id, RecallMode mode) {
    // Checked before any read, so a recall during a payment changes nothing.
    if (cart.isPaymentInProgress())
        throw std::logic_error(Texts::tr("A payment is being processed").toStdString());
    SaveOrderRepository repo(cart.database());
    const std::optional<SaveOrderModel> order = repo.getSaveOrder(id);
    if (!order)
        throw std::runtime_error(Texts::tr("This saved order is no longer there").toStdString());
    const Json data = orderData(*order);
    const QList<OrderItemModel> items = repo.getOrderItems(id);

    QList<SavedLineState> states;
    QList<ProductModel> products;
    for (const OrderItemModel& item : items) {
        // Any unreadable line throws here, before the transaction.
        states.append(lineFromItem(item));
        products.append(item.product);
    }
    const QHash<QString, CatalogueEntry> catalogue = catalogueEntries(cart.database(), products);

    RecallResult result;
    result.id = id;
    QList<CartProvider::SavedLine> kept;
    for (const SavedLineState& state : states) {
        const auto entry = catalogue.constFind(state.line.p_code);
        // A line whose code is no longer in the catalogue is named in the result and left out of
        // the cart.
        if (entry == catalogue.cend()) {
            result.missingProducts << state.line.p_name;
            continue;
        }
        // Reported only when a price was recorded and differs. If 2.50 was recorded and the
        // catalogue now says 2.80, the change lists the line's saved p_price and 2.80; the line
        // keeps its saved price either way.
        if (state.cataloguePrice && *state.cataloguePrice != entry->price)
            result.priceChanges.append({state.line.p_name, state.line.p_price, entry->price});
        // The catalogue's current discount goes with each kept line.
        kept.append({state.line, entry->discount});
    }
    result.linesRecalled = static_cast<int>(kept.size());

    // Everything that can fail happens before anything changes: the cart's own order (when it is saved first), the
    // lines the cart will hold (tier reads); then the saved orders change in one transaction, then the cart.
    const bool saveFirst = mode == RecallMode::SaveCartFirst && !cart.orderLines().isEmpty();
    std::optional<PreparedOrder> cartOrder;
    if (saveFirst)
        cartOrder = prepareOrder(cart);
    // When the cart is saved first, the recalled lines start from nothing; otherwise they join the
    // current lines. Built before the transaction, so its failures leave everything unchanged.
    CartProvider::Lines lines = cart.withSavedLines(saveFirst ? CartProvider::Lines{} : cart.currentLines(), kept);
    // Into a cart that holds another sale's lines the order brings only its lines: the customer, payment type and
    // charge of the sale in progress change only when the cashier chooses so on screen.
    const bool takesHeader = saveFirst || cart.orderLines().isEmpty();
    // The customer is looked up only when the order's header will be applied.
    if (takesHeader)
        result.customer = customerOf(cart.database(), *order, data);
    // Storing the cart's order and deleting the recalled one happen together. If the recalled
    // order was already deleted, the throw leaves the transaction and the cart is never touched.
    repo.transaction([&] {
        if (cartOrder)
            cartOrder->saved.id = repo.addSaveOrder(cartOrder->order, cartOrder->items);
        if (repo.deleteSaveOrder(id) == 0)
            throw std::runtime_error(Texts::tr("This saved order is no longer there").toStdString());
    });

    // The cart changes only after the transaction has returned.
    cart.setLines(std::move(lines));
    const QString notes = qtext(data.value("notes", Json()));
    if (takesHeader) {
        // The header is restarted first, and then the order's customer, payment type, charge and
        // notes are laid over it; whatever the order lacks keeps the value startNextSale gives.
        cart.startNextSale();
        if (result.customer)
            cart.setSelectedCustomer(result.customer);
        if (!order->paymenttype.isEmpty())
            cart.SetselectedPaymentType(order->paymenttype);
        if (const auto charge = data.find("serviceCharge"); charge != data.end() && charge->is_number())
            cart.setServiceCharge(charge->get<double>());
        cart.setOrderNotes(notes);
    } else if (!notes.isEmpty()) {
        cart.setOrderNotes(cart.orderNotes().isEmpty() ? notes : cart.orderNotes() + QStringLiteral(" / ") + notes);
    }
    return result;
}

bool deleteSavedOrder(AppDatabase& db, qint64 id) {
    // True when at least one row was deleted; false when the id is already gone.
    return SaveOrderRepository(db).deleteSaveOrder(id) > 0;
}

// Same listing over the cart's database.
QList<SavedOrderSummary> listSavedOrders(const CartProvider& cart, const QString& customerSearch) {
    return listSavedOrders(cart.database(), customerSearch);
}

bool deleteSavedOrder(const CartProvider& cart, qint64 id) {
    return deleteSavedOrder(cart.database(), id);
}

// The count comes straight from the repository; no order data is read.
int countSavedOrders(AppDatabase& db) {
    return SaveOrderRepository(db).countSaveOrders();
}

} // namespace SavedOrders
