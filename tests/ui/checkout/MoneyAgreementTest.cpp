// One sale, every place its money appears: the amount due on the screen, the cash dialog's total and balance,
// the stored row, the uploaded document and the printed receipt must agree to the cent.
#include "integration/selling/SellingFixture.h"

#include "common/FormatAmount.h"
#include "common/Money.h"
#include "printing/PaymentPrinting.h"
#include "printing/PrinterTransport.h"
#include "printing/ReceiptBuilder.h"
#include "selling/PaymentProcess.h"
#include "selling/StoredReceipt.h"
#include "store/CustomerRepository.h"
#include "store/InvoiceRepository.h"
#include "support/TestDatabase.h"
#include "ui/checkout/CheckoutDialog.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <nlohmann/json.hpp>
#include <vector>

namespace {

// An add-on for a line, with its own price, tax rate and quantity; it becomes one of the product's
// additionalItems.
struct Option {
    const char* code;
    double price, tax, quantity;
};

struct Line {
    const char* code;
    double price, tax, quantity;
    std::vector<std::pair<double, double>> tiers; // quantity break, rate
    std::vector<Option> options;
};

// One sale and its expected figures as text; the checks compare them both as formatted strings and
// as cents.
struct MoneyCase {
    const char* name;
    std::vector<Line> lines;
    double serviceCharge;
    const char* tendered;
    const char* due;    // as every place must show it
    const char* change; // tendered - due
};

QString text(const char* s) {
    return QString::fromLatin1(s);
}

class MoneyAgreementTest : public SellingFixture {};

TEST_F(MoneyAgreementTest, DueDialogsRowDocumentAndReceiptAgreeToTheCent) {
    // The expected figures follow from the inputs. For example, 0.75 × 12.50 = 9.375, shown as
    // 9.38; adding 20.00 gives 29.38, and 50.00 − 29.38 leaves 20.62 change. Likewise 3.2 plus 20
    // % tax is 3.84, 0.45 plus 15 % is 0.5175 and 2 × 0.35 is 0.70, which sum to 5.0575, shown as
    // 5.06.
    const MoneyCase cases[] = {
        {"0.75 kg at 12.50 and a 20.00 line",
         {{"W1", 12.5, 0, 0.75, {}, {}}, {"P2", 20.0, 0, 1, {}, {}}},
         0,
         "50.00",
         "29.38",
         "20.62"},
        {"weight with tax", {{"W2", 3.99, 20, 0.755, {}, {}}}, 0, "5.00", "3.61", "1.39"},
        {"tier and tax", {{"T1", 0.35, 5, 3, {{3, 10}}, {}}}, 0, "1.00", "0.99", "0.01"},
        {"options with their own tax",
         {{"L1", 3.2, 20, 1, {}, {{"O1", 0.45, 15, 1}, {"O2", 0.35, 0, 2}}}},
         0,
         "10.00",
         "5.06",
         "4.94"},
        {"service charge", {{"S1", 10.05, 0, 1, {}, {}}}, 12.5, "20.00", "11.31", "8.69"},
        {"half a cent that binary puts below", {{"H1", 2.01, 0, 0.5, {}, {}}}, 0, "2.00", "1.01", "0.99"},
    };
    // The CASH customer is stored once, before the loop; each case then selects it and the CASH
    // payment type again before adding its lines.
    CustomerRepository(testDatabase()).addCustomer(customer(QStringLiteral("CASH")).toMap());
    // Rows pile up across the cases in one database, so the expected row count grows by one per
    // sale and the newest row is taken as the last.
    int stored = 0;
    for (const MoneyCase& c : cases) {
        SCOPED_TRACE(c.name);
        cart->SetselectedPaymentType(QStringLiteral("CASH"));
        cart->setSelectedCustomer(customer(QStringLiteral("CASH")));
        for (const Line& l : c.lines) {
            ProductModel p = product(text(l.code), l.price, l.tax);
            if (!l.tiers.empty()) {
                QList<QPair<double, double>> tiers;
                for (const auto& [b, r] : l.tiers)
                    tiers.append({b, r});
                // Quantity breaks are stored against the product code before the line is added to
                // the cart.
                storeTiers(p.p_code, tiers);
            }
            if (!l.options.empty()) {
                QList<ProductModel> options;
                for (const Option& o : l.options) {
                    ProductModel option = product(text(o.code), o.price, o.tax);
                    option.p_Quantity = o.quantity;
                    options.append(option);
                }
                p.additionalItems = options;
            }
            cart->addToCart(p, l.quantity);
        }
        // A 12.5 charge turns 10.05 into 10.05 × 1.125 = 11.30625, shown as 11.31. In the last
        // case, 2.01 × 0.5 is 1.005, held in binary just below 1.005, yet it must still show as
        // 1.01.
        cart->setServiceCharge(c.serviceCharge);

        // The screen's amount due and the cash dialog's figures.
        EXPECT_EQ(formatMoney(cart->cartTotalAmount()), text(c.due));
        std::optional<InvoiceModel> sale;
        // The dialog's pay action runs ProcessPayment without a printer and keeps the invoice it
        // returns; that ends the wait below.
        CheckoutDialog dialog(*cart, [&]() -> QCoro::Task<void> { sale = co_await ProcessPayment(*cart, nullptr); });
        dialog.show();
        EXPECT_EQ(dialog.findChild<QLabel*>(QStringLiteral("totalLabel"))->text(), text(c.due));
        // Typing the tendered amount fills the balance label that is checked next.
        dialog.findChild<QLineEdit*>(QStringLiteral("tenderedField"))->setText(text(c.tendered));
        EXPECT_EQ(dialog.findChild<QLabel*>(QStringLiteral("balanceLabel"))->text(), text(c.change));
        dialog.findChild<QPushButton*>(QStringLiteral("payButton"))->click();
        ASSERT_TRUE(testsupport::waitUntil([&] { return sale.has_value(); }));
        ++stored;

        // The stored row and the document that is uploaded.
        const QList<InvoiceModel> rows = InvoiceRepository(testDatabase()).getUnsentInvoices();
        ASSERT_EQ(rows.size(), stored);
        const InvoiceModel& row = rows.last();
        EXPECT_EQ(formatMoney(row.invoiceAmount), text(c.due));
        // The stored amount must round to the same cents as the expected text.
        EXPECT_EQ(money::toCents(row.invoiceAmount), money::toCents(text(c.due).toDouble()));
        EXPECT_EQ(formatMoney(row.cashTendered), text(c.tendered));
        const auto doc = nlohmann::ordered_json::parse(row.invoiceData.toStdString());
        // The document's amount is compared exactly as a double, so it must hold the amount
        // rounded to cents rather than the unrounded sum.
        EXPECT_EQ(doc["payment"][0]["amount"].get<double>(), money::fromCents(money::toCents(text(c.due).toDouble())));
        EXPECT_EQ(formatMoney(doc["payment"][0]["cashTendered"].get<double>()), text(c.tendered));
        // The change the cart records after payment must equal the expected change, in cents.
        EXPECT_EQ(cart->lastChangeCents(), money::toCents(text(c.change).toDouble()));

        // The receipt.
        const QString receipt = decodePrintableText(ReceiptBuilder::buildReceipt(
            makeReceiptData(escpos::PaperProfile::mm80(), rebuildStoredSale(testDatabase(), row), *prefs)));
        EXPECT_TRUE(receipt.contains(QStringLiteral("Change: ") + text(c.change))) << receipt.toStdString();
        EXPECT_TRUE(receipt.contains(QStringLiteral("Grand Total: ") + text(c.due))) << receipt.toStdString();
        // A Service Charge line appears exactly when the case has a charge that is not zero.
        EXPECT_EQ(receipt.contains(QStringLiteral("Service Charge: ")), c.serviceCharge != 0) << receipt.toStdString();
    }
}

} // namespace
