/*
 * Turns stored sales into printed receipts and order tickets. Each public call picks a Kind and
 * goes through prepare, which loads the printer and paper width from the preferences and starts a
 * detached job. start counts the job and guarded awaits it; guarded reports any exception in the
 * log and the message bar, then lowers the count and emits jobFinished. Each job builds its
 * ESC/POS bytes from a snapshot of the sale and preferences, sends them through the transport and
 * shows the transport's failure reason, if any.
 */
#include "printing/PaymentPrinting.h"

#include "common/Log.h"
#include "printing/PrinterSettings.h"
#include "printing/PrinterTransport.h"
#include "printing/ReceiptBuilder.h"
#include "store/PreferenceSettings.h"

#include <QDateTime>

namespace {

// Recovers a stored exception's message by rethrowing it; anything not derived from std::exception
// gets a fixed text.
QString errorText(const std::exception_ptr& failure) {
    try {
        std::rethrow_exception(failure);
    } catch (const std::exception& e) {
        return QString::fromUtf8(e.what());
    } catch (...) {
        return QStringLiteral("unknown error");
    }
}

// The uncaught-error entry of the diagnostic log, for print jobs nobody waits for.
void logJobError(const QString& message) {
    // Stamped with the local time, to the second.
    diagnostic(QStringLiteral("[") + QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")) +
               QStringLiteral("] ERROR: ") + message);
}

ReceiptLine toReceiptLine(const PricedLine& priced) {
    // Each option is itself a priced line and maps the same way, so options of options keep their
    // nesting.
    ReceiptLine line{priced.name, priced.quantity, priced.listAmountCents(), {}};
    for (const PricedLine& option : priced.options)
        line.options.push_back(toReceiptLine(option));
    return line;
}

std::vector<ReceiptLine> receiptLines(const PricedSale& priced) {
    std::vector<ReceiptLine> lines;
    for (const PricedLine& line : priced.lines)
        lines.push_back(toReceiptLine(line));
    return lines;
}

} // namespace

// Without a messenger the text is dropped.
void showCustomSnackBar1(const Messenger& messenger, const QString& text) {
    if (messenger)
        messenger(text, 3000);
}

ReceiptData makeReceiptData(const escpos::PaperProfile& paper, const StoredSale& sale, const Preferences& prefs) {
    ReceiptData data;
    data.paper = paper;
    data.lines = receiptLines(sale.priced);
    // Totals come from the stored priced sale, in cents, and are not recomputed.
    data.totals = {sale.priced.subtotalCents, sale.priced.savedCents, sale.priced.taxCents,
                   sale.priced.serviceChargeCents, sale.priced.grandTotalCents};
    const InvoiceModel& invoice = sale.invoice;
    data.transactionNumber = invoice.transactionNumber;
    data.transactionDateTime = invoice.transactionDateTime;
    data.type = invoice.type;
    data.cashTendered = invoice.cashTendered;
    data.cardTendered = invoice.cardTendered;
    data.invoiceAmount = invoice.invoiceAmount;
    // No customer gives an empty name.
    data.customerName = sale.customer ? sale.customer->Cust_name : QString();
    data.company = receiptCompany(prefs);
    // The receipt options are read again at every build, so a changed preference shows on the next
    // receipt.
    data.options.printLocation = PrintPrefs::location.read(prefs);
    data.options.printTaxPaidLine = PrintPrefs::printTaxPaidLine.read(prefs);
    data.options.printCompanyName = PrintPrefs::printCompanyName.read(prefs);
    data.options.printTaxNumber = PrintPrefs::printTaxNumber.read(prefs);
    data.options.printSocialSitesLinks = PrintPrefs::printSocialSitesLinks.read(prefs);
    data.logo = receiptLogo(prefs);
    return data;
}

OrderTicketData makeOrderTicketData(const escpos::PaperProfile& paper, const StoredSale& sale) {
    OrderTicketData data;
    data.paper = paper;
    data.lines = receiptLines(sale.priced);
    data.transactionNumber = sale.invoice.transactionNumber;
    data.transactionDateTime = sale.invoice.transactionDateTime;
    data.customerName = sale.customer ? sale.customer->Cust_name : QString();
    data.notes = sale.notes;
    return data;
}

PaymentPrinting::PaymentPrinting(Preferences& prefs, AppDatabase& db, PrinterTransport& transport, Messenger messenger,
                                 QObject* parent)
    : QObject(parent), prefs_(prefs), db_(db), transport_(transport), messenger_(std::move(messenger)) {}

// This and generateReceiptAndPrint both lead to the same prepare call, and both wait only until
// the job is started.
QCoro::Task<> PaymentPrinting::printReceipt(StoredSale sale) {
    co_await generateReceiptAndPrint(std::move(sale));
}

QCoro::Task<> PaymentPrinting::printRefundReceipt(StoredSale sale) {
    co_await generateRefundReceiptAndPrint(std::move(sale));
}

QCoro::Task<> PaymentPrinting::generateReceiptAndPrint(StoredSale sale) {
    co_await prepare(Kind::Sale, std::move(sale));
}

QCoro::Task<> PaymentPrinting::generateRefundReceiptAndPrint(StoredSale sale) {
    co_await prepare(Kind::Refund, std::move(sale));
}

QCoro::Task<> PaymentPrinting::printOrder(StoredSale sale) {
    co_await prepare(Kind::Order, std::move(sale));
}

QCoro::Task<> PaymentPrinting::printSavedOrder(QList<ProductModel> lines, QString reference, QString dateTime,
                                               std::optional<CustomerModel> customer, QString notes) {
    StoredSale ticket;
    ticket.invoice.transactionNumber = reference;
    ticket.invoice.transactionDateTime = dateTime;
    // Priced before lines is moved into the ticket: the other order would price the moved-from
    // list.
    ticket.priced = priceSale(lines, 0);
    ticket.lines = std::move(lines);
    ticket.customer = std::move(customer);
    ticket.notes = std::move(notes);
    // Only the reference and time are set on the invoice, and the order ticket reads no other
    // invoice field.
    co_await prepare(Kind::SavedOrder, std::move(ticket));
}

QCoro::Task<> PaymentPrinting::prepare(Kind kind, StoredSale sale) {
    // Order and SavedOrder use the order printer's keys and width; Sale and Refund use the receipt
    // printer's.
    const bool order = kind == Kind::Order || kind == Kind::SavedOrder;
    const PrinterKeys keys = order ? PrinterKeys::order() : PrinterKeys::receipt();
    const PrinterConfig printer = loadPrinterConfig(prefs_, keys);
    // The order printer prints nothing until its width was saved.
    const QString width =
        order ? PrintPrefs::orderWidth.stored(prefs_).value_or(QString()) : PrintPrefs::receiptWidth.read(prefs_);
    if (!order)
        diagnostic(QStringLiteral("Befofre _printReceipt selectedWidth : ") + width);
    try {
        // A width with no paper profile starts no job and shows nothing.
        if (const auto paper = escpos::PaperProfile::fromWidthSetting(width)) {
            switch (kind) {
            case Kind::Sale: {
                // Seeded at every start; an absent value (after a sign-out) is reported like a printer fault.
                const auto enabled = PrintPrefs::printReceipt.stored(prefs_);
                if (!enabled)
                    throw std::runtime_error(tr("the preference \"Print Receipt\" is not set").toStdString());
                // A stored false leaves the sale unprinted, with no message.
                if (*enabled)
                    start(printReceipt(*paper, printer, sale));
                break;
            }
            case Kind::Refund:
                start(printRefundReceipt(*paper, printer, sale));
                break;
            case Kind::Order:
                start(printOrder(*paper, printer, sale));
                break;
            case Kind::SavedOrder:
                start(printOrder(*paper, printer, sale, true));
                break;
            }
        }
        diagnostic(QStringLiteral("afterr _printReceipt "));
    } catch (const std::exception& e) {
        const QString why = QString::fromUtf8(e.what());
        diagnostic(QStringLiteral("exception generateReceiptAndPrint : ") + why + QStringLiteral(" "));
        showCustomSnackBar1(messenger_, tr("Failed to connect to printer: ") + why);
    }
    co_return;
}

// Called with the reason trySend returns, so only a non-empty reason reaches the cashier.
void PaymentPrinting::reportFailure(const QString& what, const QString& reason) {
    // The sale is stored whatever happens here; the cashier must still know that no paper came out.
    if (!reason.isEmpty())
        showCustomSnackBar1(messenger_, what + reason);
}

void PaymentPrinting::start(QCoro::Task<> job) {
    // Incremented before guarded runs, because a job that completes without suspending lowers the
    // count inside that call.
    ++jobsInFlight_;
    // Nobody awaits the guard: dropping its task lets it run to the end on its own.
    guarded(std::move(job));
}

QCoro::Task<> PaymentPrinting::guarded(QCoro::Task<> job) {
    std::exception_ptr failure;
    try {
        co_await std::move(job);
    } catch (...) {
        failure = std::current_exception();
    }
    // The exception is both logged with a timestamp and shown for 3 seconds.
    if (failure) {
        logJobError(errorText(failure));
        showCustomSnackBar1(messenger_, tr("Receipt not printed: ") + errorText(failure));
    }
    // Runs after success and after a caught failure alike, so each start is matched by exactly one
    // decrement and one jobFinished.
    --jobsInFlight_;
    emit jobFinished();
}

QCoro::Task<> PaymentPrinting::printReceipt(escpos::PaperProfile paper, PrinterConfig printer, StoredSale sale) {
    const QByteArray bytes = ReceiptBuilder::buildReceipt(makeReceiptData(paper, sale, prefs_));
    debugPrintEscPos(bytes);
    reportFailure(tr("Receipt not printed: "), co_await transport_.trySend(printer, bytes));
}

QCoro::Task<> PaymentPrinting::printRefundReceipt(escpos::PaperProfile paper, PrinterConfig printer, StoredSale sale) {
    const QByteArray bytes = ReceiptBuilder::buildRefundReceipt(makeReceiptData(paper, sale, prefs_));
    reportFailure(tr("Refund receipt not printed: "), co_await transport_.trySend(printer, bytes, true));
    // Logged after a send attempt that returns, whether or not anything printed.
    cl(QStringLiteral("Printable text: ") + decodePrintableText(bytes));
}

QCoro::Task<> PaymentPrinting::printOrder(escpos::PaperProfile paper, PrinterConfig printer, StoredSale sale,
                                          bool saved) {
    OrderTicketData data = makeOrderTicketData(paper, sale);
    // The heading is set only for saved orders; other tickets keep OrderTicketData's own heading.
    if (saved)
        data.heading = QStringLiteral("========= SAVED ORDER =========");
    const QByteArray bytes = ReceiptBuilder::buildOrderTicket(data);
    reportFailure(tr("Order ticket not printed: "), co_await transport_.trySend(printer, bytes));
}
