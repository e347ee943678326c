/*
 * Turns the cart into a stored sale or refund and then prints it. storeSale and storeRefund build
 * the document from the cart's priced sale and give it a free reference. They write the invoice
 * row with its priced sale (and, for sales, the product tally) in one transaction, mapping
 * database failures to NotStoredError with advice, and only then signal and clear the cart.
 * ProcessPayment and ProcessRefund hold a PaymentGuard for their whole run, store first and print
 * afterwards, logging print failures without undoing the store.
 */
#include "selling/PaymentProcess.h"

#include "common/Log.h"
#include "common/Money.h"
#include "models/DeliveryModel.h"
#include "models/ProductSalesModel.h"
#include "selling/CartProvider.h"
#include "selling/ReceiptPrinter.h"
#include "selling/SaleDocuments.h"
#include "store/BaseRepository.h"
#include "store/InvoiceRepository.h"
#include "store/PreferenceSettings.h"
#include "store/ProductSalesRepository.h"
#include "store/SaleReceiptRepository.h"

#include <QCoreApplication>
#include <exception>
#include <stdexcept>

using Json = nlohmann::ordered_json;

namespace {

// Gives the free functions here tr() under the PaymentProcess translation context.
struct Texts {
    Q_DECLARE_TR_FUNCTIONS(PaymentProcess)
};

// Empty when the key is missing or holds no string.
QString textAt(const Json& doc, const char* key) {
    const auto it = doc.find(key);
    return it != doc.end() && it->is_string() ? QString::fromStdString(it->get<std::string>()) : QString();
}

// The type and amount of the document's payment list; the last usable entry wins.
void readPayment(const Json& doc, QString& type, double& amount) {
    // Reset first, so a document without a payment list yields "" and 0.
    type.clear();
    amount = 0;
    const auto payments = doc.find("payment");
    if (payments == doc.end() || !payments->is_array())
        return;
    for (const Json& entry : *payments) {
        if (!entry.is_object()) {
            diagnostic(QStringLiteral("Payment is not a Map"));
            continue;
        }
        // Type and amount are taken separately: an entry lacking one keeps the value an earlier
        // entry gave for it.
        if (const auto t = entry.find("type"); t != entry.end() && t->is_string())
            type = QString::fromStdString(t->get<std::string>());
        else
            diagnostic(QStringLiteral("Payment does not contain 'type' key"));
        if (const auto a = entry.find("amount"); a != entry.end() && a->is_number())
            amount = a->get<double>();
        else
            diagnostic(QStringLiteral("Payment does not contain 'amount' key"));
    }
}

QList<ProductSalesModel> tallyOf(const Json& doc) {
    QList<ProductSalesModel> tally;
    const auto param = doc.find("param");
    // Only the first element of "param" is read; a missing, empty or non-array "param" gives no
    // tally.
    if (param == doc.end() || !param->is_array() || param->empty())
        return tally;
    const auto lines = param->front().find("orderlines");
    if (lines == param->front().end() || !lines->is_array())
        return tally;
    for (const Json& line : *lines)
        tally.append(ProductSalesModel::fromJson(line));
    return tally;
}

// Marks the cart as paying for its lifetime. The check comes before the flag is set, so a refused
// second call throws without running a destructor and leaves the running call's flag in place.
class PaymentGuard {
public:
    explicit PaymentGuard(CartProvider& cart) : cart_(cart) {
        if (cart.isPaymentInProgress())
            throw std::logic_error(Texts::tr("A payment is already being processed").toStdString());
        cart.setPaymentInProgress(true);
    }
    // Runs on every exit, including a thrown store, so a failed attempt does not block the next
    // one.
    ~PaymentGuard() { cart_.setPaymentInProgress(false); }
    PaymentGuard(const PaymentGuard&) = delete;
    PaymentGuard& operator=(const PaymentGuard&) = delete;

private:
    CartProvider& cart_;
};

// The reference (the document's file name) of a new sale or refund at t: its second, unless a stored one of the
// same kind already has it, then the first free second after it. The back office keeps one document per file name,
// so two sales in one second, a clock set back or the hour repeated when summer time ends would otherwise make it
// drop a sale as already received.
QString freeReference(InvoiceRepository& invoices, const QDateTime& t, int isRefund) {
    // If the stamps for t and for t plus one second are both stored for this kind, the loop
    // returns the stamp for t plus two seconds. A sale and a refund may share a stamp because
    // isRefund is part of the lookup.
    QDateTime at = t;
    QString stamp = CartProvider::formatDateTime(at);
    while (invoices.hasReference(stamp, isRefund)) {
        at = at.addSecs(1);
        stamp = CartProvider::formatDateTime(at);
    }
    return stamp;
}

QString pricedText(const PricedSale& priced) {
    return QString::fromStdString(priced.toJson().dump());
}

QString errorText(std::exception_ptr error) {
    try {
        // Rethrows so that the message of whatever the print call threw can be read.
        std::rethrow_exception(error);
    } catch (const std::exception& e) {
        return QString::fromUtf8(e.what());
    } catch (...) {
        return QStringLiteral("unknown error");
    }
}

} // namespace

QString notStoredMessage(const QString& what, const QString& databaseError) {
    QString advice;
    // For a full disk the message reads "The sale was not stored: <plain reason>. Nothing was
    // saved and the cart is kept; free some disk space, then try again."
    switch (writeFailureOf(databaseError)) {
    case WriteFailure::DiskFull:
        advice = Texts::tr("free some disk space, then try again.");
        break;
    case WriteFailure::ReadOnly:
        advice = Texts::tr("make its folder writable again, then try again.");
        break;
    case WriteFailure::DiskError:
        advice = Texts::tr("check that the disk has space and works, then try again.");
        break;
    case WriteFailure::Other:
        advice = Texts::tr("try again.");
        break;
    }
    return Texts::tr("The %1 was not stored: %2. Nothing was saved and the cart is kept; ")
               .arg(what, plainWriteFailure(databaseError)) +
           advice;
}

StoredSale storeSale(CartProvider& cart) {
    if (cart.orderLines().isEmpty())
        throw std::logic_error(Texts::tr("The cart is empty").toStdString());
    // Filled before the cart is cleared below; printing works from this returned sale.
    StoredSale sale{{}, cart.orderLines(), cart.selectedCustomer, cart.pricedSale(), cart.orderNotes()};

    const bool payLater = cart.selectedPaymentType() == QLatin1String("PayLater");
    if (payLater) {
        // Nothing is handed over for a sale on account; amounts left by the previous checkout must not be
        // booked against it.
        cart.cashTendered = 0;
        cart.cardTendered = 0;
    }

    InvoiceRepository invoices(cart.database());
    const QDateTime t = cart.now();
    // The reference is chosen before the document is built because the document carries it as
    // "filename", which is read back into transactionNumber below.
    Json doc = SaleDocuments(sale.priced, cart.header(), cart.username(), t).invoice(freeReference(invoices, t, 0));
    QString paymentType;
    double amount = 0;
    // The invoice amount and the payment type come from the built document, not from the cart.
    readPayment(doc, paymentType, amount);

    InvoiceModel& invoice = sale.invoice;
    invoice.transactionNumber = textAt(doc, "filename");
    invoice.transactionDateTime = textAt(doc, "tranDateTime");
    invoice.invoiceData = QString::fromStdString(doc.dump());
    // A pay-later sale keeps its own type, whatever the document's payment list says.
    invoice.type = payLater ? QStringLiteral("PayLater") : paymentType;
    invoice.cashTendered = money::round(cart.cashTendered);
    invoice.invoiceAmount = money::round(amount); // the priced sale's grand total, as the document says
    invoice.cardTendered = money::round(cart.cardTendered);
    invoice.isSent = 0;
    invoice.username = textAt(doc, "username");
    invoice.isRefund = 0;

    // Built outside the transaction; only the writes happen inside it.
    const QList<ProductSalesModel> tally = tallyOf(doc);
    // The row goes in first: the sale is what must never be lost; the tally only counts it.
    try {
        // If any of the three writes throws DatabaseError, none is kept and the cart is untouched;
        // other exceptions pass through unchanged.
        invoice.id = invoices.transaction([&] {
            const qint64 id = invoices.addInvoice(invoice);
            SaleReceiptRepository(cart.database()).addSaleReceipt(id, pricedText(sale.priced));
            ProductSalesRepository(cart.database()).addOrUpdateProductSalesList(tally);
            return id;
        });
    } catch (const DatabaseError& e) {
        diagnostic(QStringLiteral("Sale not stored: ") + e.text());
        throw NotStoredError(notStoredMessage(Texts::tr("sale"), e.text()).toStdString());
    }

    // Signalled before the cart is cleared, with the invoice now carrying its new id.
    emit cart.saleStored(sale.invoice, sale.lines);
    cart.clearCart(); // and the header starts the next sale
    // The change to hand back stays on the screen until the next item is added.
    if (invoice.type == QLatin1String("CASH"))
        cart.setLastChange(money::toCents(invoice.cashTendered) - money::toCents(invoice.invoiceAmount));
    else
        cart.setLastChange(std::nullopt);
    return sale;
}

QCoro::Task<InvoiceModel> ProcessPayment(CartProvider& cart, ReceiptPrinter* printer) {
    // Declared first, so the flag stays set across both prints and is cleared when the coroutine
    // ends or when storeSale throws.
    PaymentGuard guard(cart);
    const StoredSale sale = storeSale(cart);

    diagnostic(QStringLiteral("before generateReceiptAndPrint"));
    Preferences& prefs = cart.preferences();
    // An empty or absent address turns that print off.
    const QString receiptAddress = prefs.getString(PrefKeys::printerAddress).value_or(QString());
    const QString orderAddress = prefs.getString(PrefKeys::OrderprinterAddress).value_or(QString());
    // Unlike the settings screen, payment counts an absent "Print Order on Checkout" as off.
    const bool printOrder = PrintPrefs::printOrderOnCheckout.stored(prefs).value_or(false);

    if (printer && !receiptAddress.isEmpty()) {
        // A print failure is only logged; the stored invoice is still returned.
        std::exception_ptr failure;
        try {
            co_await printer->printReceipt(sale);
        } catch (...) {
            failure = std::current_exception();
        }
        if (failure)
            diagnostic(QStringLiteral("exception generateReceiptAndPrint : ") + errorText(failure));
    }
    // Tried even when the receipt print failed.
    if (printer && !orderAddress.isEmpty() && printOrder) {
        std::exception_ptr failure;
        try {
            co_await printer->printOrder(sale);
        } catch (...) {
            failure = std::current_exception();
        }
        if (failure)
            diagnostic(QStringLiteral("exception printOrder : ") + errorText(failure));
    }
    diagnostic(QStringLiteral("after generateReceiptAndPrint"));
    co_return sale.invoice;
}

std::optional<QString> refundProblem(const CartProvider& cart) {
    // The checks run in this order and the first one that fails is returned.
    if (!cart.selectedCustomer)
        return Texts::tr("Please select customer");
    if (cart.selectedRefundReason() == QLatin1String("Select Reason"))
        return Texts::tr("Please select Valid Reason");
    if (cart.orderLines().isEmpty())
        return Texts::tr("The cart is empty");
    return std::nullopt;
}

StoredSale storeRefund(CartProvider& cart) {
    if (const auto problem = refundProblem(cart))
        throw std::logic_error(problem->toStdString());

    StoredSale refund{{}, cart.orderLines(), cart.selectedCustomer, cart.pricedSale(), cart.orderNotes()};
    // Money is paid back now, so a refund is never booked "on account": the sales screen's "PayLater" becomes cash.
    if (cart.selectedPaymentType() == QLatin1String("PayLater"))
        cart.SetselectedPaymentType(QStringLiteral("CASH"));
    const QString type = cart.selectedPaymentType();
    const double amount = cart.cartTotalAmount();
    const QDateTime t = cart.now();
    InvoiceRepository invoices(cart.database());
    const QString stamp = freeReference(invoices, t, 1);

    const bool cash = type == QLatin1String("CASH");
    const bool card = type == QLatin1String("CARD");
    // The cart's tendered amounts are set to the refund total for cash or card; any other type
    // leaves them as they were.
    if (cash) {
        cart.cashTendered = amount;
        cart.cardTendered = 0;
    } else if (card) {
        cart.cardTendered = amount;
        cart.cashTendered = 0;
    }

    const CustomerModel& customer = *cart.selectedCustomer;
    // The refund's stamp fills three of the source's fields; a missing phone or e-mail becomes
    // empty.
    const DeliveryModel source{customer.Cust_code,
                               stamp,
                               customer.Cust_name,
                               stamp,
                               customer.Cust_phone.value_or(QString()),
                               customer.Cust_email.value_or(QString()),
                               stamp};
    const Json doc =
        SaleDocuments(refund.priced, cart.header(), cart.username(), t).refund(source, cart.selectedRefundReason());

    InvoiceModel& invoice = refund.invoice;
    invoice.transactionNumber = stamp;
    // Unlike a sale, the number and time come from the stamp and t rather than from the document.
    invoice.transactionDateTime = isoLocalTime(t);
    invoice.invoiceData = QString::fromStdString(doc.dump());
    invoice.type = type;
    invoice.cashTendered = cash ? amount : 0;
    invoice.cardTendered = card ? amount : 0;
    // The invoice amount is the document's AmountPaid, not the cart total used for the tendered
    // amounts.
    invoice.invoiceAmount = doc["param"]["AmountPaid"].get<double>();
    invoice.isSent = 0;
    invoice.username = cart.username().value_or(QString());
    invoice.isRefund = 1;

    try {
        // The same all-or-nothing write as a sale, without the product tally.
        invoice.id = invoices.transaction([&] {
            const qint64 id = invoices.addInvoice(invoice);
            SaleReceiptRepository(cart.database()).addSaleReceipt(id, pricedText(refund.priced));
            return id;
        });
    } catch (const DatabaseError& e) {
        diagnostic(QStringLiteral("Refund not stored: ") + e.text());
        throw NotStoredError(notStoredMessage(Texts::tr("refund"), e.text()).toStdString());
    }
    emit cart.refundStored(refund.invoice);
    cart.clearCart(); // and the header starts the next sale
    // No change is shown after a refund.
    cart.setLastChange(std::nullopt);
    return refund;
}

QCoro::Task<InvoiceModel> ProcessRefund(CartProvider& cart, ReceiptPrinter* printer) {
    PaymentGuard guard(cart);
    const StoredSale refund = storeRefund(cart);
    // Unlike a payment, the refund receipt is printed whenever a printer is given, with no address
    // check.
    if (printer) {
        std::exception_ptr failure;
        try {
            co_await printer->printRefundReceipt(refund);
        } catch (...) {
            failure = std::current_exception();
        }
        if (failure)
            diagnostic(QStringLiteral("exception generateRefundReceiptAndPrint : ") + errorText(failure));
    }
    co_return refund.invoice;
}
