/*
 * Keeps the cart's lines, their quantity-break prices and the sale header's setters. Each
 * operation that changes the lines ends in linesChanged, which starts the next sale when the lines
 * are empty, rebuilds the per-code quantity hash and emits changed(). Tier prices are read from
 * the discount tiers whenever a line's quantity or price is set. catalogueDiscount_ keeps each
 * code's catalogue discount so that a line falling below every tier can return to it. Header
 * setters write one field and emit changed() without touching the lines.
 */
#include "selling/CartProvider.h"

#include "common/Log.h"
#include "common/Money.h"
#include "store/DiscountMatrixRepository.h"

#include <algorithm>
#include <cmath>

CartProvider::CartProvider(Preferences& preferences, AppDatabase& database, QObject* parent)
    : QObject(parent), prefs_(preferences), db_(database), clock_(systemClock()) {}

void CartProvider::setClock(Clock clock) {
    clock_ = std::move(clock);
}

std::optional<QString> CartProvider::username() const {
    return prefs_.getString(PrefKeys::username);
}

// ---- lines

namespace {

// The chosen options of a record as (code, quantity per piece in millionths), sorted; zero quantities left out.
QList<QPair<QString, qint64>> optionKey(const ProductModel& p, double pieces) {
    QList<QPair<QString, qint64>> options;
    // Option quantities are divided by pieces, so a line of 3 carrying 6 of an option keys the
    // same as one new piece carrying 2: 6 / 3 * 1e6 = 2000000. Rounding to millionths lets the
    // doubles compare exactly. With pieces 0 the list stays empty and nothing is divided.
    if (p.additionalItems && pieces != 0)
        for (const ProductModel& option : *p.additionalItems)
            if (option.p_Quantity != 0)
                options.append({option.p_code, std::llround(option.p_Quantity / pieces * 1e6)});
    // Sorting makes the key independent of the order the options were chosen in; pairs compare by
    // code, then by quantity.
    std::sort(options.begin(), options.end());
    return options;
}

} // namespace

bool CartProvider::sameOptions(const ProductModel& a, const ProductModel& b) {
    // Passing 1 compares the raw option totals, not the amounts per piece.
    return optionKey(a, 1) == optionKey(b, 1);
}

void CartProvider::addToCart(const ProductModel& product, double quantity) {
    // Any non-zero value, such as a scale weight, is used as given.
    const double q = quantity != 0 ? quantity : 1;
    const QDateTime t = now();
    // The same product with the same options for each piece joins its line; other options make a line of their own.
    const auto newOptions = optionKey(product, q);
    auto existing = std::find_if(orderLines_.begin(), orderLines_.end(), [&](const ProductModel& line) {
        // Each line is keyed by its own quantity, so both sides compare option amounts per piece.
        return line.p_code == product.p_code && optionKey(line, line.p_Quantity) == newOptions;
    });

    // Work on a copy so that a failed tier read leaves the cart exactly as it was.
    ProductModel line = existing != orderLines_.end() ? *existing : product;
    if (existing != orderLines_.end()) {
        line.p_Quantity += q;
        // The options come with every piece: the line's option quantities grow with it.
        if (line.additionalItems && product.additionalItems)
            for (ProductModel& option : *line.additionalItems)
                for (const ProductModel& added : *product.additionalItems)
                    if (added.p_code == option.p_code) {
                        // The product's option quantities are taken as the total for its q pieces,
                        // matching how newOptions divided them by q.
                        option.p_Quantity += added.p_Quantity;
                        break;
                    }
    } else {
        // A new line takes q as its quantity, whatever quantity the product record carried.
        line.p_Quantity = q;
    }
    line.lastUpdated = t;
    // Once a code has an entry it is kept; the incoming p_Discount is only the default for a code
    // seen for the first time.
    const double catalogueDiscount = catalogueDiscount_.value(product.p_code, product.p_Discount);
    // This reads the database and may throw; the cart is erased into and the discount recorded
    // only after it returns.
    applyTierPrice(line, catalogueDiscount);

    // existing is still valid, as orderLines_ has not been modified since find_if.
    if (existing != orderLines_.end())
        orderLines_.erase(existing);
    // The line just added or increased is the most recent one, so it goes to the top.
    orderLines_.prepend(std::move(line));
    catalogueDiscount_.insert(product.p_code, catalogueDiscount);
    lastChangeCents_.reset(); // a new sale has begun: the last change is no longer the one to hand back
    linesChanged();
}

void CartProvider::updateToCart(const ProductModel& product) {
    // On an empty cart the product is not appended either, unlike a lookup that finds no line.
    if (orderLines_.isEmpty())
        return;
    // sameOptions compares option totals, so an edit that changes them finds no line and the
    // product is appended.
    putBack(std::find_if(orderLines_.begin(), orderLines_.end(),
                         [&](const ProductModel& l) { return l.p_code == product.p_code && sameOptions(l, product); }),
            product);
}

void CartProvider::updateToCart(int position, const ProductModel& product) {
    if (orderLines_.isEmpty())
        return;
    auto at = orderLines_.end();
    // The position is used only when it is in range and holds the same p_code; otherwise the
    // product is appended.
    if (position >= 0 && position < orderLines_.size() && orderLines_.at(position).p_code == product.p_code)
        at = orderLines_.begin() + position;
    putBack(at, product);
}

void CartProvider::putBack(QList<ProductModel>::iterator existing, const ProductModel& product) {
    // The product replaces the line whole, its quantity, options and lastUpdated included; only
    // the tier price and discount are recomputed.
    ProductModel line = product;
    const double catalogueDiscount = catalogueDiscount_.value(product.p_code, product.p_Discount);
    applyTierPrice(line, catalogueDiscount);
    if (existing != orderLines_.end())
        *existing = std::move(line);
    else
        orderLines_.append(std::move(line));
    catalogueDiscount_.insert(product.p_code, catalogueDiscount);
    // Newest lastUpdated first; stable_sort keeps lines with equal stamps in their present order.
    std::stable_sort(orderLines_.begin(), orderLines_.end(),
                     [](const ProductModel& a, const ProductModel& b) { return a.lastUpdated > b.lastUpdated; });
    linesChanged();
}

void CartProvider::removefromCartByIdex(int index) {
    if (index < 0 || index >= orderLines_.size())
        return;
    // The code is copied before removeAt, since a reference into the removed element would dangle.
    const QString code = orderLines_.at(index).p_code;
    orderLines_.removeAt(index);
    // Another line of the same product (with other options) still needs its catalogue discount.
    if (std::none_of(orderLines_.cbegin(), orderLines_.cend(), [&](const ProductModel& l) { return l.p_code == code; }))
        catalogueDiscount_.remove(code);
    linesChanged();
}

void CartProvider::clearCart() {
    orderLines_.clear();
    // linesChanged then starts the next sale, as the lines are empty.
    catalogueDiscount_.clear();
    linesChanged();
}

void CartProvider::clearForSignOut() {
    orderLines_.clear();
    catalogueDiscount_.clear();
    header_ = SaleHeader{};
    lastChangeCents_.reset();
    selectedRefundReason_ = QStringLiteral("Select Reason");
    linesChanged();
    // The customer went with the header, so its listeners are told too.
    emit customerChanged();
}

CartProvider::Lines CartProvider::withSavedLines(Lines base, const QList<SavedLine>& saved) const {
    Lines result = std::move(base);
    // top gathers, in the order of saved, the saved lines and the base lines they joined; it goes
    // ahead of the remaining base lines.
    QList<ProductModel> top;
    const QDateTime t = now();
    for (const SavedLine& s : saved) {
        // The rule of addToCart: same product, the same options for each piece; and the same unit price of the same
        // kind (both catalogue prices, or both a PIN-approved change), so that a price of the line's own stays with
        // its own pieces.
        const auto options = optionKey(s.line, s.line.p_Quantity);
        auto same = [&](const ProductModel& line) {
            return line.p_code == s.line.p_code && line.priceChanged == s.line.priceChanged &&
                   line.p_price == s.line.p_price && optionKey(line, line.p_Quantity) == options;
        };
        auto join = [&](ProductModel& line) {
            line.p_Quantity += s.line.p_Quantity;
            if (line.additionalItems && s.line.additionalItems)
                for (ProductModel& option : *line.additionalItems)
                    for (const ProductModel& added : *s.line.additionalItems)
                        if (added.p_code == option.p_code) {
                            option.p_Quantity += added.p_Quantity;
                            break;
                        }
            // A discount already recorded for the code wins over the saved one.
            applyTierPrice(line, result.catalogueDiscount.value(line.p_code, s.catalogueDiscount));
        };
        // A saved line first joins one already on top, so two matching saved lines become one.
        if (auto merged = std::find_if(top.begin(), top.end(), same); merged != top.end()) {
            join(*merged);
        } else if (auto existing = std::find_if(result.lines.begin(), result.lines.end(), same);
                   existing != result.lines.end()) {
            // A matching base line is taken out and moved to top with a fresh stamp.
            ProductModel line = *existing;
            result.lines.erase(existing);
            line.lastUpdated = t;
            join(line);
            top.append(std::move(line));
        } else {
            // A saved line that joins nothing keeps its saved tier price; only joined lines are
            // re-priced.
            ProductModel line = s.line;
            line.lastUpdated = t;
            top.append(std::move(line));
            if (!result.catalogueDiscount.contains(s.line.p_code))
                result.catalogueDiscount.insert(s.line.p_code, s.catalogueDiscount);
        }
    }
    // Example: base [A×2, B×1] and a saved A×3 at the same price and options give [A×5 re-tiered,
    // B×1].
    result.lines = top + result.lines;
    return result;
}

void CartProvider::setLines(Lines lines) {
    // Both parts are replaced together so the discount table matches the lines.
    orderLines_ = std::move(lines.lines);
    catalogueDiscount_ = std::move(lines.catalogueDiscount);
    linesChanged();
}

void CartProvider::linesChanged() {
    // An empty cart has no sale in progress: nothing of the last one (charge, notes, tendered) carries over.
    if (orderLines_.isEmpty())
        header_ = header_.nextSale();
    // Rebuilt from scratch; lines of one code with different options add up, so lines of 2 and 3
    // give 5.
    quantityByCode_.clear();
    for (const ProductModel& line : orderLines_)
        quantityByCode_[line.p_code] += line.p_Quantity;
    emit changed();
}

// ---- pricing

qint64 CartProvider::cartTotalCents() const {
    // Prices the whole sale on every call; nothing is cached.
    return pricedSale().grandTotalCents;
}

double CartProvider::cartTotalAmount() const {
    return money::fromCents(cartTotalCents());
}

double CartProvider::getApplicableDiscount(QList<DiscountMatrixModel>& tiers, double quantity) {
    // Sorts the caller's list in place. Example: breaks 1, 10, 5 become 10, 5, 1; quantity 7 gets
    // the rate of break 5, and 0.5 gets 0.
    std::stable_sort(tiers.begin(), tiers.end(), [](const DiscountMatrixModel& a, const DiscountMatrixModel& b) {
        return a.quantityBreak > b.quantityBreak;
    });
    for (const DiscountMatrixModel& tier : tiers) {
        if (tier.quantityBreak <= quantity)
            return tier.discountRate;
    }
    return 0;
}

TierPrice CartProvider::checkDiscountMatrix(const ProductModel& line) const {
    // The tiers are read on every call; a read failure propagates to addToCart, putBack or
    // withSavedLines.
    QList<DiscountMatrixModel> tiers = DiscountMatrixRepository(db_).getDiscountMatrixByPcode(line.p_code);
    const double rate = getApplicableDiscount(tiers, line.p_Quantity);
    const double unit = line.p_price;
    // Example: unit 20 at rate 10 gives a discount of 2 per unit and a price of 18.
    TierPrice result{unit - unit * rate / 100, rate, unit * rate / 100};
    cl(QStringLiteral("discountRate"), QStringLiteral("CHECK1"),
       nlohmann::ordered_json{{"QTY", line.p_Quantity},
                              {"DR", rate},
                              {"unitprice", unit},
                              {"priceafterDiscount", result.priceAfterDiscount}});
    return result;
}

void CartProvider::applyTierPrice(ProductModel& line, double catalogueDiscount) const {
    const TierPrice tier = checkDiscountMatrix(line);
    // A tier rate of exactly 0 counts as no tier.
    if (tier.discountRate != 0) {
        line.discountedPrice = tier.priceAfterDiscount;
        line.p_Discount = tier.productdiscount;
    } else {
        // Below every break: back to the catalogue price, never a stale tier price.
        line.discountedPrice = 0;
        line.p_Discount = catalogueDiscount;
    }
}

// ---- header values

void CartProvider::SetselectedPaymentType(const QString& type) {
    // Header setters emit changed() but skip linesChanged, so they never reset the header.
    header_.paymentType = type;
    emit changed();
}

void CartProvider::SetselectedRefundReason(const QString& reason) {
    selectedRefundReason_ = reason;
    emit changed();
}

void CartProvider::setCardBumber(const QString& number) {
    header_.cardNumber = number;
    emit changed();
}

void CartProvider::setOrderNotes(const QString& notes) {
    header_.notes = notes;
    emit changed();
}

void CartProvider::setServiceCharge(double percent) {
    header_.serviceCharge = percent;
    emit changed();
}

void CartProvider::setTipAmount(double amount) {
    header_.tip = amount;
    emit changed();
}

// customerChanged and then changed are emitted even when the customer is unchanged.
void CartProvider::setSelectedCustomer(std::optional<CustomerModel> customer) {
    header_.customer = std::move(customer);
    emit customerChanged();
    emit changed();
}

void CartProvider::startNextSale() {
    // Unlike clearCart, the lines stay.
    header_ = header_.nextSale();
    emit changed();
}

void CartProvider::setLastChange(std::optional<qint64> cents) {
    lastChangeCents_ = cents;
    emit changed();
}

void CartProvider::setPaymentInProgress(bool running) {
    // Emits only on a real change, so listeners see each transition once.
    if (paymentInProgress_ == running)
        return;
    paymentInProgress_ = running;
    emit paymentInProgressChanged(running);
}
