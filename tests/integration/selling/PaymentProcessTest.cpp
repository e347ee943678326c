/*
 * Drives ProcessPayment and ProcessRefund on the fixture's cart, then reads back the Invoices rows
 * and the ProductSales tallies from the test database. FakePrinter stands in for ReceiptPrinter.
 * It records each print request with the sold lines, the invoice and the cart's line count at that
 * moment, and can be made to wait on a timer or to throw. Tests check stored fields, PayLater
 * handling, tally sums, rollback when storage fails, and which printers are used per preference.
 * They also check printer failure, a second payment while the first is printing, one file name per
 * second, refunds, and empty carts.
 */
#include "SellingFixture.h"

#include "selling/PaymentProcess.h"
#include "selling/ReceiptPrinter.h"
#include "store/InvoiceRepository.h"
#include "store/ProductSalesRepository.h"
#include "support/TestDatabase.h"

#include <QSignalSpy>
#include <QSqlQuery>
#include <QTimer>
#include <qcoro/qcorosignal.h>
#include <qcoro/qcorotask.h>
#include <qcoro/qcorotimer.h>

using Json = nlohmann::ordered_json;

namespace {

// Records what it was asked to print and what the cart held at that moment.
class FakePrinter : public ReceiptPrinter {
public:
    // cartLinesAtCall starts at -1, so a call that somehow skipped recording could never pass for
    // an empty cart.
    struct Call {
        QString what;
        QList<ProductModel> lines;
        InvoiceModel invoice;
        qsizetype cartLinesAtCall = -1;
    };
    // Holds a reference to the cart, so the cart must outlive the printer.
    explicit FakePrinter(CartProvider& cart) : cart_(cart) {}

    // Each of the three overrides forwards to record with its own label, moving the sale's lines
    // and invoice into the call.
    QCoro::Task<> printReceipt(StoredSale sale) override {
        return record(QStringLiteral("receipt"), std::move(sale.lines), std::move(sale.invoice));
    }
    QCoro::Task<> printOrder(StoredSale sale) override {
        return record(QStringLiteral("order"), std::move(sale.lines), std::move(sale.invoice));
    }
    QCoro::Task<> printRefundReceipt(StoredSale sale) override {
        return record(QStringLiteral("refund"), std::move(sale.lines), std::move(sale.invoice));
    }

    QList<Call> calls;
    int delayMs = 0;
    bool fail = false;

private:
    QCoro::Task<> record(QString what, QList<ProductModel> lines, InvoiceModel invoice) {
        // The call is appended before any delay or throw, so delayed and failing prints are still
        // recorded, together with the cart's size at the moment printing began.
        calls.append({what, lines, invoice, cart_.orderLines().size()});
        if (delayMs > 0) {
            QTimer timer;
            timer.start(delayMs);
            // Suspends the coroutine until the timer fires. This keeps the payment that called the
            // printer unfinished, which the concurrent-payment test relies on.
            co_await timer;
        }
        if (fail)
            throw std::runtime_error("printer on fire");
    }
    CartProvider& cart_;
};

class PaymentProcessTest : public SellingFixture {
protected:
    void SetUp() override {
        SellingFixture::SetUp();
        // Every test starts with customer C1 selected, since the sale document refuses a cart
        // without a customer.
        cart->setSelectedCustomer(customer(QStringLiteral("C1")));
    }
    static QList<InvoiceModel> rows() {
        QList<InvoiceModel> out;
        for (const QVariantMap& row :
             InvoiceRepository(testDatabase()).runRawQuery(QStringLiteral("SELECT * FROM Invoices ORDER BY id")))
            out.append(InvoiceModel::fromMap(row));
        return out;
    }
    static double sold(const QString& code) { return ProductSalesRepository(testDatabase()).totalSold(code); }
    // Runs the payment to completion through the fixture's awaitTask; without a printer argument
    // nothing is printed.
    InvoiceModel pay(ReceiptPrinter* printer = nullptr) { return awaitTask(ProcessPayment(*cart, printer)); }
};

TEST_F(PaymentProcessTest, CashSaleIsStoredTalliedCountedAndTheCartEmptied) {
    cart->addToCart(product(QStringLiteral("P1"), 2), 3);
    cart->cashTendered = 10;
    cart->cardTendered = 0;

    const InvoiceModel result = pay();

    const auto stored = rows();
    ASSERT_EQ(stored.size(), 1);
    const InvoiceModel& row = stored.first();
    EXPECT_EQ(result.id, row.id);
    // The transaction number is the clock's time to the second, while the stored date-time keeps
    // the milliseconds (.412).
    EXPECT_EQ(row.transactionNumber, QStringLiteral("20250307090503"));
    EXPECT_EQ(row.transactionDateTime, QStringLiteral("2025-03-07T09:05:03.412"));
    EXPECT_EQ(row.type, QStringLiteral("CASH"));
    EXPECT_DOUBLE_EQ(row.cashTendered, 10);
    EXPECT_DOUBLE_EQ(row.cardTendered, 0);
    // The amount is 3 × 2 = 6.
    EXPECT_DOUBLE_EQ(row.invoiceAmount, 6);
    EXPECT_EQ(row.isSent, 0);
    EXPECT_EQ(row.isRefund, 0);
    EXPECT_EQ(row.username, QStringLiteral("alice"));
    // sentAt, errorMessage and errorAt are all empty on a fresh, unsent row.
    EXPECT_FALSE(row.sentAt || row.errorMessage || row.errorAt);
    EXPECT_EQ(Json::parse(row.invoiceData.toStdString())["command"], "makeinvoice");
    EXPECT_DOUBLE_EQ(sold(QStringLiteral("P1")), 3);
    EXPECT_TRUE(cart->orderLines().isEmpty());
    EXPECT_FALSE(cart->isPaymentInProgress());
    EXPECT_DOUBLE_EQ(cart->cashTendered, 0); // the tendered amount belonged to that sale
    ASSERT_TRUE(cart->lastChangeCents().has_value());
    EXPECT_EQ(*cart->lastChangeCents(), 400); // 10 - 6, shown until the next item
}

// PayLater is stored under its own type with zero tendered amounts, whatever the cart still held.
// The document's payment entry is nevertheless CASH, with cashTendered 0.0 and the full amount of
// 4.0.
TEST_F(PaymentProcessTest, PayLaterIsTypedPayLaterAndStoresNoTenderedAmounts) {
    cart->addToCart(product(QStringLiteral("P1"), 4));
    cart->SetselectedPaymentType(QStringLiteral("PayLater"));
    cart->cashTendered = 50; // left over from the previous checkout
    cart->cardTendered = 7;

    pay();

    const InvoiceModel row = rows().first();
    EXPECT_EQ(row.type, QStringLiteral("PayLater"));
    EXPECT_DOUBLE_EQ(row.cashTendered, 0);
    EXPECT_DOUBLE_EQ(row.cardTendered, 0);
    EXPECT_DOUBLE_EQ(row.invoiceAmount, 4);
    const Json doc = Json::parse(row.invoiceData.toStdString());
    EXPECT_EQ(doc["command"], "makeinvoicewithserial");
    EXPECT_EQ(doc["payment"][0].dump(), R"({"type":"CASH","refno":"20250307090503","cashTendered":0.0,"amount":4.0})");
}

// P1 starts with a tally of 1. The cart sells P1 × 2 as a line and P1 × 3 as an option of P2, so
// the tally reaches 1 + 2 + 3 = 6. Repeated codes are summed, and options count like lines.
TEST_F(PaymentProcessTest, TallyCountsOptionEntriesAndSumsRepeatedCodes) {
    ProductSalesRepository(testDatabase()).addOrUpdateProductSalesList({ProductSalesModel{QStringLiteral("P1"), 1}});
    ProductModel withOptions = product(QStringLiteral("P2"), 10);
    ProductModel extra = product(QStringLiteral("P1"), 1);
    extra.p_Quantity = 3;
    ProductModel other = product(QStringLiteral("O2"), 1);
    other.p_Quantity = 2;
    withOptions.additionalItems = QList<ProductModel>{extra, other};
    cart->addToCart(product(QStringLiteral("P1"), 2), 2);
    cart->addToCart(withOptions);

    pay();

    const Json lines = Json::parse(rows().first().invoiceData.toStdString())["param"][0]["orderlines"];
    EXPECT_EQ(lines.size(), 4u); // two lines, then the two options of P2
    EXPECT_DOUBLE_EQ(sold(QStringLiteral("P1")), 1 + 2 + 3);
    EXPECT_DOUBLE_EQ(sold(QStringLiteral("P2")), 1);
    EXPECT_DOUBLE_EQ(sold(QStringLiteral("O2")), 2);
}

// A failure anywhere in storing leaves neither a row nor a partial tally, and the cart as it was.
class StoreFailureTest : public PaymentProcessTest, public ::testing::WithParamInterface<const char*> {};

// P1 already has a tally row. The fault trigger is installed first, then both lines are added.
TEST_P(StoreFailureTest, LeavesNoRowNoTallyAndAFullCart) {
    ProductSalesRepository(testDatabase()).addOrUpdateProductSalesList({ProductSalesModel{QStringLiteral("P1"), 1}});
    ASSERT_TRUE(QSqlQuery(testDatabase().db()).exec(QString::fromLatin1(GetParam())));
    cart->addToCart(product(QStringLiteral("P2"), 2));
    cart->addToCart(product(QStringLiteral("P1"), 2)); // tallied first (top line), before the failing one

    // Any exception type is accepted; the checks that follow are about state.
    EXPECT_ANY_THROW(pay());

    EXPECT_TRUE(rows().isEmpty());
    // P1's update happened before the failure, yet its tally is back at 1. The whole store is
    // undone together, not only the failing step.
    EXPECT_DOUBLE_EQ(sold(QStringLiteral("P1")), 1);
    EXPECT_DOUBLE_EQ(sold(QStringLiteral("P2")), 0);
    EXPECT_EQ(cart->orderLines().size(), 2);
    EXPECT_FALSE(cart->isPaymentInProgress()); // the cashier can try again
}

// The first trigger aborts only the insert of P2's tally row; the second aborts every insert into
// Invoices.
INSTANTIATE_TEST_SUITE_P(
    Faults, StoreFailureTest,
    ::testing::Values("CREATE TRIGGER fail_tally BEFORE INSERT ON ProductSales WHEN NEW.product_code = 'P2' "
                      "BEGIN SELECT RAISE(ABORT, 'disk full'); END",
                      "CREATE TRIGGER fail_row BEFORE INSERT ON Invoices BEGIN SELECT RAISE(ABORT, 'disk full'); END"));

// One routing case: receipt printer address, order printer address, the PrintOrderOnCheckout flag
// (nullopt leaves the preference unset) and the expected sequence of print calls.
struct PrinterCase {
    const char* receiptAddress;
    const char* orderAddress;
    std::optional<bool> printOrderOnCheckout;
    QStringList expectedCalls;
};

class PrinterRoutingTest : public PaymentProcessTest, public ::testing::WithParamInterface<PrinterCase> {};

TEST_P(PrinterRoutingTest, PrintsWhatIsConfiguredAfterTheSaleIsStored) {
    const PrinterCase& c = GetParam();
    prefs->setString(PrefKeys::printerAddress, QString::fromLatin1(c.receiptAddress));
    prefs->setString(PrefKeys::OrderprinterAddress, QString::fromLatin1(c.orderAddress));
    // The flag is written only when the case gives one, so the nullopt case exercises the
    // preference's default.
    if (c.printOrderOnCheckout)
        prefs->setBool(PrefKeys::PrintOrderOnCheckout, *c.printOrderOnCheckout);
    FakePrinter printer(*cart);
    cart->addToCart(product(QStringLiteral("P1"), 2), 3);

    pay(&printer);

    QStringList calls;
    for (const auto& call : printer.calls) {
        calls << call.what;
        EXPECT_EQ(call.cartLinesAtCall, 0); // the next sale may already be under way
        ASSERT_EQ(call.lines.size(), 1);    // but the printer has the sold lines
        EXPECT_DOUBLE_EQ(call.lines.first().p_Quantity, 3);
        // Each print gets the invoice as stored, with its database id filled in.
        EXPECT_TRUE(call.invoice.id.has_value());
    }
    EXPECT_EQ(calls, c.expectedCalls);
    EXPECT_EQ(rows().size(), 1);
}

// With no address there are no calls. A receipt address alone gives a receipt, and an order
// address alone gives an order. Both addresses give receipt then order only when the flag is true;
// the flag false or unset gives only the receipt.
INSTANTIATE_TEST_SUITE_P(
    Configurations, PrinterRoutingTest,
    ::testing::Values(PrinterCase{"", "", true, {}}, PrinterCase{"10.0.0.5", "", true, {QStringLiteral("receipt")}},
                      PrinterCase{"10.0.0.5", "10.0.0.6", true, {QStringLiteral("receipt"), QStringLiteral("order")}},
                      PrinterCase{"", "10.0.0.6", true, {QStringLiteral("order")}},
                      PrinterCase{"10.0.0.5", "10.0.0.6", false, {QStringLiteral("receipt")}},
                      PrinterCase{"10.0.0.5", "10.0.0.6", std::nullopt, {QStringLiteral("receipt")}}));

TEST_F(PaymentProcessTest, PrinterFailureNeverUndoesTheSale) {
    prefs->setString(PrefKeys::printerAddress, QStringLiteral("10.0.0.5"));
    FakePrinter printer(*cart);
    printer.fail = true;
    cart->addToCart(product(QStringLiteral("P1"), 2));

    // The printer throws, yet the payment completes without throwing, and the stored row and tally
    // remain.
    EXPECT_NO_THROW(pay(&printer));
    EXPECT_EQ(rows().size(), 1);
    EXPECT_DOUBLE_EQ(sold(QStringLiteral("P1")), 1);
}

TEST_F(PaymentProcessTest, SecondPaymentWhileOneIsPrintingIsRefused) {
    prefs->setString(PrefKeys::printerAddress, QStringLiteral("10.0.0.5"));
    FakePrinter printer(*cart);
    // A 50 ms delay keeps the first payment suspended inside printReceipt while the rest of the
    // test runs.
    printer.delayMs = 50;
    cart->addToCart(product(QStringLiteral("P1"), 2));

    QSignalSpy progress(cart.get(), &CartProvider::paymentInProgressChanged);
    // The task has already run up to the printer's timer, so the payment is marked in progress
    // before it is awaited.
    auto first = ProcessPayment(*cart, &printer); // suspended in the printer
    EXPECT_TRUE(cart->isPaymentInProgress());
    cart->addToCart(product(QStringLiteral("P9"), 1)); // the next customer's first item
    // A second payment while one is in progress throws logic_error.
    EXPECT_THROW(awaitTask(ProcessPayment(*cart, &printer)), std::logic_error);
    // Finishes the first payment, which clears the in-progress flag without touching P9's line.
    awaitTask(std::move(first));

    EXPECT_EQ(rows().size(), 1);
    EXPECT_FALSE(cart->isPaymentInProgress());
    EXPECT_EQ(cart->orderLines().size(), 1); // the printing sale did not clear the new line
    // Two signals: on when the first payment started, off when it finished; the refused payment
    // emitted none.
    EXPECT_EQ(progress.count(), 2);
}

// The back office keeps one sale (and one refund) per file name, the second of the stamp: sales in the same second,
// or after the clock went back, take the next free second instead of being dropped there as already received.
TEST_F(PaymentProcessTest, SalesAndRefundsInOneSecondGetFileNamesOfTheirOwn) {
    // The first two sales share the clock's second, so the second sale moves to 090504. The third
    // runs an hour earlier and gets 080503.
    const QDateTime start = now;
    QStringList saleNames;
    for (int i = 0; i < 3; ++i) {
        if (i == 2)
            now = start.addSecs(-3600); // the hour repeated when summer time ends
        cart->addToCart(product(QStringLiteral("P1"), 2), 1);
        const InvoiceModel sale = pay();
        const Json doc = Json::parse(sale.invoiceData.toStdString());
        // The file name in the document is the stored transaction number, and the payment's refno
        // repeats it.
        EXPECT_EQ(QString::fromStdString(doc["filename"].get<std::string>()), sale.transactionNumber);
        EXPECT_EQ(doc["payment"][0]["refno"], doc["filename"]);
        saleNames << sale.transactionNumber;
    }
    EXPECT_EQ(saleNames, (QStringList{QStringLiteral("20250307090503"), QStringLiteral("20250307090504"),
                                      QStringLiteral("20250307080503")}));
    now = start.addSecs(-3600);
    cart->addToCart(product(QStringLiteral("P1"), 2), 1);
    // 080503 is taken by the third sale, so this sale at the same earlier time gets the next free
    // second, 080504.
    EXPECT_EQ(pay().transactionNumber, QStringLiteral("20250307080504"));

    now = start;
    QStringList refundNames;
    for (int i = 0; i < 2; ++i) {
        cart->addToCart(product(QStringLiteral("P1"), 2), 1);
        cart->SetselectedRefundReason(QStringLiteral("Damage / Broken"));
        const InvoiceModel refund = awaitTask(ProcessRefund(*cart, nullptr));
        const Json doc = Json::parse(refund.invoiceData.toStdString());
        EXPECT_EQ(QString::fromStdString(doc["param"]["filename"].get<std::string>()), refund.transactionNumber);
        refundNames << refund.transactionNumber;
    }
    // Refunds are filed apart from sales: their first one keeps its own second.
    EXPECT_EQ(refundNames, (QStringList{QStringLiteral("20250307090503"), QStringLiteral("20250307090504")}));
}

TEST_F(PaymentProcessTest, CashRefundIsStoredAsRefundWithoutTouchingTheTally) {
    FakePrinter printer(*cart);
    cart->addToCart(product(QStringLiteral("P1"), 5), 1);
    cart->addToCart(product(QStringLiteral("P2"), 10), 1);
    CustomerModel withPhone = *cart->selectedCustomer;
    withPhone.Cust_phone = QStringLiteral("555");
    cart->setSelectedCustomer(withPhone);

    // refundProblem returns the message to show, or nullopt when the refund may go ahead; without
    // a reason, ProcessRefund also refuses with logic_error.
    EXPECT_EQ(refundProblem(*cart), QStringLiteral("Please select Valid Reason"));
    EXPECT_THROW(awaitTask(ProcessRefund(*cart, &printer)), std::logic_error);
    cart->SetselectedRefundReason(QStringLiteral("Damage / Broken"));
    EXPECT_EQ(refundProblem(*cart), std::nullopt);

    awaitTask(ProcessRefund(*cart, &printer));

    const auto stored = rows();
    ASSERT_EQ(stored.size(), 1);
    const InvoiceModel& row = stored.first();
    EXPECT_EQ(row.isRefund, 1);
    EXPECT_EQ(row.type, QStringLiteral("CASH"));
    EXPECT_DOUBLE_EQ(row.cashTendered, 15);
    EXPECT_DOUBLE_EQ(row.cardTendered, 0);
    // The amount is 5 + 10 = 15, all paid back in cash.
    EXPECT_DOUBLE_EQ(row.invoiceAmount, 15);
    EXPECT_EQ(row.transactionNumber, QStringLiteral("20250307090503"));
    EXPECT_EQ(row.username, QStringLiteral("alice"));
    const Json param = Json::parse(row.invoiceData.toStdString())["param"];
    // The phone number comes from the selected customer; the email is written as an empty string.
    EXPECT_EQ(param["phoneNo"], "555");
    EXPECT_EQ(param["email"], "");
    EXPECT_EQ(param["invoiceno"], "20250307090503");
    EXPECT_EQ(param["payment"][0]["refno"], "20250307090503");
    // A refund leaves the sales tally untouched: P1 is still 0.
    EXPECT_DOUBLE_EQ(sold(QStringLiteral("P1")), 0);
    EXPECT_TRUE(cart->orderLines().isEmpty());
    EXPECT_EQ(cart->selectedRefundReason(), QStringLiteral("Damage / Broken")); // the refund page keeps it
    EXPECT_DOUBLE_EQ(cart->cashTendered, 0);
    ASSERT_EQ(printer.calls.size(), 1);
    EXPECT_EQ(printer.calls.first().what, QStringLiteral("refund"));
    EXPECT_EQ(printer.calls.first().lines.size(), 2);
}

TEST_F(PaymentProcessTest, CardRefundPutsTheTotalOnTheCard) {
    cart->addToCart(product(QStringLiteral("P1"), 5), 2);
    cart->SetselectedRefundReason(QStringLiteral("Expired"));
    cart->SetselectedPaymentType(QStringLiteral("CARD"));
    // The refund runs without a printer.
    awaitTask(ProcessRefund(*cart, nullptr));
    const InvoiceModel row = rows().first();
    EXPECT_EQ(row.type, QStringLiteral("CARD"));
    EXPECT_DOUBLE_EQ(row.cashTendered, 0);
    // The amount is 5 × 2 = 10, all on the card, with no cash tendered.
    EXPECT_DOUBLE_EQ(row.cardTendered, 10);
}

TEST_F(PaymentProcessTest, RefundWithoutCustomerIsRefused) {
    cart->setSelectedCustomer(std::nullopt);
    cart->SetselectedRefundReason(QStringLiteral("Expired"));
    // Without a selected customer, the refund check names the customer before anything else.
    EXPECT_EQ(refundProblem(*cart), QStringLiteral("Please select customer"));
}

} // namespace

TEST_F(PaymentProcessTest, AnEmptyCartIsNeverStored) {
    FakePrinter printer(*cart);
    // Each payment type must refuse the empty cart with the exact message.
    for (const char* type : {"CASH", "CARD", "PayLater"}) {
        SCOPED_TRACE(type);
        cart->SetselectedPaymentType(QString::fromLatin1(type));
        try {
            awaitTask(ProcessPayment(*cart, &printer));
            // Reached only if the payment returned, which would mean an empty sale was stored.
            ADD_FAILURE() << "an empty sale was stored";
        } catch (const std::logic_error& e) {
            EXPECT_STREQ(e.what(), "The cart is empty");
        }
    }
    cart->SetselectedRefundReason(QStringLiteral("Damage / Broken"));
    EXPECT_EQ(refundProblem(*cart), QStringLiteral("The cart is empty"));
    // The refund path refuses too, with its check giving the same message.
    EXPECT_THROW(awaitTask(ProcessRefund(*cart, &printer)), std::logic_error);
    EXPECT_TRUE(rows().isEmpty());
    // Nothing was printed for any refused attempt.
    EXPECT_TRUE(printer.calls.isEmpty());
}

// Money is paid back at once, so a refund is never booked on account.
TEST_F(PaymentProcessTest, ARefundIsNeverStoredAsPayLater) {
    FakePrinter printer(*cart);
    cart->addToCart(product(QStringLiteral("P1"), 5), 2);
    cart->SetselectedPaymentType(QStringLiteral("PayLater"));
    cart->SetselectedRefundReason(QStringLiteral("Damage / Broken"));
    // PayLater is still selected when the refund runs.
    awaitTask(ProcessRefund(*cart, &printer));
    const auto stored = rows();
    ASSERT_EQ(stored.size(), 1);
    EXPECT_EQ(stored.first().type, QStringLiteral("CASH"));
    // The amount is 5 × 2 = 10, stored as cash.
    EXPECT_DOUBLE_EQ(stored.first().cashTendered, 10);
    const Json param = Json::parse(stored.first().invoiceData.toStdString())["param"];
    EXPECT_EQ(param["payment"][0]["type"], "CASH");
    // AmountPaid in the document matches the cash paid back.
    EXPECT_DOUBLE_EQ(param["AmountPaid"].get<double>(), 10);
}
