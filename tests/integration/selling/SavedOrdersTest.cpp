/*
 * Checks that a cart put aside with SavedOrders::saveOrder comes back through recallOrder with its
 * lines, prices, options, customer, payment type and notes, even on a reopened connection. The
 * fixture stores a small catalogue with a 5-piece tier on P3 and a synced customer C1, and
 * fillCart builds a cart that mixes tax, a weight, a tier, an option, a manual price and notes.
 * Each test saves, which empties the cart, then alters the catalogue or the cart, recalls, and
 * checks both the cart and the raw SaveOrders and OrderItems rows. Further tests cover listing and
 * search, calls that must change nothing, clearing on account change, ticket printing set by
 * preferences, and a helper process killed while it saves.
 */
#include "SellingFixture.h"

#include "common/FormatAmount.h"
#include "selling/ReceiptPrinter.h"
#include "selling/SavedOrders.h"
#include "store/CustomerRepository.h"
#include "store/DatabaseManager.h"
#include "store/SaveOrderRepository.h"
#include "support/TestDatabase.h"

#include <QProcess>
#include <QSqlQuery>

namespace {

// Fixture on SellingFixture's database, preferences, cart and clock `now`. Products are kept as
// members so tests can compare the recalled lines with what was added.
class SavedOrdersTest : public SellingFixture {
protected:
    void SetUp() override {
        // P4 is stored in the catalogue but not kept as a member, so tests that need it build it
        // again with product("P4", 7).
        SellingFixture::SetUp();
        latte = product(QStringLiteral("P1"), 3.2, 20);
        cheddar = product(QStringLiteral("P2"), 12.5);
        pens = product(QStringLiteral("P3"), 1.99, 5);
        syrup = product(QStringLiteral("O1"), 0.45, 20);
        storeProducts({latte, cheddar, pens, syrup, product(QStringLiteral("P4"), 7)});
        // The P3 tier starts at 5 pieces and takes 10 % off: 1.99 x 0.9 gives the 1.791 a piece
        // that fillCart relies on.
        storeTiers(QStringLiteral("P3"), {{5, 10}});
        CustomerModel harbour = customer(QStringLiteral("C1"));
        // The customer is marked synced before it is stored, so the row written by addCustomer
        // carries that flag.
        harbour.isSynced = true;
        CustomerRepository(testDatabase()).addCustomer(harbour.toMap());
    }

    // A cart with what a real sale holds: tax, a weight, a tier price, options, a manual price, notes.
    void fillCart() {
        ProductModel withSyrup = latte;
        // The option is a copy of the syrup with its own quantity of 2, attached to a single latte
        // line.
        ProductModel option = syrup;
        option.p_Quantity = 2;
        withSyrup.additionalItems = QList<ProductModel>{option};
        cart->addToCart(withSyrup, 1);
        // A fractional quantity stands for a weighed item, so the saved quantity must come back as
        // 0.755, not rounded.
        cart->addToCart(cheddar, 0.755);
        cart->addToCart(pens, 6);                           // reaches the 5-piece tier: 1.791 a piece
        // Lines added later come first in orderLines (the pens sit at index 0, the latte at 2), so
        // index 1 is the cheddar.
        ProductModel overridden = cart->orderLines().at(1); // the cheddar, repriced by hand
        overridden.p_price = 11.99;
        cart->updateToCart(overridden);
        cart->setSelectedCustomer(customer(QStringLiteral("C1")));
        cart->SetselectedPaymentType(QStringLiteral("CARD"));
        cart->setOrderNotes(QStringLiteral("Table 4, no onions"));
    }

    // Returns the first column of the first row as an int, so the query must always yield a row,
    // as COUNT(*) does. The repository's table name does not limit the SQL, which is why it is
    // also used on OrderItems.
    static int rows(const QString& sql) {
        return BaseRepository(testDatabase(), QStringLiteral("SaveOrders")).rawQuery(sql).first().first().toInt();
    }

    ProductModel latte, cheddar, pens, syrup;
};

// Compares line by line in position, so the recalled order must match the saved order exactly.
// Prices and quantities are compared with plain equality, so they must round-trip exactly, and the
// priced amount in cents must agree too. An ASSERT failing here returns only from this helper, not
// from the test.
void expectSameLines(const QList<ProductModel>& got, const QList<ProductModel>& want) {
    ASSERT_EQ(got.size(), want.size());
    for (int i = 0; i < want.size(); ++i) {
        SCOPED_TRACE(want[i].p_code.toStdString());
        EXPECT_EQ(got[i].p_code, want[i].p_code);
        EXPECT_EQ(got[i].p_name, want[i].p_name);
        EXPECT_EQ(got[i].p_price, want[i].p_price);
        EXPECT_EQ(got[i].p_Quantity, want[i].p_Quantity);
        EXPECT_EQ(got[i].p_Taxamount, want[i].p_Taxamount);
        EXPECT_EQ(got[i].p_Discount, want[i].p_Discount);
        EXPECT_EQ(got[i].discountedPrice, want[i].discountedPrice);
        EXPECT_EQ(got[i].priceChanged, want[i].priceChanged);
        EXPECT_EQ(priceLine(got[i]).amountCents(), priceLine(want[i]).amountCents());
        ASSERT_EQ(got[i].additionalItems.has_value(), want[i].additionalItems.has_value());
        if (want[i].additionalItems) {
            ASSERT_EQ(got[i].additionalItems->size(), want[i].additionalItems->size());
            for (int k = 0; k < want[i].additionalItems->size(); ++k) {
                EXPECT_EQ(got[i].additionalItems->at(k).p_code, want[i].additionalItems->at(k).p_code);
                EXPECT_EQ(got[i].additionalItems->at(k).p_Quantity, want[i].additionalItems->at(k).p_Quantity);
                EXPECT_EQ(got[i].additionalItems->at(k).p_price, want[i].additionalItems->at(k).p_price);
                EXPECT_EQ(got[i].additionalItems->at(k).p_Taxamount, want[i].additionalItems->at(k).p_Taxamount);
            }
        }
    }
}

// Saves the full cart, checks the stored rows, closes and reopens the database as a restart would,
// and recalls the order into a new cart.
TEST_F(SavedOrdersTest, SavedCartComesBackToTheCentOnANewConnection) {
    fillCart();
    const QList<ProductModel> before = cart->orderLines();
    // The amount due is taken before saving, since saving empties the cart and the recall has to
    // reach this same figure.
    const double due = cart->cartTotalAmount();
    ASSERT_EQ(before.size(), 3);
    // The pens are at index 0 and have a tier price, which proves the tier was applied before
    // saving.
    ASSERT_GT(before.at(0).discountedPrice, 0) << "the pens carry their tier price";

    const SavedOrder saved = SavedOrders::saveOrder(*cart);

    // One order row, one item row per line; the upload columns stay unused; the cart is free.
    EXPECT_TRUE(cart->orderLines().isEmpty());
    EXPECT_EQ(cart->orderNotes(), QString());
    const auto order = BaseRepository(testDatabase(), QStringLiteral("SaveOrders"))
                           .rawQuery(QStringLiteral("SELECT * FROM SaveOrders"));
    ASSERT_EQ(order.size(), 1);
    EXPECT_EQ(order.first().value(QStringLiteral("id")).toLongLong(), saved.id);
    EXPECT_EQ(order.first().value(QStringLiteral("custCode")).toString(), QStringLiteral("C1"));
    EXPECT_EQ(order.first().value(QStringLiteral("paymenttype")).toString(), QStringLiteral("CARD"));
    EXPECT_EQ(order.first().value(QStringLiteral("username")).toString(), QStringLiteral("alice"));
    // The transaction time comes from the fixture's fixed clock and is stored as text with
    // milliseconds, so the exact string can be compared.
    EXPECT_EQ(order.first().value(QStringLiteral("transactionDateTime")).toString(),
              QStringLiteral("2025-03-07T09:05:03.412"));
    EXPECT_EQ(order.first().value(QStringLiteral("isSent")).toInt(), 0);
    for (const char* unused : {"sentAt", "errorMessage", "errorAt"})
        EXPECT_TRUE(order.first().value(QString::fromLatin1(unused)).isNull()) << unused;
    EXPECT_EQ(rows(QStringLiteral("SELECT COUNT(*) FROM OrderItems WHERE orderid = %1").arg(saved.id)), 3);
    // Every item row must hold its discount matrix as SQLite text; a NULL or a blob would also
    // count as not text here and fail.
    EXPECT_EQ(rows(QStringLiteral("SELECT COUNT(*) FROM OrderItems WHERE typeof(p_discountMatrix) <> 'text'")), 0);

    // A restart: the connection and the cart are gone; a new cart on a new connection recalls the order.
    const QString path = testDatabase().openPath();
    // The cart is destroyed before the connection it was built on is closed.
    cart.reset();
    testDatabase().close();
    testDatabase().openAt(path);
    cart = std::make_unique<CartProvider>(*prefs, testDatabase());
    // The new cart needs the test clock again, otherwise later timestamps would follow the real
    // time.
    cart->setClock([this] { return now; });

    ASSERT_EQ(SavedOrders::listSavedOrders(testDatabase()).size(), 1);
    // The listed total is compared through formatMoney, so it must only match the cart total to
    // the cent.
    EXPECT_EQ(formatMoney(SavedOrders::listSavedOrders(testDatabase()).first().total), formatMoney(due));
    const RecallResult result = SavedOrders::recallOrder(*cart, saved.id, RecallMode::AddToCart);

    expectSameLines(cart->orderLines(), before);
    EXPECT_EQ(cart->cartTotalAmount(), due);
    EXPECT_EQ(formatMoney(cart->cartTotalAmount()), formatMoney(due));
    EXPECT_EQ(result.linesRecalled, 3);
    EXPECT_EQ(result.message(), QString()) << result.message().toStdString();
    ASSERT_TRUE(cart->selectedCustomer);
    EXPECT_EQ(cart->selectedCustomer->Cust_code, QStringLiteral("C1"));
    EXPECT_EQ(cart->selectedPaymentType(), QStringLiteral("CARD"));
    EXPECT_EQ(cart->orderNotes(), QStringLiteral("Table 4, no onions"));
    // A successful recall removes the order row and all of its item rows.
    EXPECT_EQ(SavedOrders::countSavedOrders(testDatabase()), 0);
    EXPECT_EQ(rows(QStringLiteral("SELECT COUNT(*) FROM OrderItems")), 0);

    // The recalled lines sell like any others: a further pen re-prices its line from the saved state.
    cart->addToCart(pens, 1);
    // One more pen joins the recalled pen line, which now holds 6 + 1 = 7, instead of opening a
    // new line.
    EXPECT_DOUBLE_EQ(cart->orderLines().first().p_Quantity, 7);
}

// After saving, the cheddar is deleted from the catalogue and the pen price is raised from 1.99 to
// 2.49. The recall must leave out the cheddar, keep 1.99 for the pens, report both in the message,
// and still consume the saved order.
TEST_F(SavedOrdersTest, GoneProductIsLeftOutAndAChangedPriceKeepsTheSavedOne) {
    cart->addToCart(latte, 2);
    cart->addToCart(cheddar, 1);
    cart->addToCart(pens, 1);
    const SavedOrder saved = SavedOrders::saveOrder(*cart);

    // A catalogue sync later: the cheddar is gone and the pens cost more.
    BaseRepository(testDatabase(), QStringLiteral("Products"))
        .rawQuery(QStringLiteral("DELETE FROM Products WHERE p_code = 'P2'"));
    BaseRepository(testDatabase(), QStringLiteral("Products"))
        .rawQuery(QStringLiteral("UPDATE Products SET p_price = 2.49 WHERE p_code = 'P3'"));

    const RecallResult result = SavedOrders::recallOrder(*cart, saved.id, RecallMode::AddToCart);

    ASSERT_EQ(cart->orderLines().size(), 2);
    EXPECT_EQ(cart->orderLines().at(0).p_code, QStringLiteral("P3"));
    EXPECT_EQ(cart->orderLines().at(0).p_price, 1.99);
    EXPECT_EQ(cart->orderLines().at(1).p_code, QStringLiteral("P1"));
    EXPECT_EQ(result.missingProducts, QStringList{QStringLiteral("Product P2")});
    ASSERT_EQ(result.priceChanges.size(), 1);
    EXPECT_EQ(result.priceChanges.first().name, QStringLiteral("Product P3"));
    EXPECT_EQ(result.message(), QStringLiteral("No longer in the catalogue, left out: Product P2. Price changed since "
                                               "saving, saved price kept: Product P3 1.99 (now 2.49)"));
    EXPECT_EQ(SavedOrders::countSavedOrders(testDatabase()), 0);
}

// The first round merges the saved order into a cart that holds a latte and a P4; the second
// recalls the three-line result with SaveCartFirst.
TEST_F(SavedOrdersTest, RecallIntoACartThatHoldsLines) {
    cart->addToCart(latte, 2);
    cart->addToCart(cheddar, 1);
    cart->setSelectedCustomer(customer(QStringLiteral("C1")));
    const SavedOrder saved = SavedOrders::saveOrder(*cart);

    for (const RecallMode mode : {RecallMode::AddToCart, RecallMode::SaveCartFirst}) {
        SCOPED_TRACE(mode == RecallMode::AddToCart ? "add to it" : "save it first");
        // In the second round the only order listed is the one saved at the end of the first
        // round, so first() picks it.
        const qint64 id =
            mode == RecallMode::AddToCart ? saved.id : SavedOrders::listSavedOrders(testDatabase()).first().id;
        cart->clearCart();
        cart->addToCart(latte, 1);
        cart->addToCart(product(QStringLiteral("P4"), 7), 1);

        SavedOrders::recallOrder(*cart, id, mode);

        QMap<QString, double> quantities;
        for (const ProductModel& line : cart->orderLines())
            quantities[line.p_code] += line.p_Quantity;
        if (mode == RecallMode::AddToCart) {
            // The latte joins its line; the saved lines come first, the cart's own follow.
            EXPECT_EQ(cart->orderLines().size(), 3);
            // The cart's single latte joins the two saved ones: 2 + 1 = 3.
            EXPECT_EQ(quantities, (QMap<QString, double>{{"P1", 3}, {"P2", 1}, {"P4", 1}}));
            EXPECT_EQ(cart->orderLines().last().p_code, QStringLiteral("P4"));
            EXPECT_EQ(SavedOrders::countSavedOrders(testDatabase()), 0);
            // Put the three lines aside again for the second round.
            SavedOrders::saveOrder(*cart);
        } else {
            // The cart's two lines became an order of their own; the cart holds the recalled order only.
            EXPECT_EQ(quantities, (QMap<QString, double>{{"P1", 3}, {"P2", 1}, {"P4", 1}}));
            const QList<SavedOrderSummary> left = SavedOrders::listSavedOrders(testDatabase());
            ASSERT_EQ(left.size(), 1);
            // The only order left is the cart's own latte and P4, saved before the recall, with 1
            // + 1 = 2 pieces in total.
            EXPECT_EQ(left.first().lineCount, 2);
            const QList<OrderItemModel> items = SaveOrderRepository(testDatabase()).getOrderItems(left.first().id);
            ASSERT_EQ(items.size(), 2);
            EXPECT_DOUBLE_EQ(items.at(0).product.p_Quantity + items.at(1).product.p_Quantity, 2);
        }
    }
}

// Saves three one-latte orders for C1, C2 and C3, moving the clock 60 seconds between them so
// their times differ and the list order is defined.
TEST_F(SavedOrdersTest, ListIsNewestFirstAndSearchesByCustomer) {
    QList<qint64> ids;
    for (const char* code : {"C1", "C2", "C3"}) {
        cart->addToCart(latte, 1);
        cart->setSelectedCustomer(customer(QString::fromLatin1(code)));
        ids << SavedOrders::saveOrder(*cart).id;
        now = now.addSecs(60);
    }
    QList<qint64> listed;
    for (const SavedOrderSummary& s : SavedOrders::listSavedOrders(testDatabase()))
        listed << s.id;
    EXPECT_EQ(listed, (QList<qint64>{ids[2], ids[1], ids[0]}));

    // A lower-case search still finds the customer named "Customer C2", so the match ignores case.
    const QList<SavedOrderSummary> found = SavedOrders::listSavedOrders(testDatabase(), QStringLiteral("customer c2"));
    ASSERT_EQ(found.size(), 1);
    EXPECT_EQ(found.first().customerName, QStringLiteral("Customer C2"));
    EXPECT_EQ(found.first().username, QStringLiteral("alice"));
    EXPECT_EQ(found.first().lineCount, 1);
    // One latte at 3.20 plus 20 % tax is 3.20 + 0.64 = 3.84.
    EXPECT_EQ(formatMoney(found.first().total), QStringLiteral("3.84"));
    EXPECT_TRUE(SavedOrders::listSavedOrders(testDatabase(), QStringLiteral("nobody")).isEmpty());
}

TEST_F(SavedOrdersTest, NothingToSaveOrRecallChangesNothing) {
    // An empty cart cannot be saved, and the failure writes no order.
    EXPECT_THROW(SavedOrders::saveOrder(*cart), std::logic_error);
    EXPECT_EQ(SavedOrders::countSavedOrders(testDatabase()), 0);

    cart->addToCart(latte, 1);
    // Order 4711 does not exist. Even with SaveCartFirst, the cart's line must not be saved or
    // cleared before the recall fails.
    EXPECT_THROW(SavedOrders::recallOrder(*cart, 4711, RecallMode::SaveCartFirst), std::runtime_error);
    EXPECT_EQ(cart->orderLines().size(), 1) << "a recall of an order that is gone leaves the cart alone";
    EXPECT_EQ(SavedOrders::countSavedOrders(testDatabase()), 0);

    // While a payment is in progress saving throws, and the cart keeps its line once the flag is
    // cleared.
    cart->setPaymentInProgress(true);
    EXPECT_THROW(SavedOrders::saveOrder(*cart), std::logic_error);
    cart->setPaymentInProgress(false);
    EXPECT_EQ(cart->orderLines().size(), 1);
}

TEST_F(SavedOrdersTest, AccountChangeClearsThemWithTheOtherLocalData) {
    cart->addToCart(latte, 1);
    SavedOrders::saveOrder(*cart);
    ASSERT_EQ(SavedOrders::countSavedOrders(testDatabase()), 1);
    // Clearing all local data must remove both the orders and their item rows.
    DatabaseManager::clearAllData(testDatabase());
    EXPECT_EQ(SavedOrders::countSavedOrders(testDatabase()), 0);
    EXPECT_EQ(rows(QStringLiteral("SELECT COUNT(*) FROM OrderItems")), 0);
}

// Records what it is asked to print.
class RecordingPrinter : public ReceiptPrinter {
public:
    // One entry per saved-order ticket, holding the reference, the line count and the notes.
    QStringList tickets;
    QCoro::Task<> printReceipt(StoredSale) override { co_return; }
    QCoro::Task<> printOrder(StoredSale) override { co_return; }
    QCoro::Task<> printRefundReceipt(StoredSale) override { co_return; }
    QCoro::Task<> printSavedOrder(QList<ProductModel> lines, QString reference, QString, std::optional<CustomerModel>,
                                  QString notes) override {
        // The third string and the customer are ignored; only what the test compares is recorded.
        tickets << QStringLiteral("%1 %2 lines %3").arg(reference).arg(lines.size()).arg(notes);
        co_return;
    }
};

// A ticket is printed only when PrintSaveOrder is set to true and the order printer address is not
// empty; the order is saved in every case.
TEST_F(SavedOrdersTest, TicketIsPrintedOnlyWhenAskedForAndAnOrderPrinterIsSet) {
    struct Case {
        std::optional<bool> printSaveOrder;
        QString address;
        bool printed;
    };
    for (const Case& c :
         {Case{std::nullopt, QStringLiteral("10.0.0.9"), false}, Case{false, QStringLiteral("10.0.0.9"), false},
          Case{true, QString(), false}, Case{true, QStringLiteral("10.0.0.9"), true}}) {
        SCOPED_TRACE(c.address.toStdString() + (c.printSaveOrder ? (*c.printSaveOrder ? " on" : " off") : " unset"));
        // The key is removed first so that a value set by an earlier case cannot leak into the
        // unset case.
        prefs->remove(QString::fromLatin1(PrefKeys::PrintSaveOrder));
        if (c.printSaveOrder)
            prefs->setBool(QString::fromLatin1(PrefKeys::PrintSaveOrder), *c.printSaveOrder);
        prefs->setString(QString::fromLatin1(PrefKeys::OrderprinterAddress), c.address);
        RecordingPrinter printer;
        cart->addToCart(latte, 1);
        cart->setOrderNotes(QStringLiteral("pick up at 5"));
        // awaitTask runs the coroutine to the end, so the printer has been called, or skipped,
        // before the check.
        awaitTask(SavedOrders::saveOrderAndPrint(*cart, &printer));
        EXPECT_EQ(printer.tickets.size(), c.printed ? 1 : 0);
        if (c.printed) {
            EXPECT_EQ(printer.tickets.first(), QStringLiteral("20250307090503 1 lines pick up at 5"));
        }
        EXPECT_TRUE(cart->orderLines().isEmpty());
    }
    // Four cases, four saves: the order is stored whether or not a ticket is printed.
    EXPECT_EQ(SavedOrders::countSavedOrders(testDatabase()), 4);
}

// A helper process saves orders of 50 lines one after the other and is killed while it does; whatever it had
// reached, every saved order is whole and no line is left without its order.
TEST(SavedOrdersCrashTest, KilledWhileSavingLeavesWholeOrdersOnly) {
    // The helper and this test share one database file and one preferences file in a temporary
    // directory.
    testsupport::ScopedDataDir dir;
    const QString db = dir.file(QStringLiteral("app_database.db"));

    QProcess till;
    till.setProcessChannelMode(QProcess::SeparateChannels);
    till.start(QStringLiteral(SELLING_CRASH_HELPER),
               {QStringLiteral("save"), db, dir.file(QStringLiteral("preferences.ini"))});
    ASSERT_TRUE(till.waitForStarted());
    QStringList reported;
    // Reads whatever lines are ready on each poll, until the helper has reported at least five
    // saved orders; on timeout the helper's stderr is shown.
    ASSERT_TRUE(testsupport::waitUntil([&] {
        while (till.canReadLine())
            reported << QString::fromLatin1(till.readLine()).trimmed();
        return reported.size() >= 5;
    })) << till.readAllStandardError().data();
    till.kill(); // SIGKILL in the middle of the next save
    ASSERT_TRUE(till.waitForFinished());

    // The file is reopened in this process after the helper has died, so only what SQLite
    // committed is seen.
    testDatabase().openAt(db);
    BaseRepository repo(testDatabase(), QStringLiteral("SaveOrders"));
    for (const QString& line : reported) {
        ASSERT_TRUE(line.startsWith(QStringLiteral("SAVED "))) << line.toStdString();
        // Each id the helper reported must exist exactly once: a save reported as done must never
        // be lost.
        EXPECT_EQ(repo.rawQuery(QStringLiteral("SELECT COUNT(*) AS n FROM SaveOrders WHERE id = ?"), {line.mid(6)})
                      .first()
                      .value(QStringLiteral("n"))
                      .toInt(),
                  1)
            << "reported saved, then lost: " << line.toStdString();
    }
    const auto sizes = repo.rawQuery(QStringLiteral(
        "SELECT s.id, (SELECT COUNT(*) FROM OrderItems i WHERE i.orderid = s.id) AS n FROM SaveOrders s"));
    // There may be more orders than reports, because an order can be committed before the helper
    // prints its line.
    EXPECT_GE(sizes.size(), reported.size());
    // Every order must have all 50 lines, so a save cut off halfway left no partial order behind.
    for (const QVariantMap& order : sizes)
        EXPECT_EQ(order.value(QStringLiteral("n")).toInt(), 50) << "order " << order.value("id").toLongLong();
    // No item row may point to an order that does not exist.
    EXPECT_EQ(repo.rawQuery(QStringLiteral("SELECT COUNT(*) AS n FROM OrderItems WHERE orderid NOT IN "
                                           "(SELECT id FROM SaveOrders)"))
                  .first()
                  .value(QStringLiteral("n"))
                  .toInt(),
              0);
    testDatabase().close();
}

} // namespace
