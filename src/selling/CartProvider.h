#pragma once

#include "common/TimeStamps.h"
#include "models/CustomerModel.h"
#include "models/DiscountMatrixModel.h"
#include "models/InvoiceModel.h"
#include "models/ProductModel.h"
#include "selling/PricedSale.h"
#include "selling/SaleHeader.h"
#include "store/Preferences.h"

#include <QHash>
#include <QList>
#include <QObject>
#include <QString>
#include <optional>

class AppDatabase;

// The price of one cart line under its quantity-break tier.
struct TierPrice {
    double priceAfterDiscount = 0; // unit price after the tier
    double discountRate = 0;       // percent; 0 when no tier applies
    double productdiscount = 0;    // discount per unit, not per line
};

// The one cart of the running till: the lines of the sale in progress and the sale's header (SaleHeader, one value).
// It sets each line's quantity-break tier price. Lines are copies owned by
// the cart (a line is identified by its p_code and its chosen options), so screens change them only through the
// operations below. Listeners connect to changed().
//
// Money: pricedSale() is the sale's money, made once from the lines and the service charge (selling/PricedSale.h);
// the screens, the dialogs, the stored row, the documents, the receipt and the displays all read it.
// Whenever the lines become empty, by whatever path, the header starts the next sale (SaleHeader::nextSale).
class CartProvider : public QObject {
    Q_OBJECT
    // First of all members: the public references to its fields below are bound to it.
    SaleHeader header_;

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
    // Empties the lines; the header starts the next sale (customer and payment type stay).
    void clearCart();
    // Sign-out: the lines and the whole header go, customer and payment type too.
    void clearForSignOut();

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
    // base with saved lines put back on top, in the given order, each as it was saved (price, quantity, tier price
    // and options untouched). A saved line joins a line by the rule of addToCart (same p_code, the same options for
    // each piece, the option quantities grow with it) and only when its unit price is that line's too, of the same
    // kind (ProductModel::priceChanged): a price of its own (a PIN-approved change) stays with its own pieces. A joined
    // line's tier follows its new quantity, which re-reads its tiers (and may throw). The cart itself is not changed.
    Lines withSavedLines(const QList<SavedLine>& saved) const { return withSavedLines(currentLines(), saved); }
    Lines withSavedLines(Lines base, const QList<SavedLine>& saved) const;
    Lines currentLines() const { return {orderLines_, catalogueDiscount_}; }
    // Makes lines the cart's lines and notifies (an empty list starts the next sale, as clearCart).
    void setLines(Lines lines);

    // ---- pricing
    // The sale's money: every line, option, total and the service charge in cents.
    PricedSale pricedSale() const { return priceSale(orderLines_, header_.serviceCharge); }
    // The amount due in whole cents: the priced sale's grand total.
    qint64 cartTotalCents() const;
    // The same as an amount (cents / 100); what every screen, document and row uses.
    double cartTotalAmount() const;
    TierPrice checkDiscountMatrix(const ProductModel& line) const;
    // Sorts tiers by quantityBreak, highest first (stable), and returns the rate of the first one the quantity
    // reaches; 0 when none does.
    static double getApplicableDiscount(QList<DiscountMatrixModel>& tiers, double quantity);

    static QString formatDateTime(const QDateTime& t) { return referenceStamp(t); }

    // ---- header values (one SaleHeader)
    const SaleHeader& header() const { return header_; }
    // Fields of the header under the names the screens use. The customer is read here and set only through
    // setSelectedCustomer, which notifies; the tendered amounts are written by the checkout dialogs as they are typed
    // (and notify nobody).
    const std::optional<CustomerModel>& selectedCustomer = header_.customer;
    double& cashTendered = header_.cashTendered;
    double& cardTendered = header_.cardTendered;
    void setSelectedCustomer(std::optional<CustomerModel> customer);

    const QString& selectedPaymentType() const { return header_.paymentType; }
    const QString& selectedRefundReason() const { return selectedRefundReason_; }
    const QString& cardNumber() const { return header_.cardNumber; }
    const QString& orderNotes() const { return header_.notes; }
    double serviceCharge() const { return header_.serviceCharge; }
    double tipAmount() const { return header_.tip; }

    void SetselectedPaymentType(const QString& type);
    void SetselectedRefundReason(const QString& reason);
    void setCardBumber(const QString& number);
    void setOrderNotes(const QString& notes);
    void setServiceCharge(double percent);
    // The tip typed in a checkout dialog; kept with the header, carried by no document, row or receipt.
    void setTipAmount(double amount);

    // Service charge, tip, notes, card number and tendered amounts belong to one sale: the header starts the next
    // sale (customer, payment type and refund reason stay). Notifies. Emptying the lines does this too.
    void startNextSale();

    // The change handed back for the last cash sale, in cents; shown on the sales screen until the next item
    // is added. nullopt when there is none to show.
    std::optional<qint64> lastChangeCents() const { return lastChangeCents_; }
    void setLastChange(std::optional<qint64> cents);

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
    // A refund's row has been committed (emitted by storeRefund before the lines are emptied).
    void refundStored(const InvoiceModel& invoice);

private:
    void applyTierPrice(ProductModel& line, double catalogueDiscount) const;
    void putBack(QList<ProductModel>::iterator existing, const ProductModel& product);
    void linesChanged();

    QList<ProductModel> orderLines_;
    QHash<QString, double> quantityByCode_;
    // The catalogue's p_Discount of each line, restored when a line falls below every tier.
    QHash<QString, double> catalogueDiscount_;
    QString selectedRefundReason_ = QStringLiteral("Select Reason");
    bool paymentInProgress_ = false;
    std::optional<qint64> lastChangeCents_;

    Preferences& prefs_;
    AppDatabase& db_;
    Clock clock_;
};
