// Saves orders of 50 lines one after the other, saying "SAVED id" after each, until it is killed: the test kills
// it while a save is under way, as a power cut or a crash would.
#include "selling/CartProvider.h"
#include "selling/SavedOrders.h"
#include "store/AppDatabase.h"
#include "store/Preferences.h"
#include "support/TestDatabase.h"

#include <QCoreApplication>
#include <cstdio>

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    if (argc != 3) {
        std::fprintf(stderr, "usage: %s DATABASE PREFERENCES\n", argv[0]);
        return 2;
    }
    testDatabase().openAt(QString::fromLocal8Bit(argv[1]));
    Preferences prefs(QString::fromLocal8Bit(argv[2]));
    prefs.setString(PrefKeys::username, QStringLiteral("alice"));

    CartProvider cart(prefs, testDatabase());
    CustomerModel customer;
    customer.Cust_code = QStringLiteral("C1");
    cart.selectedCustomer = customer;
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
