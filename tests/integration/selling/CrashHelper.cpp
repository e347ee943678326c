// Stores one cash sale through ProcessPayment, says so, and then hangs until it is killed: the test kills it
// the moment the sale is reported stored, as a power cut or a crash would.
#include "models/CustomerModel.h"
#include "selling/CartProvider.h"
#include "selling/PaymentProcess.h"
#include "store/AppDatabase.h"
#include "store/Preferences.h"
#include "support/TestDatabase.h"

#include <QCoreApplication>
#include <chrono>
#include <cstdio>
#include <thread>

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
