#include "selling/CartProvider.h"

#include "common/Log.h"
#include "store/DiscountMatrixRepository.h"
#include "store/InvoiceRepository.h"

#include <algorithm>

CartProvider::CartProvider(Preferences& preferences, QObject* parent)
    : QObject(parent), prefs_(preferences), clock_(systemClock()) {}

void CartProvider::setClock(Clock clock) {
    clock_ = std::move(clock);
}

std::optional<QString> CartProvider::username() const {
    return prefs_.getString(PrefKeys::username);
}

// ---- lines

void CartProvider::addToCart(const ProductModel& product, double quantity) {
    const double q = quantity != 0 ? quantity : 1;
    const QDateTime t = now();
    auto existing = std::find_if(orderLines_.begin(), orderLines_.end(),
                                 [&](const ProductModel& line) { return line.p_code == product.p_code; });

    // Work on a copy so that a failed tier read leaves the cart exactly as it was.
    ProductModel line = existing != orderLines_.end() ? *existing : product;
    if (existing != orderLines_.end())
        line.p_Quantity += q;
    else
        line.p_Quantity = q;
    line.lastUpdated = t;
    const double catalogueDiscount = catalogueDiscount_.value(product.p_code, product.p_Discount);
    applyTierPrice(line, catalogueDiscount);

    if (existing != orderLines_.end())
        orderLines_.erase(existing);
    // The line just added or increased is the most recent one, so it goes to the top.
    orderLines_.prepend(std::move(line));
    catalogueDiscount_.insert(product.p_code, catalogueDiscount);
    linesChanged();
}

void CartProvider::updateToCart(const ProductModel& product) {
    if (orderLines_.isEmpty())
        return;
    ProductModel line = product;
    const double catalogueDiscount = catalogueDiscount_.value(product.p_code, product.p_Discount);
    applyTierPrice(line, catalogueDiscount);

    auto existing = std::find_if(orderLines_.begin(), orderLines_.end(),
                                 [&](const ProductModel& l) { return l.p_code == product.p_code; });
    if (existing != orderLines_.end())
        *existing = std::move(line);
    else
        orderLines_.append(std::move(line));
    catalogueDiscount_.insert(product.p_code, catalogueDiscount);
    std::stable_sort(orderLines_.begin(), orderLines_.end(),
                     [](const ProductModel& a, const ProductModel& b) { return a.lastUpdated > b.lastUpdated; });
    linesChanged();
}

void CartProvider::removefromCartByIdex(int index) {
    if (index < 0 || index >= orderLines_.size())
        return;
    catalogueDiscount_.remove(orderLines_.at(index).p_code);
    orderLines_.removeAt(index);
    linesChanged();
}

void CartProvider::clearCart() {
    orderLines_.clear();
    catalogueDiscount_.clear();
    linesChanged();
}

namespace {
bool optionsMatch(const ProductModel& a, const ProductModel& b) {
    const QList<ProductModel> none;
    const QList<ProductModel>& x = a.additionalItems ? *a.additionalItems : none;
    const QList<ProductModel>& y = b.additionalItems ? *b.additionalItems : none;
    return std::equal(x.begin(), x.end(), y.begin(), y.end(), [](const ProductModel& l, const ProductModel& r) {
        return l.p_code == r.p_code && l.p_Quantity == r.p_Quantity && l.p_price == r.p_price;
    });
}
} // namespace

CartProvider::Lines CartProvider::withSavedLines(const QList<SavedLine>& saved) const {
    Lines result{orderLines_, catalogueDiscount_};
    QList<ProductModel> top;
    const QDateTime t = now();
    for (const SavedLine& s : saved) {
        auto same = [&](const ProductModel& line) {
            return line.p_code == s.line.p_code && optionsMatch(line, s.line);
        };
        if (auto existing = std::find_if(result.lines.begin(), result.lines.end(), same);
            existing != result.lines.end()) {
            ProductModel line = *existing;
            result.lines.erase(existing);
            line.p_Quantity += s.line.p_Quantity;
            line.lastUpdated = t;
            applyTierPrice(line, result.catalogueDiscount.value(line.p_code, s.catalogueDiscount));
            top.append(std::move(line));
        } else if (auto merged = std::find_if(top.begin(), top.end(), same); merged != top.end()) {
            merged->p_Quantity += s.line.p_Quantity;
            applyTierPrice(*merged, result.catalogueDiscount.value(merged->p_code, s.catalogueDiscount));
        } else {
            ProductModel line = s.line;
            line.lastUpdated = t;
            top.append(std::move(line));
            result.catalogueDiscount.insert(s.line.p_code, s.catalogueDiscount);
        }
    }
    result.lines = top + result.lines;
    return result;
}

void CartProvider::setLines(Lines lines) {
    orderLines_ = std::move(lines.lines);
    catalogueDiscount_ = std::move(lines.catalogueDiscount);
    linesChanged();
}

void CartProvider::linesChanged() {
    quantityByCode_.clear();
    for (const ProductModel& line : orderLines_)
        quantityByCode_.insert(line.p_code, line.p_Quantity);
    emit changed();
}

// ---- pricing

double CartProvider::cartTotalAmount() const {
    double total = 0;
    for (const ProductModel& line : orderLines_)
        total += line.discountedPrice > 0 ? line.calculatedDiscountedPrice() : line.calculatedPrice();
    return total + serviceCharge_ * total / 100;
}

double CartProvider::getApplicableDiscount(QList<DiscountMatrixModel>& tiers, double quantity) {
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
    QList<DiscountMatrixModel> tiers = DiscountMatrixRepository().getDiscountMatrixByPcode(line.p_code);
    const double rate = getApplicableDiscount(tiers, line.p_Quantity);
    const double unit = line.p_price;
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
    selectedPaymentType_ = type;
    emit changed();
}

void CartProvider::SetselectedRefundReason(const QString& reason) {
    selectedRefundReason_ = reason;
    emit changed();
}

void CartProvider::setCardBumber(const QString& number) {
    cardNumber_ = number;
    emit changed();
}

void CartProvider::setOrderNotes(const QString& notes) {
    orderNotes_ = notes;
    emit changed();
}

void CartProvider::setServiceCharge(double percent) {
    serviceCharge_ = percent;
    emit changed();
}

void CartProvider::setTipAmount(double amount) {
    Q_UNUSED(amount);
    emit changed();
}

void CartProvider::updateUnsentInvoiceCount() {
    const auto rows = InvoiceRepository().runRawQuery(
        QStringLiteral("SELECT COUNT(*) AS unsent FROM Invoices WHERE isSent = ?"), {0});
    unsentInvoiceCount_ = rows.isEmpty() ? 0 : rows.first().value(QStringLiteral("unsent")).toInt();
    cl(QStringLiteral("Unpaid count %1").arg(unsentInvoiceCount_));
    emit changed();
}

void CartProvider::setPaymentInProgress(bool running) {
    if (paymentInProgress_ == running)
        return;
    paymentInProgress_ = running;
    emit paymentInProgressChanged(running);
}
