#pragma once

#include "printing/PrinterConfig.h"
#include "printing/ReceiptData.h"
#include "selling/ReceiptPrinter.h"

#include <QObject>
#include <functional>
#include <qcoro/qcorotask.h>

class AppDatabase;
class Preferences;
class PrinterTransport;

// The screen's message bar: text and how long it stays (milliseconds).
using Messenger = std::function<void(const QString& text, int durationMs)>;

// Shows text in the messenger's bar for 3 seconds.
void showCustomSnackBar1(const Messenger& messenger, const QString& text);

// Builds the snapshot a receipt prints from the stored sale, its lines and customer, and the preferences
// (company details, receipt options, logo). Each line's tiers are fetched with getDiscountMatrixByPcode, which
// may throw; the snapshot then is not built.
ReceiptData makeReceiptData(AppDatabase& db, const escpos::PaperProfile& paper, const QList<ProductModel>& lines,
                            const InvoiceModel& invoice, const std::optional<CustomerModel>& customer,
                            const Preferences& prefs);
OrderTicketData makeOrderTicketData(AppDatabase& db, const escpos::PaperProfile& paper,
                                    const QList<ProductModel>& lines, const InvoiceModel& invoice,
                                    const std::optional<CustomerModel>& customer);

// The printing half of payment processing: the sale receipt, the refund receipt and the order ticket, each
// rebuilt from the preferences at every print and sent by the printer's transport. Receipts are started and
// not waited for, so the checkout does not wait on a slow printer; a job that prints nothing (printer
// unreachable, no such printer) says "Receipt not printed: " and why in the message bar (the sale stays stored),
// printer preparation failures say "Failed to connect to printer: ". The cart is not touched: payment processing has
// already emptied it.
class PaymentPrinting : public QObject, public ReceiptPrinter {
    Q_OBJECT
public:
    PaymentPrinting(Preferences& prefs, AppDatabase& db, PrinterTransport& transport, Messenger messenger = {},
                    QObject* parent = nullptr);

    void setMessenger(Messenger messenger) { messenger_ = std::move(messenger); }

    // ReceiptPrinter
    QCoro::Task<> printReceipt(QList<ProductModel> lines, InvoiceModel invoice, std::optional<CustomerModel> customer,
                               CartProvider& cart) override;
    QCoro::Task<> printOrder(QList<ProductModel> lines, InvoiceModel invoice,
                             std::optional<CustomerModel> customer) override;
    QCoro::Task<> printRefundReceipt(QList<ProductModel> lines, InvoiceModel invoice,
                                     std::optional<CustomerModel> customer, CartProvider& cart) override;
    QCoro::Task<> printSavedOrder(QList<ProductModel> lines, QString reference, QString dateTime,
                                  std::optional<CustomerModel> customer, QString notes) override;

    QCoro::Task<> generateReceiptAndPrint(QList<ProductModel> lines, InvoiceModel invoice,
                                          std::optional<CustomerModel> customer);
    QCoro::Task<> generateRefundReceiptAndPrint(QList<ProductModel> lines, InvoiceModel invoice,
                                                std::optional<CustomerModel> customer);

    // Print jobs started and not yet finished (sent, or failed).
    int jobsInFlight() const { return jobsInFlight_; }

signals:
    void jobFinished();

private:
    enum class Kind { Sale, Refund, Order, SavedOrder };
    QCoro::Task<> prepare(Kind kind, QList<ProductModel> lines, InvoiceModel invoice,
                          std::optional<CustomerModel> customer);
    // The started jobs: build the bytes and send them.
    QCoro::Task<> printReceipt(escpos::PaperProfile paper, PrinterConfig printer, QList<ProductModel> lines,
                               InvoiceModel invoice, std::optional<CustomerModel> customer);
    QCoro::Task<> printRefundReceipt(escpos::PaperProfile paper, PrinterConfig printer, QList<ProductModel> lines,
                                     InvoiceModel invoice, std::optional<CustomerModel> customer);
    QCoro::Task<> printOrder(escpos::PaperProfile paper, PrinterConfig printer, QList<ProductModel> lines,
                             InvoiceModel invoice, std::optional<CustomerModel> customer, bool saved = false);
    void start(QCoro::Task<> job);
    // A job that printed nothing says so in the message bar: what (e.g. "Receipt not printed: ") and the reason.
    void reportFailure(const QString& what, const QString& reason);
    QCoro::Task<> guarded(QCoro::Task<> job);

    Preferences& prefs_;
    AppDatabase& db_;
    PrinterTransport& transport_;
    Messenger messenger_;
    int jobsInFlight_ = 0;
};
