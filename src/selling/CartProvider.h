#pragma once

#include "common/TimeStamps.h"
#include "models/CustomerModel.h"
#include "models/DeliveryModel.h"
#include "models/DiscountMatrixModel.h"
#include "models/InvoiceModel.h"
#include "models/ProductModel.h"
#include "store/Preferences.h"

#include <QHash>
#include <QList>
#include <QObject>
#include <QString>
#include <nlohmann/json.hpp>
#include <optional>

class AppDatabase;

// The price of one cart line under its quantity-break tier.
struct TierPrice {
    double priceAfterDiscount = 0; // unit price after the tier
    double discountRate = 0;       // percent; 0 when no tier applies
    double productdiscount = 0;    // discount per unit, not per line
};

// The one cart of the running till: the lines of the sale in progress and the sale's header values. It
// prices lines with the quantity-break tiers, computes the amount due and builds the sale and refund
// documents. Lines are copies owned by the cart (a line is identified by its p_code and its chosen options), so
// screens change them only through the operations below. Listeners connect to changed().
//
// Money: the amount due is rounded to the cent once, here (half away from zero, common/Money.h); the screens,
// the dialogs, the stored row, the documents and the receipt all take these cents.
class CartProvider : public QObject {
    Q_OBJECT
public:
    // The preference store gives the signed-in user name ("username") that the documents carry; the database gives
    // the discount tiers, and is where the cart's sales and saved orders are stored.
    CartProvider(Preferences& preferences, AppDatabase& database, QObject* parent = nullptr);

    Preferences& preferences() const { return prefs_; }
    AppDatabase& database() const { return db_; }
    void setClock(Clock clock);
    QDateTime now() const { return clock_(); }
    // The "username" preference; nullopt when not set.
    std::optional<QString> username() const;

    // ---- the lines
    const QList<ProductModel>& orderLines() const { return orderLines_; }
    // The quantity of a product in the cart (0 when absent); a hash lookup, cheap enough for every grid tile.
    double quantityInCart(const QString& p_code) const { return quantityByCode_.value(p_code, 0.0); }

    // Adds quantity (0 means one piece) of product. A line with the same p_code and the same options for each
    // piece (none counts as none) gets the quantity, its options grow with it, and it moves to the top; a product
    // with other options becomes a line of its own, so every chosen option is charged, printed and tallied. The tier
    // price follows the new quantity. Throws when the tiers cannot be read; the cart is then unchanged. Clears the last
    // sale's change.
    void addToCart(const ProductModel& product, double quantity = 0);
    // Puts back a line after a manual change (the line with the same p_code and options is replaced in place, else
    // it is appended) and re-prices it from its current price and quantity. Does nothing on an empty cart.
    void updateToCart(const ProductModel& product);
    // The same for the line at position (the manual price change knows which line it edits).
    void updateToCart(int position, const ProductModel& product);
    // Whether two lines have the same options (same codes and quantities, in any order; none equals empty).
    static bool sameOptions(const ProductModel& a, const ProductModel& b);
    void removefromCartByIdex(int index);
    // Empties the lines only; every header value stays for the next sale.
    void clearCart();

    // ---- putting back the lines of a saved order
    // A line as it was saved, and the catalogue discount it returns to when it falls below every tier.
    struct SavedLine {
        ProductModel line;
        double catalogueDiscount = 0;
    };
    // The lines with their pricing state, built ahead of a step that may fail and then put in place at once.
    struct Lines {
        QList<ProductModel> lines;
        QHash<QString, double> catalogueDiscount;
    };
    // The cart's lines with saved lines put back on top, in the given order, each as it was saved (price,
    // quantity, tier price and options untouched). A saved line whose product is already in the cart with the
    // same options is added to that line as a second add would be, which re-reads its tiers (and may throw).
    // The cart itself is not changed.
    Lines withSavedLines(const QList<SavedLine>& saved) const;
    // Makes lines the cart's lines and notifies.
    void setLines(Lines lines);

    // ---- pricing
    // The amount due in whole cents: the lines (with their options and tiers) plus the service charge, rounded
    // once to the cent, half away from zero.
    qint64 cartTotalCents() const;
    // The same as an amount (cents / 100); what every screen, document and row uses.
    double cartTotalAmount() const;
    TierPrice checkDiscountMatrix(const ProductModel& line) const;
    // Sorts tiers by quantityBreak, highest first (stable), and returns the rate of the first one the quantity
    // reaches; 0 when none does.
    static double getApplicableDiscount(QList<DiscountMatrixModel>& tiers, double quantity);

    static QString formatDateTime(const QDateTime& t) { return referenceStamp(t); }

    // ---- header values
    // The sale's customer. Screens set it with setSelectedCustomer (notifies); direct writes are kept for old
    // callers and notify nobody.
    std::optional<CustomerModel> selectedCustomer;
    void setSelectedCustomer(std::optional<CustomerModel> customer);
    double cashTendered = 0; // set directly by the checkout dialogs
    double cardTendered = 0;

    const QString& selectedPaymentType() const { return selectedPaymentType_; }
    const QString& selectedRefundReason() const { return selectedRefundReason_; }
    const QString& cardNumber() const { return cardNumber_; }
    const QString& orderNotes() const { return orderNotes_; }
    double serviceCharge() const { return serviceCharge_; }
    int unsentInvoiceCount() const { return unsentInvoiceCount_; }

    void SetselectedPaymentType(const QString& type);
    void SetselectedRefundReason(const QString& reason);
    void setCardBumber(const QString& number);
    void setOrderNotes(const QString& notes);
    void setServiceCharge(double percent);
    // Tips are not kept; the call only makes listeners redraw.
    void setTipAmount(double amount);

    // Counts the Invoices rows waiting for upload (sales and refunds) and notifies.
    void updateUnsentInvoiceCount();

    // Service charge, tip, notes, card number and tendered amounts belong to one sale: called once a sale or
    // refund is stored, so the next one starts clean. Customer, payment type and refund reason stay. Notifies.
    void startNextSale();

    // The change handed back for the last cash sale, in cents; shown on the sales screen until the next item
    // is added. nullopt when there is none to show.
    std::optional<qint64> lastChangeCents() const { return lastChangeCents_; }
    void setLastChange(std::optional<qint64> cents);

    // ---- documents (key order and number forms are part of the stored data and the wire format)
    // The sale document; requires selectedCustomer (throws std::logic_error otherwise). "api" is null.
    // reference, when given, is the sale's 14-digit reference ("filename" and the payment's refno) in place of the
    // clock's second.
    nlohmann::ordered_json generateInvoiceJson(const std::optional<QString>& reference = std::nullopt);
    // The refund document for source; "api" is null.
    nlohmann::ordered_json generateRefundJson(const DeliveryModel& source) const;

    // While a payment is being stored and printed a second one must not start (no double sale); checkout
    // screens disable Pay/Approve while this is true.
    bool isPaymentInProgress() const { return paymentInProgress_; }
    void setPaymentInProgress(bool running);

signals:
    void changed();
    void customerChanged();
    void paymentInProgressChanged(bool running);
    // A sale's row has been committed (emitted by storeSale before the lines are emptied, with the lines as sold).
    void saleStored(const InvoiceModel& invoice, const QList<ProductModel>& lines);

private:
    void applyTierPrice(ProductModel& line, double catalogueDiscount) const;
    void putBack(QList<ProductModel>::iterator existing, const ProductModel& product);
    void linesChanged();
    nlohmann::ordered_json paymentEntry(const QString& refno, double amount) const;

    QList<ProductModel> orderLines_;
    QHash<QString, double> quantityByCode_;
    // The catalogue's p_Discount of each line, restored when a line falls below every tier.
    QHash<QString, double> catalogueDiscount_;
    QString selectedPaymentType_ = QStringLiteral("CASH");
    QString selectedRefundReason_ = QStringLiteral("Select Reason");
    QString cardNumber_;
    int unsentInvoiceCount_ = 0;
    QString orderNotes_;
    double serviceCharge_ = 0;
    bool paymentInProgress_ = false;
    std::optional<qint64> lastChangeCents_;

    Preferences& prefs_;
    AppDatabase& db_;
    Clock clock_;
};
