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

// The snapshot a receipt prints: the stored sale's row, priced sale and customer, and the preferences (company
// details, receipt options, logo). Nothing is computed or looked up again.
ReceiptData makeReceiptData(const escpos::PaperProfile& paper, const StoredSale& sale, const Preferences& prefs);
// The order ticket's snapshot: the sale's lines and options with their quantities, and its notes.
OrderTicketData makeOrderTicketData(const escpos::PaperProfile& paper, const StoredSale& sale);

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
    QCoro::Task<> printReceipt(StoredSale sale) override;
    QCoro::Task<> printOrder(StoredSale sale) override;
    QCoro::Task<> printRefundReceipt(StoredSale sale) override;
    QCoro::Task<> printSavedOrder(QList<ProductModel> lines, QString reference, QString dateTime,
                                  std::optional<CustomerModel> customer, QString notes) override;

    QCoro::Task<> generateReceiptAndPrint(StoredSale sale);
    QCoro::Task<> generateRefundReceiptAndPrint(StoredSale sale);

    // Print jobs started and not yet finished (sent, or failed).
    int jobsInFlight() const { return jobsInFlight_; }

signals:
    void jobFinished();

private:
    enum class Kind { Sale, Refund, Order, SavedOrder };
    QCoro::Task<> prepare(Kind kind, StoredSale sale);
    // The started jobs: build the bytes and send them.
    QCoro::Task<> printReceipt(escpos::PaperProfile paper, PrinterConfig printer, StoredSale sale);
    QCoro::Task<> printRefundReceipt(escpos::PaperProfile paper, PrinterConfig printer, StoredSale sale);
    QCoro::Task<> printOrder(escpos::PaperProfile paper, PrinterConfig printer, StoredSale sale, bool saved = false);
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
