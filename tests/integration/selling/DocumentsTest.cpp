/*
 * Checks the JSON documents SaleDocuments builds from a cart. It covers a cash sale against a
 * stored fixture text, the command and payment entry chosen for each payment type, and the order
 * of order lines and option entries. It also covers the customer and user checks, and the refund
 * document with its constant fields and card reference. Documents are ordered_json, so key order
 * is part of every comparison, and keys() reads that order back.
 */
#include "SellingFixture.h"

#include "selling/SaleDocuments.h"

#include <QFile>

using Json = nlohmann::ordered_json;

namespace {

class DocumentsTest : public SellingFixture {
protected:
    // Walks the object with its iterator, so the keys come out in insertion order and a test can
    // assert field order as well as the set of fields.
    static QList<std::string> keys(const Json& obj) {
        QList<std::string> out;
        for (auto it = obj.begin(); it != obj.end(); ++it)
            out.append(it.key());
        return out;
    }
};

TEST_F(DocumentsTest, CashSaleDocumentMatchesTheStoredFormByteForByte) {
    cart->addToCart(product(QStringLiteral("P1"), 2), 3);
    cart->setSelectedCustomer(customer(QStringLiteral("C001")));
    cart->cashTendered = 10;

    QFile expected(testsupport::fixturePath(QStringLiteral("selling/cash_sale.json")));
    ASSERT_TRUE(expected.open(QIODevice::ReadOnly));
    // dump() without indentation gives compact text, and the fixture is trimmed of its trailing
    // newline, so key order, spacing and number formatting must all match exactly.
    EXPECT_EQ(SaleDocuments::of(*cart).invoice().dump(), expected.readAll().trimmed().toStdString());
}

// One parameter row: the payment type selected on the cart, the command expected in the document,
// the payment entry's expected type, and the key that entry uses for the tendered value.
struct PaymentCase {
    const char* selected;
    const char* command;
    const char* type;        // "" when no payment entry
    const char* tenderedKey; // cashTendered or cardNumber
};

class SalePaymentTest : public DocumentsTest, public ::testing::WithParamInterface<PaymentCase> {};

// The amount works out as 2 × 2.5 = 5, plus a 10% service charge = 5.5, which the payment entry
// must carry unrounded.
TEST_P(SalePaymentTest, PaymentTypeChoosesCommandAndEntry) {
    const PaymentCase& c = GetParam();
    cart->addToCart(product(QStringLiteral("P1"), 2.5), 2);
    cart->setSelectedCustomer(customer(QString()));
    cart->SetselectedPaymentType(QString::fromLatin1(c.selected));
    cart->setCardBumber(QStringLiteral("4242"));
    cart->cashTendered = 20;
    cart->setServiceCharge(10);

    const Json doc = SaleDocuments::of(*cart).invoice();
    EXPECT_EQ(keys(doc),
              (QList<std::string>{"param", "command", "api", "username", "payment", "filename", "tranDateTime"}));
    EXPECT_EQ(doc["command"], c.command);
    EXPECT_TRUE(doc["api"].is_null());
    EXPECT_EQ(doc["param"][0]["custName"], "CASH"); // an empty customer code is written as CASH
    // An empty expected type means the case expects no payment entry, only an empty array; here
    // that is VOUCHER.
    if (*c.type == '\0') {
        EXPECT_TRUE(doc["payment"].is_array() && doc["payment"].empty());
        return;
    }
    ASSERT_EQ(doc["payment"].size(), 1u);
    const Json& pay = doc["payment"][0];
    EXPECT_EQ(keys(pay), (QList<std::string>{"type", "refno", c.tenderedKey, "amount"}));
    EXPECT_EQ(pay["type"], c.type);
    // The payment's reference number is the document's own file name.
    EXPECT_EQ(pay["refno"], doc["filename"]);
    EXPECT_EQ(pay["amount"].dump(), "5.5"); // service charge included, not rounded
}

// PayLater changes only the command to makeinvoicewithserial; its payment entry is still typed
// CASH with cashTendered. VOUCHER gets no entry at all.
INSTANTIATE_TEST_SUITE_P(Types, SalePaymentTest,
                         ::testing::Values(PaymentCase{"CASH", "makeinvoice", "CASH", "cashTendered"},
                                           PaymentCase{"CARD", "makeinvoice", "CARD", "cardNumber"},
                                           PaymentCase{"PayLater", "makeinvoicewithserial", "CASH", "cashTendered"},
                                           PaymentCase{"VOUCHER", "makeinvoice", "", ""}));

TEST_F(DocumentsTest, OptionEntriesFollowAllLinesInLineOrder) {
    auto withOptions = [](ProductModel line, const QString& a, const QString& b) {
        line.additionalItems = QList<ProductModel>{product(a, 1), product(b, 2)};
        return line;
    };
    cart->addToCart(withOptions(product(QStringLiteral("L2"), 5), QStringLiteral("O21"), QStringLiteral("O22")));
    // Moving the fixture's clock on one second gives L1 a later add time than L2; L3 is added at
    // L1's time.
    now = now.addSecs(1);
    cart->addToCart(withOptions(product(QStringLiteral("L1"), 5), QStringLiteral("O11"), QStringLiteral("O12")));
    cart->addToCart(product(QStringLiteral("L3"), 1)); // no options at all
    cart->setSelectedCustomer(customer(QStringLiteral("C1")));

    const Json lines = SaleDocuments::of(*cart).invoice()["param"][0]["orderlines"];
    QList<std::string> codes;
    for (const Json& l : lines)
        codes.append(l["stockid"].get<std::string>());
    // The main lines come first, in the cart's line order, with L3 ahead of L1 and L2. After all
    // of them come the option entries, grouped by their line in that same order: L1's options
    // before L2's. L3 contributes none.
    EXPECT_EQ(codes, (QList<std::string>{"L3", "L1", "L2", "O11", "O12", "O21", "O22"}));
    // An option entry has exactly these five keys in this order, with discountAmount last.
    EXPECT_EQ(keys(lines[3]), (QList<std::string>{"price", "Qty", "description", "stockid", "discountAmount"}));
}

TEST_F(DocumentsTest, SaleNeedsACustomerAndWritesAMissingUserAsNull) {
    cart->addToCart(product(QStringLiteral("P1"), 2));
    // No customer is selected yet, so building the invoice throws logic_error.
    EXPECT_THROW(SaleDocuments::of(*cart).invoice(), std::logic_error);
    prefs->remove(PrefKeys::username);
    cart->setSelectedCustomer(customer(QStringLiteral("C1")));
    // With the username preference removed, the field is JSON null rather than an empty string.
    EXPECT_TRUE(SaleDocuments::of(*cart).invoice()["username"].is_null());
}

TEST_F(DocumentsTest, RefundCarriesItsConstantsAndNoOptions) {
    ProductModel line = product(QStringLiteral("P1"), 7.5);
    ProductModel option = product(QStringLiteral("O1"), 1);
    option.p_Quantity = 2;
    line.additionalItems = QList<ProductModel>{option};
    // The amount is 7.5 × 2 = 15, plus the option's 2 × 1 = 2, giving the 17 in AmountPaid.
    cart->addToCart(line, 2);
    cart->SetselectedRefundReason(QStringLiteral("Expired"));
    cart->cashTendered = 17;
    // The source is positional. Its fourth field, "R", reappears as refno in the cash payment
    // entry below.
    const DeliveryModel source{QStringLiteral("C1"),  QStringLiteral("F"), QStringLiteral("Ann"), QStringLiteral("R"),
                               QStringLiteral("555"), QString(),           QStringLiteral("I")};

    const Json doc = SaleDocuments::of(*cart).refund(source, cart->selectedRefundReason());
    EXPECT_EQ(keys(doc), (QList<std::string>{"param", "command", "api", "username"}));
    EXPECT_EQ(doc["command"], "newposrefund");
    const Json& p = doc["param"];
    EXPECT_EQ(keys(p), (QList<std::string>{"customercode", "phoneNo", "email", "customername", "notes", "saleperson",
                                           "reason", "bankaccountno", "AmountPaid", "payment", "orderlines",
                                           "invoiceno", "filename", "productName"}));
    EXPECT_EQ(p["notes"], "");
    EXPECT_EQ(p["bankaccountno"], "1000");
    EXPECT_EQ(p["productName"], "pos");
    EXPECT_EQ(p["saleperson"], "alice");
    EXPECT_EQ(p["reason"], "Expired");
    EXPECT_EQ(p["AmountPaid"].dump(), "17.0"); // the option counts in the amount but is not listed
    ASSERT_EQ(p["orderlines"].size(), 1u);
    // Quantity is written as a double (2.0) even though a whole number was added.
    EXPECT_EQ(p["orderlines"][0].dump(),
              R"({"ProductID":"P1","ProductName":"Product P1","UnitPrice":7.5,"Quantity":2.0})");
    EXPECT_EQ(p["payment"][0].dump(), R"({"type":"CASH","refno":"R","cashTendered":17.0,"amount":17.0})");
}

TEST_F(DocumentsTest, CardRefundGetsAFreshReferenceStamp) {
    cart->addToCart(product(QStringLiteral("P1"), 3));
    cart->SetselectedPaymentType(QStringLiteral("CARD"));
    cart->setCardBumber(QStringLiteral("1234"));
    const DeliveryModel source{QStringLiteral("C1"),
                               QStringLiteral("20250307090503"),
                               QStringLiteral("Ann"),
                               QStringLiteral("20250307090503"),
                               QString(),
                               QString(),
                               QStringLiteral("20250307090503")};
    // Every field of the source holds the 09:05:03 stamp, but the clock now reads 09:06:00. The
    // card entry's refno is therefore 20250307090600, formatted from the current time, not copied
    // from the source.
    now = QDateTime(QDate(2025, 3, 7), QTime(9, 6, 0));
    const Json pay = SaleDocuments::of(*cart).refund(source, cart->selectedRefundReason())["param"]["payment"][0];
    EXPECT_EQ(pay.dump(), R"({"type":"CARD","refno":"20250307090600","cardNumber":"1234","amount":3.0})");
}

} // namespace
