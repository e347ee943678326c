#pragma once

// Random carts (fixed seed), every place a sale's money appears: the cart's amount due, the sales screen's
// CHECKOUT amount, the cash dialog's due and change, the order display's total, a saved-and-recalled cart, the stored
// row, the document's amount, the printed receipt (Total Amount + Tax + Service Charge = Grand Total = stored amount)
// and the sales log's reprint must give the same cents. Weighed quantities, quantity-break tiers, options with their
// own tax, price changes, service charges and tax-exempt customers all occur.
//
// Each place is read through its own view (the functions of the views section); a cart whose places disagree is
// counted and the first few are described, so a failure says how often and how. The carts, the views and the
// fixture are shared by the pure test (thousands of carts) and the screens test (fewer carts, real widgets).
#include "common/FormatAmount.h"
#include "common/Money.h"
#include "maintenance/OrderDisplayPublisher.h"
#include "printing/PaymentPrinting.h"
#include "printing/PrinterTransport.h"
#include "printing/ReceiptBuilder.h"
#include "selling/CartProvider.h"
#include "selling/CheckoutRules.h"
#include "selling/PaymentProcess.h"
#include "selling/SavedOrders.h"
#include "selling/StoredReceipt.h"
#include "store/CustomerRepository.h"
#include "store/DiscountMatrixRepository.h"
#include "store/InvoiceRepository.h"
#include "store/Preferences.h"
#include "store/ProductsRepository.h"
#include "store/SecretStore.h"
#include "support/TestDatabase.h"
#include "support/TestSupport.h"

#include <QRegularExpression>
#include <QSqlQuery>
#include <gtest/gtest.h>
#include <map>
#include <memory>
#include <nlohmann/json.hpp>
#include <random>
#include <sstream>

namespace moneyproperty {

using Json = nlohmann::ordered_json;

// ---------------------------------------------------------------- random carts

struct RandomLine {
    ProductModel product; // as the grid hands it over, options chosen
    double quantity = 1;
    std::optional<double> changedPrice; // a PIN-approved price change after adding
};

struct RandomCart {
    QList<RandomLine> lines;
    double serviceCharge = 0;
    bool taxExempt = false;
    QString describe() const {
        QStringList parts;
        for (const RandomLine& l : lines) {
            QString s = QStringLiteral("%1 x%2 @%3 tax %4%")
                            .arg(l.product.p_code)
                            .arg(l.quantity)
                            .arg(l.product.p_price)
                            .arg(l.product.p_Taxamount);
            if (l.changedPrice)
                s += QStringLiteral(" changed to %1").arg(*l.changedPrice);
            if (l.product.additionalItems)
                for (const ProductModel& o : *l.product.additionalItems)
                    s += QStringLiteral(" +[%1 x%2 @%3 tax %4%]")
                             .arg(o.p_code)
                             .arg(o.p_Quantity)
                             .arg(o.p_price)
                             .arg(o.p_Taxamount);
            parts << s;
        }
        return parts.join(QStringLiteral("; ")) +
               QStringLiteral("; service %1%%2")
                   .arg(serviceCharge)
                   .arg(taxExempt ? QStringLiteral(", tax-exempt customer") : QString());
    }
};

class CartMaker {
public:
    explicit CartMaker(unsigned seed) : rng_(seed) {}

    // A cart of 1 to 4 lines; its products, options and tiers are stored in the catalogue first.
    RandomCart make(int n) {
        RandomCart cart;
        const int lines = pick(1, 4);
        QList<ProductModel> catalogue;
        QList<DiscountMatrixModel> tiers;
        for (int i = 0; i < lines; ++i) {
            RandomLine line;
            line.product = product(QStringLiteral("K%1L%2").arg(n).arg(i));
            const bool weighed = chance(30);
            line.quantity = weighed ? pick(1, 2500) / 1000.0 : pick(1, 6);
            if (chance(35)) {
                const double rates[] = {5, 10, 12.5, 15, 33};
                tiers.append(
                    {line.product.p_code, QStringLiteral("qty"), static_cast<double>(pick(2, 4)), rates[pick(0, 4)]});
                if (chance(50))
                    tiers.append({line.product.p_code, QStringLiteral("qty"), 5, rates[pick(0, 4)]});
            }
            if (!weighed && chance(30)) {
                QList<ProductModel> options;
                for (int j = 0, m = pick(1, 2); j < m; ++j) {
                    ProductModel option = product(QStringLiteral("K%1L%2O%3").arg(n).arg(i).arg(j));
                    option.p_Quantity = pick(1, 2) * line.quantity; // chosen per piece, charged for every piece
                    catalogue.append(option);
                    options.append(option);
                }
                line.product.additionalItems = options;
            }
            if (chance(15))
                line.changedPrice = pick(1, 4000) / 100.0;
            catalogue.append(line.product);
            cart.lines.append(line);
        }
        const double charges[] = {5, 10, 12.5, 15};
        cart.serviceCharge = chance(30) ? charges[pick(0, 3)] : 0;
        cart.taxExempt = chance(20);
        ProductsRepository(testDatabase()).addBatch(catalogue);
        if (!tiers.isEmpty())
            DiscountMatrixRepository(testDatabase()).addBatch(tiers);
        return cart;
    }

private:
    int pick(int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng_); }
    bool chance(int percent) { return pick(1, 100) <= percent; }

    ProductModel product(const QString& code) {
        const double taxes[] = {0, 5, 7.5, 12.5, 15, 20};
        ProductModel p;
        p.p_code = code;
        p.p_barcode = code;
        p.p_name = QStringLiteral("Item ") + code;
        p.p_price = pick(5, 5000) / 100.0;
        p.p_Taxamount = taxes[pick(0, 5)];
        p.p_Quantity = 50; // stock
        return p;
    }

    std::mt19937 rng_;
};

inline CustomerModel customerFor(const RandomCart& c) {
    CustomerModel customer;
    customer.Cust_code = c.taxExempt ? QStringLiteral("EXEMPT") : QStringLiteral("WALKIN");
    customer.Cust_name = c.taxExempt ? QStringLiteral("Embassy") : QStringLiteral("Walk-in");
    customer.isTaxExempt = c.taxExempt ? 1 : 0;
    customer.isSynced = 1;
    return customer;
}

inline void storeCustomers() {
    RandomCart plain, exempt;
    exempt.taxExempt = true;
    CustomerRepository(testDatabase()).addCustomer(customerFor(plain).toMap());
    CustomerRepository(testDatabase()).addCustomer(customerFor(exempt).toMap());
}

// Fills the cart as the sales screen does: adds, then the manual price change, the customer and the charge.
inline void fill(CartProvider& cart, const RandomCart& c) {
    cart.setSelectedCustomer(customerFor(c));
    cart.SetselectedPaymentType(QStringLiteral("CASH"));
    for (const RandomLine& l : c.lines) {
        cart.addToCart(l.product, l.quantity);
        if (l.changedPrice) {
            const int at =
                static_cast<int>(std::find_if(cart.orderLines().cbegin(), cart.orderLines().cend(),
                                              [&](const ProductModel& x) { return x.p_code == l.product.p_code; }) -
                                 cart.orderLines().cbegin());
            ProductModel edited = cart.orderLines().at(at);
            edited.p_price = *l.changedPrice;
            cart.updateToCart(at, edited);
        }
    }
    cart.setServiceCharge(c.serviceCharge);
}

// ---------------------------------------------------------------- views: each place, read as the cashier sees it

inline qint64 cents(const QString& amount) {
    bool ok = false;
    const double value = amount.toDouble(&ok);
    return ok ? money::toCents(value) : -1;
}

// The totals block of a printed receipt.
struct PrintedTotals {
    qint64 totalAmount = -1, tax = -1, serviceCharge = 0, grandTotal = -1, change = -1;
};

inline PrintedTotals printedTotals(const QByteArray& bytes) {
    const QString text = decodePrintableText(bytes);
    auto figure = [&](const QString& label, qint64 otherwise) {
        const QRegularExpression re(label + QStringLiteral(": (-?\\d+\\.\\d\\d)\\b"));
        const auto m = re.match(text);
        return m.hasMatch() ? cents(m.captured(1)) : otherwise;
    };
    return {figure(QStringLiteral("Total Amount"), -1), figure(QStringLiteral("Tax"), -1),
            figure(QStringLiteral("Service Charge"), 0), figure(QStringLiteral("Grand Total"), -1),
            figure(QStringLiteral("Change"), -1)};
}

inline QByteArray receiptOf(const StoredSale& sale, Preferences& prefs) {
    return ReceiptBuilder::buildReceipt(makeReceiptData(escpos::PaperProfile::mm80(), sale, prefs));
}

// The sales log's Reprint: the receipt rebuilt from the stored row.
inline QByteArray reprintOf(const InvoiceModel& row, Preferences& prefs) {
    return receiptOf(rebuildStoredSale(testDatabase(), row), prefs);
}

inline qint64 orderDisplayTotal(const CartProvider& cart) {
    return cents(QString::fromStdString(OrderDisplayPublisher::cartMessage(cart)["total"].get<std::string>()));
}

inline qint64 documentAmount(const InvoiceModel& row) {
    const Json doc = Json::parse(row.invoiceData.toStdString());
    return money::toCents(doc["payment"][0]["amount"].get<double>());
}

// A tendered amount that covers due: the next whole note of 5, sometimes the exact amount.
inline qint64 tenderFor(qint64 due, int n) {
    return n % 4 == 0 ? due : (due / 500 + 1) * 500;
}

// What one cart gave at each place; every figure must equal due (change: tendered - due).
struct Figures {
    std::map<std::string, qint64> due; // place -> cents
    std::map<std::string, qint64> change;
    std::vector<std::string> unbalanced; // receipts whose Total Amount + Tax + Service Charge is not the Grand Total

    void receipt(const std::string& place, const PrintedTotals& t) {
        due[place] = t.grandTotal;
        if (t.totalAmount + t.tax + t.serviceCharge != t.grandTotal)
            unbalanced.push_back(place + " " + std::to_string(t.totalAmount) + "+" + std::to_string(t.tax) + "+" +
                                 std::to_string(t.serviceCharge) + "!=" + std::to_string(t.grandTotal));
    }
    std::string disagreement(qint64 expectedChange) const {
        std::ostringstream out;
        const qint64 reference = due.begin()->second;
        bool differs = !unbalanced.empty();
        for (const auto& [place, c] : due)
            differs = differs || c != reference;
        for (const auto& [place, c] : change)
            differs = differs || c != expectedChange;
        if (!differs)
            return {};
        for (const auto& [place, c] : due)
            out << place << "=" << c << " ";
        for (const auto& [place, c] : change)
            out << place << " change=" << c << " ";
        for (const std::string& u : unbalanced)
            out << "[receipt does not add up: " << u << "] ";
        return out.str();
    }
};

// Counts the carts whose places disagree and keeps the first descriptions.
struct Tally {
    int carts = 0;
    int disagreeing = 0;
    std::map<std::string, int> byPlace;
    std::vector<std::string> examples;

    void add(const RandomCart& c, const Figures& f, qint64 expectedChange) {
        ++carts;
        const std::string d = f.disagreement(expectedChange);
        if (d.empty())
            return;
        ++disagreeing;
        const qint64 reference = f.due.begin()->second;
        for (const auto& [place, value] : f.due)
            if (value != reference)
                ++byPlace[place];
        if (!f.unbalanced.empty())
            ++byPlace["receipt adds up"];
        for (const auto& [place, value] : f.change)
            if (value != expectedChange)
                ++byPlace[place + " change"];
        if (examples.size() < 3)
            examples.push_back(c.describe().toStdString() + "\n      " + d);
    }
    std::string report() const {
        std::ostringstream out;
        out << disagreeing << " of " << carts << " carts disagree";
        for (const auto& [place, count] : byPlace)
            out << "\n  " << place << ": " << count;
        for (const std::string& e : examples)
            out << "\n  e.g. " << e;
        return out.str();
    }
};

// ---------------------------------------------------------------- the till on a real database

class MoneyPropertyTest : public ::testing::Test {
protected:
    void SetUp() override {
        testDatabase().openAt(data.file(QStringLiteral("app_database.db")));
        // Thousands of sales and saved orders: the file is real, but its commits need not wait for the disk here.
        QSqlQuery(testDatabase().db()).exec(QStringLiteral("PRAGMA synchronous = OFF"));
        prefs = std::make_unique<Preferences>(data.file(QStringLiteral("preferences.ini")));
        prefs->setString(QString::fromLatin1(PrefKeys::username), QStringLiteral("alice"));
        cart = std::make_unique<CartProvider>(*prefs, testDatabase());
        cart->setClock([this] { return now; });
        storeCustomers();
    }
    void TearDown() override {
        cart.reset();
        prefs.reset();
        testDatabase().close();
    }

    // Saves the cart as an order and takes it up again into the now empty cart: the cents it then owes.
    qint64 savedAndRecalled() {
        const SavedOrder saved = SavedOrders::saveOrder(*cart);
        SavedOrders::recallOrder(*cart, saved.id, RecallMode::AddToCart);
        return cart->cartTotalCents();
    }

    // Stores the cart as a cash sale of tendered cents; the figures of the row, its document, the receipt and the
    // reprint.
    void storeAndPrint(qint64 tendered, Figures& f) {
        cart->cashTendered = money::fromCents(tendered);
        const StoredSale sale = storeSale(*cart);
        const InvoiceModel row = *InvoiceRepository(testDatabase()).getInvoiceById(sale.invoice.id.value_or(-1));
        f.due["stored row"] = money::toCents(row.invoiceAmount);
        f.due["document"] = documentAmount(row);
        StoredSale printed = sale;
        printed.invoice = row;
        const PrintedTotals receipt = printedTotals(receiptOf(printed, *prefs));
        f.receipt("receipt", receipt);
        f.change["receipt"] = receipt.change;
        try {
            f.receipt("reprint", printedTotals(reprintOf(row, *prefs)));
        } catch (const std::exception& e) {
            f.due["reprint (" + std::string(e.what()) + ")"] = -1;
        }
    }

    testsupport::ScopedDataDir data;
    std::unique_ptr<Preferences> prefs;
    std::unique_ptr<CartProvider> cart;
    QDateTime now{QDate(2026, 3, 7), QTime(9, 0, 0)};
};

} // namespace moneyproperty
