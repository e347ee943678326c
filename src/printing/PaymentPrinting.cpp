#include "printing/PaymentPrinting.h"

#include "common/Log.h"
#include "printing/PrinterTransport.h"
#include "printing/ReceiptBuilder.h"
#include "store/DiscountMatrixRepository.h"
#include "store/Preferences.h"

#include <QDateTime>
#include <QFileInfo>
#include <QImageReader>
#include <nlohmann/json.hpp>

namespace {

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
    diagnostic(QStringLiteral("[") + QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")) +
               QStringLiteral("] ERROR: ") + message);
}

ReceiptLine toReceiptLine(AppDatabase* tiersFrom, const ProductModel& product) {
    ReceiptLine line;
    line.name = product.p_name;
    line.quantity = product.p_Quantity;
    line.price = product.p_price;
    line.taxPercent = product.p_Taxamount;
    if (tiersFrom) {
        for (const auto& tier : DiscountMatrixRepository(*tiersFrom).getDiscountMatrixByPcode(product.p_code))
            line.tiers.push_back({tier.quantityBreak, tier.discountRate});
    }
    if (product.additionalItems) {
        for (const auto& option : *product.additionalItems)
            line.options.push_back(toReceiptLine(nullptr, option));
    }
    return line;
}

QString text(const Preferences& prefs, const char* key) {
    return prefs.getString(QString::fromLatin1(key)).value_or(QString());
}

QImage loadLogo(const Preferences& prefs) {
    const QString path = text(prefs, PrefKeys::printerLogoPath);
    if (path.isEmpty() || !QFileInfo::exists(path))
        return {};
    QImageReader reader(path);
    reader.setDecideFormatFromContent(true);
    return reader.read(); // null when undecodable: no logo
}

// The notes of the stored document: "notes" of the first "param" entry.
std::optional<QString> orderNotes(const InvoiceModel& invoice) {
    try {
        const auto doc = nlohmann::ordered_json::parse(invoice.invoiceData.toStdString());
        const auto& param = doc.at("param");
        const auto& first = param.is_array() ? param.at(0) : param;
        const auto& notes = first.at("notes");
        return notes.is_null() ? QString() : QString::fromStdString(notes.get<std::string>());
    } catch (const std::exception& e) {
        diagnostic(QStringLiteral(" ERROr ORDER print: ") + QString::fromUtf8(e.what()));
        return std::nullopt;
    }
}

} // namespace

void showCustomSnackBar1(const Messenger& messenger, const QString& text) {
    if (messenger)
        messenger(text, 3000);
}

ReceiptData makeReceiptData(AppDatabase& db, const escpos::PaperProfile& paper, const QList<ProductModel>& lines,
                            const InvoiceModel& invoice, const std::optional<CustomerModel>& customer,
                            const Preferences& prefs) {
    ReceiptData data;
    data.paper = paper;
    for (const auto& product : lines)
        data.lines.push_back(toReceiptLine(&db, product));
    data.transactionNumber = invoice.transactionNumber;
    data.transactionDateTime = invoice.transactionDateTime;
    data.type = invoice.type;
    data.cashTendered = invoice.cashTendered;
    data.cardTendered = invoice.cardTendered;
    data.invoiceAmount = invoice.invoiceAmount;
    data.customerName = customer ? customer->Cust_name : QString();
    data.company = {text(prefs, PrefKeys::Company_name), text(prefs, PrefKeys::phone), text(prefs, PrefKeys::Taxno),
                    text(prefs, PrefKeys::Companyno)};
    data.options.printLocation = text(prefs, PrefKeys::PrintLocation);
    data.options.printTaxPaidLine = prefs.getBool(PrefKeys::PrintTaxPaidLine).value_or(true);
    data.options.printCompanyName = prefs.getBool(PrefKeys::PrintCompanyName).value_or(true);
    data.options.printTaxNumber = prefs.getBool(PrefKeys::PrintTaxNumber).value_or(true);
    data.options.printSocialSitesLinks = prefs.getBool(PrefKeys::PrintSocialSitesLinks).value_or(true);
    data.logo = loadLogo(prefs);
    return data;
}

OrderTicketData makeOrderTicketData(AppDatabase& db, const escpos::PaperProfile& paper,
                                    const QList<ProductModel>& lines, const InvoiceModel& invoice,
                                    const std::optional<CustomerModel>& customer) {
    OrderTicketData data;
    data.paper = paper;
    for (const auto& product : lines)
        data.lines.push_back(toReceiptLine(&db, product)); // fetched as on the receipt; the ticket ignores them
    data.transactionNumber = invoice.transactionNumber;
    data.transactionDateTime = invoice.transactionDateTime;
    data.customerName = customer ? customer->Cust_name : QString();
    data.notes = orderNotes(invoice);
    return data;
}

PaymentPrinting::PaymentPrinting(Preferences& prefs, AppDatabase& db, PrinterTransport& transport, Messenger messenger,
                                 QObject* parent)
    : QObject(parent), prefs_(prefs), db_(db), transport_(transport), messenger_(std::move(messenger)) {}

QCoro::Task<> PaymentPrinting::printReceipt(QList<ProductModel> lines, InvoiceModel invoice,
                                            std::optional<CustomerModel> customer, CartProvider&) {
    co_await generateReceiptAndPrint(std::move(lines), std::move(invoice), std::move(customer));
}

QCoro::Task<> PaymentPrinting::printRefundReceipt(QList<ProductModel> lines, InvoiceModel invoice,
                                                  std::optional<CustomerModel> customer, CartProvider&) {
    co_await generateRefundReceiptAndPrint(std::move(lines), std::move(invoice), std::move(customer));
}

QCoro::Task<> PaymentPrinting::generateReceiptAndPrint(QList<ProductModel> lines, InvoiceModel invoice,
                                                       std::optional<CustomerModel> customer) {
    co_await prepare(Kind::Sale, std::move(lines), std::move(invoice), std::move(customer));
}

QCoro::Task<> PaymentPrinting::generateRefundReceiptAndPrint(QList<ProductModel> lines, InvoiceModel invoice,
                                                             std::optional<CustomerModel> customer) {
    co_await prepare(Kind::Refund, std::move(lines), std::move(invoice), std::move(customer));
}

QCoro::Task<> PaymentPrinting::printOrder(QList<ProductModel> lines, InvoiceModel invoice,
                                          std::optional<CustomerModel> customer) {
    co_await prepare(Kind::Order, std::move(lines), std::move(invoice), std::move(customer));
}

QCoro::Task<> PaymentPrinting::printSavedOrder(QList<ProductModel> lines, QString reference, QString dateTime,
                                               std::optional<CustomerModel> customer, QString notes) {
    // The ticket reads its notes from a stored document, as for a sale.
    InvoiceModel ticket;
    ticket.transactionNumber = reference;
    ticket.transactionDateTime = dateTime;
    nlohmann::ordered_json entry = nlohmann::ordered_json::object();
    entry["notes"] = notes.toStdString();
    nlohmann::ordered_json doc = nlohmann::ordered_json::object();
    doc["param"] = nlohmann::ordered_json::array();
    doc["param"].push_back(std::move(entry));
    ticket.invoiceData = QString::fromStdString(doc.dump());
    co_await prepare(Kind::SavedOrder, std::move(lines), std::move(ticket), std::move(customer));
}

QCoro::Task<> PaymentPrinting::prepare(Kind kind, QList<ProductModel> lines, InvoiceModel invoice,
                                       std::optional<CustomerModel> customer) {
    const bool order = kind == Kind::Order || kind == Kind::SavedOrder;
    const PrinterKeys keys = order ? PrinterKeys::order() : PrinterKeys::receipt();
    const PrinterConfig printer = loadPrinterConfig(prefs_, keys);
    // The receipt width falls back to "58 mm"; the order printer prints nothing until its width was saved.
    const QString width =
        prefs_.getString(QString::fromLatin1(keys.width)).value_or(order ? QString() : QStringLiteral("58 mm"));
    if (!order)
        diagnostic(QStringLiteral("Befofre _printReceipt selectedWidth : ") + width);
    try {
        if (const auto paper = escpos::PaperProfile::fromWidthSetting(width)) {
            switch (kind) {
            case Kind::Sale: {
                const auto enabled = prefs_.getBool(PrefKeys::PrintReceipt);
                if (!enabled)
                    throw std::runtime_error("the preference \"Print Receipt\" is not set");
                if (*enabled)
                    start(printReceipt(*paper, printer, lines, invoice, customer));
                break;
            }
            case Kind::Refund:
                start(printRefundReceipt(*paper, printer, lines, invoice, customer));
                break;
            case Kind::Order:
                start(printOrder(*paper, printer, lines, invoice, customer));
                break;
            case Kind::SavedOrder:
                start(printOrder(*paper, printer, lines, invoice, customer, true));
                break;
            }
        }
        diagnostic(QStringLiteral("afterr _printReceipt "));
    } catch (const std::exception& e) {
        const QString why = QString::fromUtf8(e.what());
        diagnostic(QStringLiteral("exception generateReceiptAndPrint : ") + why + QStringLiteral(" "));
        showCustomSnackBar1(messenger_, QStringLiteral("Failed to connect to printer: ") + why);
    }
    co_return;
}

void PaymentPrinting::reportFailure(const QString& what, const QString& reason) {
    // The sale is stored whatever happens here; the cashier must still know that no paper came out.
    if (!reason.isEmpty())
        showCustomSnackBar1(messenger_, what + reason);
}

void PaymentPrinting::start(QCoro::Task<> job) {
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
    if (failure) {
        logJobError(errorText(failure));
        showCustomSnackBar1(messenger_, QStringLiteral("Receipt not printed: ") + errorText(failure));
    }
    --jobsInFlight_;
    emit jobFinished();
}

QCoro::Task<> PaymentPrinting::printReceipt(escpos::PaperProfile paper, PrinterConfig printer,
                                            QList<ProductModel> lines, InvoiceModel invoice,
                                            std::optional<CustomerModel> customer) {
    const QByteArray bytes =
        ReceiptBuilder::buildReceipt(makeReceiptData(db_, paper, lines, invoice, customer, prefs_));
    debugPrintEscPos(bytes);
    reportFailure(QStringLiteral("Receipt not printed: "), co_await transport_.trySend(printer, bytes));
}

QCoro::Task<> PaymentPrinting::printRefundReceipt(escpos::PaperProfile paper, PrinterConfig printer,
                                                  QList<ProductModel> lines, InvoiceModel invoice,
                                                  std::optional<CustomerModel> customer) {
    const QByteArray bytes =
        ReceiptBuilder::buildRefundReceipt(makeReceiptData(db_, paper, lines, invoice, customer, prefs_));
    reportFailure(QStringLiteral("Refund receipt not printed: "), co_await transport_.trySend(printer, bytes, true));
    cl(QStringLiteral("Printable text: ") + decodePrintableText(bytes));
}

QCoro::Task<> PaymentPrinting::printOrder(escpos::PaperProfile paper, PrinterConfig printer, QList<ProductModel> lines,
                                          InvoiceModel invoice, std::optional<CustomerModel> customer, bool saved) {
    OrderTicketData data = makeOrderTicketData(db_, paper, lines, invoice, customer);
    if (saved)
        data.heading = QStringLiteral("========= SAVED ORDER =========");
    const QByteArray bytes = ReceiptBuilder::buildOrderTicket(data);
    reportFailure(QStringLiteral("Order ticket not printed: "), co_await transport_.trySend(printer, bytes));
}
