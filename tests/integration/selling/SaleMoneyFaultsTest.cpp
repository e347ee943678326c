// A sale's money from the cart to the receipt and back from a saved order: the receipt adds up, a reprint shows
// what was charged whatever the catalogue says today, a recall keeps every option and every price with its own
// pieces and never changes the sale in progress, and the header of one sale never reaches the next.
#include "integration/selling/SellingFixture.h"

#include "printing/PaymentPrinting.h"
#include "printing/PrinterTransport.h"
#include "printing/ReceiptBuilder.h"
#include "selling/PaymentProcess.h"
#include "selling/PricedSale.h"
#include "selling/SavedOrders.h"
#include "selling/StoredReceipt.h"
#include "store/BaseRepository.h"
#include "store/CustomerRepository.h"
#include "store/SaveOrderRepository.h"

#include <QSqlQuery>
#include <algorithm>
#include <functional>

namespace {

class SaleMoneyTest : public SellingFixture {
protected:
    void SetUp() override {
        SellingFixture::SetUp();
        CustomerRepository(testDatabase()).addCustomer(customer(QStringLiteral("CASH")).toMap());
        cart->setSelectedCustomer(customer(QStringLiteral("CASH")));
    }
    QString receiptOf(const StoredSale& sale) const {
        const ReceiptData data = makeReceiptData(escpos::PaperProfile::mm80(), sale, *prefs);
        return decodePrintableText(sale.invoice.isRefund == 1 ? ReceiptBuilder::buildRefundReceipt(data)
                                                              : ReceiptBuilder::buildReceipt(data));
    }
    static void sql(const QString& statement) { QSqlQuery(testDatabase().db()).exec(statement); }
    ProductModel withOption(const ProductModel& p, const ProductModel& option, double optionQuantity) const {
        ProductModel out = p;
        ProductModel o = option;
        o.p_Quantity = optionQuantity;
        out.additionalItems = QList<ProductModel>{o};
        return out;
    }
    static double optionPieces(const ProductModel& line) {
        double n = 0;
        if (line.additionalItems)
            for (const ProductModel& o : *line.additionalItems)
                n += o.p_Quantity;
        return n;
    }
};

// Items 2.35 and 1.15 at 5 % printed "Total Amount: 3.50", "Tax: 0.17", "Grand Total: 3.68".
TEST_F(SaleMoneyTest, TheReceiptAddsUpToTheStoredAmount) {
    struct Case {
        const char* name;
        QList<QPair<double, double>> pricesAndTaxes;
        double serviceCharge;
        QStringList expected; // the totals block, in order
    };
    const Case cases[] = {
        {"the counter's case",
         {{2.35, 5}, {1.15, 5}},
         0,
         {"Total Amount: 3.50", "You Saved: 0.00", "Tax: 0.18", "Grand Total: 3.68"}},
        {"with a service charge",
         {{2.35, 5}, {1.15, 5}},
         12.5,
         {"Total Amount: 3.50", "You Saved: 0.00", "Tax: 0.18", "Service Charge: 0.46", "Grand Total: 4.14"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        int n = 0;
        for (const auto& [price, tax] : c.pricesAndTaxes)
            cart->addToCart(product(QStringLiteral("I%1").arg(n++), price, tax));
        cart->setServiceCharge(c.serviceCharge);
        cart->cashTendered = 10;
        now = now.addSecs(1);
        const StoredSale sale = storeSale(*cart);
        const QString receipt = receiptOf(sale);
        qsizetype from = 0; // each figure in its place, one below the other
        for (const QString& line : c.expected) {
            const qsizetype at = receipt.indexOf(line, from);
            EXPECT_GT(at, from) << line.toStdString() << "\n" << receipt.toStdString();
            from = std::max(at, from);
        }
        EXPECT_EQ(receipt.contains(QStringLiteral("Service Charge")), c.serviceCharge != 0);
        EXPECT_EQ(QStringLiteral("Grand Total: %1").arg(sale.invoice.invoiceAmount, 0, 'f', 2), c.expected.last());
    }
}

// A reprint rebuilt the lines from today's catalogue: a delisted item printed as "Service Charge", a raised tax rate
// printed a Grand Total above what the customer paid.
TEST_F(SaleMoneyTest, AReprintShowsWhatWasChargedWhateverTheCatalogueSaysNow) {
    const ProductModel bolt = product(QStringLiteral("BOLT"), 10, 5);
    const ProductModel lamp = product(QStringLiteral("LAMP"), 5, 20);
    storeProducts({bolt, lamp});
    storeTiers(bolt.p_code, {{2, 10}});
    cart->addToCart(bolt, 3);
    cart->addToCart(lamp, 1);
    cart->cashTendered = 40;
    const StoredSale sale = storeSale(*cart);
    const QString first = receiptOf(sale);

    // The catalogue changes day by day: first the lamp is delisted, then the bolt is taxed at 20 % without its tier.
    const std::pair<const char*, QStringList> days[] = {
        {"the lamp delisted", {QStringLiteral("DELETE FROM Products WHERE p_code = 'LAMP'")}},
        {"the bolt's tax raised and its tier gone",
         {QStringLiteral("UPDATE Products SET p_Taxamount = 20 WHERE p_code = 'BOLT'"),
          QStringLiteral("DELETE FROM DiscountMatrix")}},
    };
    for (const auto& [day, statements] : days) {
        SCOPED_TRACE(day);
        for (const QString& statement : statements)
            sql(statement);
        const StoredSale reprinted = rebuildStoredSale(testDatabase(), sale.invoice);
        const QString reprint = receiptOf(reprinted);
        EXPECT_EQ(reprint, first); // the same receipt, line for line and figure for figure
        EXPECT_TRUE(reprint.contains(QStringLiteral("Grand Total: %1").arg(sale.invoice.invoiceAmount, 0, 'f', 2)))
            << reprint.toStdString();
        EXPECT_FALSE(reprint.contains(QStringLiteral("Service Charge")));
        EXPECT_TRUE(reprint.contains(lamp.p_name));
        EXPECT_EQ(reprinted.priced.grandTotalCents, 2835 + 600); // 3 x 9.00 + 5 %, 5.00 + 20 %
    }

    // A row stored before priced sales were kept beside it: its grand total is still the stored amount.
    sql(QStringLiteral("DELETE FROM SaleReceipts"));
    const QString old = receiptOf(rebuildStoredSale(testDatabase(), sale.invoice));
    EXPECT_TRUE(old.contains(QStringLiteral("Grand Total: 34.35"))) << old.toStdString();
    EXPECT_FALSE(old.contains(QStringLiteral("Service Charge")));
    EXPECT_TRUE(old.contains(lamp.p_name));
}

// A recalled saved line keeps its saved tier price; the live receipt recomputed the tier from today's table.
TEST_F(SaleMoneyTest, ARecalledLineIsPrintedAsItIsCharged) {
    const ProductModel bolt = product(QStringLiteral("BOLT"), 10, 0);
    storeProducts({bolt});
    storeTiers(bolt.p_code, {{2, 10}});
    cart->addToCart(bolt, 3);
    const SavedOrder saved = SavedOrders::saveOrder(*cart);
    sql(QStringLiteral("DELETE FROM DiscountMatrix"));
    SavedOrders::recallOrder(*cart, saved.id, RecallMode::AddToCart);
    ASSERT_EQ(cart->cartTotalCents(), 2700);
    cart->cashTendered = 30;
    const StoredSale sale = storeSale(*cart);
    const QString receipt = receiptOf(sale);
    EXPECT_TRUE(receipt.contains(QStringLiteral("Grand Total: 27.00"))) << receipt.toStdString();
    EXPECT_TRUE(receipt.contains(QStringLiteral("Total Amount: 27.00")));
    EXPECT_FALSE(receipt.contains(QStringLiteral("Service Charge")));
}

// "Latte x1 + Extra shot x2" and "Latte x2 + Extra shot x2" came back as "Latte x3 + Extra shot x2".
TEST_F(SaleMoneyTest, RecallKeepsEveryOptionByTheRuleOfAddingToTheCart) {
    const ProductModel latte = product(QStringLiteral("LATTE"), 3.2, 0);
    const ProductModel shot = product(QStringLiteral("SHOT"), 0.5, 0);
    storeProducts({latte, shot});
    cart->addToCart(withOption(latte, shot, 2), 1); // two shots in one latte
    cart->addToCart(withOption(latte, shot, 2), 2); // one shot in each of two
    ASSERT_EQ(cart->orderLines().size(), 2);
    const qint64 due = cart->cartTotalCents(); // 3 x 3.20 + 4 x 0.50
    ASSERT_EQ(due, 1160);
    const SavedOrder saved = SavedOrders::saveOrder(*cart);
    SavedOrders::recallOrder(*cart, saved.id, RecallMode::AddToCart);
    EXPECT_EQ(cart->orderLines().size(), 2);
    EXPECT_EQ(cart->cartTotalCents(), due);
    double shots = 0;
    for (const ProductModel& line : cart->orderLines())
        shots += optionPieces(line);
    EXPECT_DOUBLE_EQ(shots, 4);

    // A saved line equal per piece to a cart line joins it, and its options grow with it.
    cart->clearCart();
    cart->addToCart(withOption(latte, shot, 1), 1);
    const SavedOrder one = SavedOrders::saveOrder(*cart);
    cart->addToCart(withOption(latte, shot, 2), 2);
    SavedOrders::recallOrder(*cart, one.id, RecallMode::AddToCart);
    ASSERT_EQ(cart->orderLines().size(), 1);
    EXPECT_DOUBLE_EQ(cart->orderLines().first().p_Quantity, 3);
    EXPECT_DOUBLE_EQ(optionPieces(cart->orderLines().first()), 3);
    EXPECT_EQ(cart->cartTotalCents(), 3 * 370);
}

// The order of a regular: one latte at a PIN-approved 2.00, on account for ACME, 10 % service. The till is then
// back with the walk-in customer paying cash.
class RecallIntoASaleTest : public SaleMoneyTest {
protected:
    void SetUp() override {
        SaleMoneyTest::SetUp();
        storeProducts({latte, tea});
        CustomerRepository(testDatabase()).addCustomer(customer(QStringLiteral("ACME")).toMap());
        cart->setSelectedCustomer(customer(QStringLiteral("ACME")));
        cart->SetselectedPaymentType(QStringLiteral("PayLater"));
        cart->addToCart(latte, 1);
        ProductModel changed = cart->orderLines().first();
        changed.p_price = 2;
        changed.priceChanged = true;
        cart->updateToCart(0, changed);
        cart->setServiceCharge(10);
        saved = SavedOrders::saveOrder(*cart);
        cart->setSelectedCustomer(customer(QStringLiteral("CASH")));
        cart->SetselectedPaymentType(QStringLiteral("CASH"));
    }
    const ProductModel latte = product(QStringLiteral("LATTE"), 3.2, 0);
    const ProductModel tea = product(QStringLiteral("TEA"), 2.5, 0);
    SavedOrder saved;
};

// The cart line's price won: the order's changed price was lost, or went to the cart's pieces too.
TEST_F(RecallIntoASaleTest, ALinesOwnPriceStaysWithItsOwnPieces) {
    cart->addToCart(latte, 1);
    SavedOrders::recallOrder(*cart, saved.id, RecallMode::AddToCart);
    ASSERT_EQ(cart->orderLines().size(), 2);
    EXPECT_EQ(cart->cartTotalCents(), 320 + 200);
    const PricedSale priced = cart->pricedSale();
    EXPECT_EQ(
        std::count_if(priced.lines.begin(), priced.lines.end(), [](const PricedLine& l) { return l.priceChanged; }), 1);
}

// The order's customer and payment type replaced the walk-in's, and its charge was laid on the merged cart.
TEST_F(RecallIntoASaleTest, TheSaleInProgressKeepsItsCustomerPaymentTypeAndCharge) {
    cart->addToCart(tea, 1);
    const RecallResult result = SavedOrders::recallOrder(*cart, saved.id, RecallMode::AddToCart);
    EXPECT_FALSE(result.customer.has_value());
    EXPECT_EQ(cart->selectedCustomer->Cust_code, QStringLiteral("CASH"));
    EXPECT_EQ(cart->selectedPaymentType(), QStringLiteral("CASH"));
    EXPECT_EQ(cart->serviceCharge(), 0);
    EXPECT_EQ(cart->cartTotalCents(), 250 + 200);

    // Into an empty cart the order is taken up whole: its customer, payment type and charge come with it.
    const SavedOrder walkIn = SavedOrders::saveOrder(*cart);
    cart->setSelectedCustomer(customer(QStringLiteral("ACME")));
    cart->SetselectedPaymentType(QStringLiteral("PayLater"));
    cart->setServiceCharge(5);
    const RecallResult whole = SavedOrders::recallOrder(*cart, walkIn.id, RecallMode::AddToCart);
    ASSERT_TRUE(whole.customer.has_value());
    EXPECT_EQ(cart->selectedCustomer->Cust_code, QStringLiteral("CASH"));
    EXPECT_EQ(cart->selectedPaymentType(), QStringLiteral("CASH"));
    EXPECT_EQ(cart->serviceCharge(), 0);
    EXPECT_EQ(cart->cartTotalCents(), 250 + 200);
}

// "Save Cart First" saved and emptied the cart, and then the recall failed.
TEST_F(RecallIntoASaleTest, SaveCartFirstChangesNothingWhenTheRecallFails) {
    cart->addToCart(tea, 1);
    const int before = SavedOrders::countSavedOrders(testDatabase());
    sql(QStringLiteral("UPDATE OrderItems SET p_discountMatrix = '{' WHERE orderid = %1").arg(saved.id));
    EXPECT_ANY_THROW(SavedOrders::recallOrder(*cart, saved.id, RecallMode::SaveCartFirst));
    ASSERT_EQ(cart->orderLines().size(), 1);
    EXPECT_EQ(cart->orderLines().first().p_code, tea.p_code);
    EXPECT_EQ(SavedOrders::countSavedOrders(testDatabase()), before);
}

// A charge typed for one customer stayed on the cart: after Delete All the next customer's refund paid out +10 %.
TEST_F(SaleMoneyTest, TheHeaderStartsAfreshWheneverTheCartIsEmptied) {
    const ProductModel kettle = product(QStringLiteral("KETTLE"), 20, 0);
    storeProducts({kettle});
    const std::pair<const char*, std::function<void()>> empties[] = {
        {"Delete All", [&] { cart->clearCart(); }},
        {"the last line removed", [&] { cart->removefromCartByIdex(0); }},
        {"put aside", [&] { SavedOrders::saveOrder(*cart); }},
        {"sold", [&] { storeSale(*cart); }},
    };
    for (const auto& [path, empty] : empties) {
        SCOPED_TRACE(path);
        now = now.addSecs(1);
        cart->addToCart(kettle, 1);
        cart->setServiceCharge(10);
        cart->setOrderNotes(QStringLiteral("gift wrap"));
        cart->setCardBumber(QStringLiteral("4242"));
        cart->setTipAmount(2);
        cart->cashTendered = 50;
        empty();
        EXPECT_EQ(cart->serviceCharge(), 0);
        EXPECT_TRUE(cart->orderNotes().isEmpty());
        EXPECT_TRUE(cart->cardNumber().isEmpty());
        EXPECT_EQ(cart->tipAmount(), 0);
        EXPECT_EQ(cart->cashTendered, 0);
        EXPECT_EQ(cart->selectedCustomer->Cust_code, QStringLiteral("CASH")); // the till's customer stays
    }

    // The refund of the next customer pays back what the kettle costs, and its receipt shows a charge like a sale's.
    cart->addToCart(kettle, 1);
    cart->SetselectedRefundReason(QStringLiteral("Faulty / Defective"));
    EXPECT_DOUBLE_EQ(storeRefund(*cart).invoice.invoiceAmount, 20.0);
    now = now.addSecs(1);
    cart->addToCart(kettle, 1);
    cart->setServiceCharge(10);
    const StoredSale refund = storeRefund(*cart);
    const QString receipt = receiptOf(refund);
    EXPECT_TRUE(receipt.contains(QStringLiteral("Service Charge: 2.00"))) << receipt.toStdString();
    EXPECT_TRUE(receipt.contains(QStringLiteral("Grand Total: 22.00")));
    EXPECT_TRUE(receipt.contains(QStringLiteral("Cash Tendered: 22.00")));
}

} // namespace
