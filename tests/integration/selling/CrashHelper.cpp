// A till process for the crash-safety tests, which kill it (SIGKILL) at a chosen moment, as a power cut or a crash
// would. Both modes open the database and preferences they are given and serve customer C1 as alice.
//
//   pay   stores one cash sale through ProcessPayment, says "STORED id", then hangs until it is killed: the test
//         kills it the moment the sale is reported stored.
//   save  saves orders of 50 lines one after the other, saying "SAVED id" after each, until it is killed: the test
//         kills it while a save is under way.
#include "models/CustomerModel.h"
#include "selling/CartProvider.h"
#include "selling/PaymentProcess.h"
#include "selling/SavedOrders.h"
#include "store/AppDatabase.h"
#include "store/Preferences.h"
#include "support/TestDatabase.h"

#include <QCoreApplication>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <thread>

namespace {

[[noreturn]] void payThenHang(CartProvider& cart) {
    ProductModel pen;
    pen.p_code = QStringLiteral("P1");
    pen.p_name = QStringLiteral("Pen");
    pen.p_price = 2;
    cart.addToCart(pen, 3);
    cart.cashTendered = 10;

    const InvoiceModel sale = QCoro::waitFor(ProcessPayment(cart, nullptr));
    std::printf("STORED %lld\n", static_cast<long long>(sale.id.value_or(-1)));
    std::fflush(stdout);
    for (;;)
        std::this_thread::sleep_for(std::chrono::seconds(1));
}

[[noreturn]] void saveOrdersForever(CartProvider& cart) {
    for (int i = 0; i < 50; ++i) {
        ProductModel p;
        p.p_code = QStringLiteral("P%1").arg(i);
        p.p_name = QStringLiteral("Product %1").arg(i);
        p.p_price = 1 + i * 0.25;
        cart.addToCart(p, 1 + i % 3);
    }
    const QList<ProductModel> lines = cart.orderLines();
    // Nearly all of the time goes into saving: the cart is filled again in memory only.
    for (;;) {
        cart.setLines({lines, {}});
        const SavedOrder saved = SavedOrders::saveOrder(cart);
        std::printf("SAVED %lld\n", static_cast<long long>(saved.id));
        std::fflush(stdout);
    }
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const bool pay = argc == 4 && std::strcmp(argv[1], "pay") == 0;
    const bool save = argc == 4 && std::strcmp(argv[1], "save") == 0;
    if (!pay && !save) {
        std::fprintf(stderr, "usage: %s pay|save DATABASE PREFERENCES\n", argv[0]);
        return 2;
    }
    testDatabase().openAt(QString::fromLocal8Bit(argv[2]));
    Preferences prefs(QString::fromLocal8Bit(argv[3]));
    prefs.setString(PrefKeys::username, QStringLiteral("alice"));

    CartProvider cart(prefs, testDatabase());
    CustomerModel customer;
    customer.Cust_code = QStringLiteral("C1");
    cart.setSelectedCustomer(customer);
    if (pay)
        payThenHang(cart);
    saveOrdersForever(cart);
}
