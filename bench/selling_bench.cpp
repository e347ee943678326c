// Speed of the selling core on a real database file: adding to a full cart, building a sale document and
// storing a sale against a large catalogue. Run with --benchmark_repetitions left to the defaults below; the
// medians are the figures to compare (targets: an add under 1 ms, a stored sale under 5 ms, saving and recalling
// an order of 50 lines under 5 ms each; the bare insert of the same 51 rows is their baseline).
#include "models/DiscountMatrixModel.h"
#include "models/ProductModel.h"
#include "models/ProductSalesModel.h"
#include "selling/CartProvider.h"
#include "selling/PaymentProcess.h"
#include "selling/SaleDocuments.h"
#include "selling/SavedOrders.h"
#include "store/AppDatabase.h"
#include "store/DiscountMatrixRepository.h"
#include "store/Preferences.h"
#include "store/ProductSalesRepository.h"
#include "store/ProductsRepository.h"

#include <QCoreApplication>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <memory>

// The till's database in this process: the one the till's code under measure reads and writes.
static AppDatabase& tillDatabase() {
    static AppDatabase* database = new AppDatabase;
    return *database;
}

namespace {

ProductModel catalogueProduct(int i) {
    ProductModel p;
    p.p_code = QStringLiteral("P%1").arg(i, 6, 10, QLatin1Char('0'));
    p.p_barcode = QStringLiteral("50%1").arg(i, 11, 10, QLatin1Char('0'));
    p.p_name = QStringLiteral("Product %1").arg(i);
    p.p_price = 1 + (i % 97) * 0.25;
    p.p_Taxamount = (i % 3) * 5;
    p.p_Quantity = 100;
    return p;
}

// A database with a catalogue of `products` products, two tiers for every tenth one and a sales tally.
struct Shop {
    explicit Shop(int products) {
        tillDatabase().openAt(dir.filePath(QStringLiteral("app_database.db")));
        prefs = std::make_unique<Preferences>(dir.filePath(QStringLiteral("preferences.ini")));
        prefs->setString(PrefKeys::username, QStringLiteral("bench"));
        QList<ProductModel> catalogue;
        QList<DiscountMatrixModel> tiers;
        QList<ProductSalesModel> sold;
        for (int i = 0; i < products; ++i) {
            catalogue.append(catalogueProduct(i));
            if (i % 10 == 0) {
                tiers.append({catalogue.last().p_code, QStringLiteral("qty"), 5, 10});
                tiers.append({catalogue.last().p_code, QStringLiteral("qty"), 10, 15});
            }
            if (i % 4 == 0)
                sold.append({catalogue.last().p_code, double(i % 50)});
        }
        ProductsRepository(tillDatabase()).addBatch(catalogue);
        DiscountMatrixRepository(tillDatabase()).addBatch(tiers);
        ProductSalesRepository(tillDatabase()).addOrUpdateProductSalesList(sold);
        cart = std::make_unique<CartProvider>(*prefs, tillDatabase());
        CustomerModel customer;
        customer.Cust_code = QStringLiteral("C1");
        cart->setSelectedCustomer(customer);
        cart->cashTendered = 1000;
    }
    ~Shop() {
        cart.reset();
        prefs.reset();
        tillDatabase().close();
    }
    void fill(int lines) {
        for (int i = 0; i < lines; ++i)
            cart->addToCart(catalogueProduct(i * 7), 1 + i % 3);
    }

    QTemporaryDir dir;
    std::unique_ptr<Preferences> prefs;
    std::unique_ptr<CartProvider> cart;
};

void BM_AddToCart_200Lines(benchmark::State& state) {
    Shop shop(10000);
    shop.fill(200);
    int i = 0;
    for (auto _ : state) {
        // One more piece of a line somewhere in the cart: find, tier read, re-price, move to the top.
        shop.cart->addToCart(catalogueProduct((i++ % 200) * 7));
    }
}
BENCHMARK(BM_AddToCart_200Lines)->Unit(benchmark::kMicrosecond)->Repetitions(5)->ReportAggregatesOnly(true);

void BM_GenerateInvoiceJson_50Lines(benchmark::State& state) {
    Shop shop(1000);
    shop.fill(50);
    for (auto _ : state) {
        auto doc = SaleDocuments::of(*shop.cart).invoice();
        benchmark::DoNotOptimize(doc.dump());
    }
}
BENCHMARK(BM_GenerateInvoiceJson_50Lines)->Unit(benchmark::kMicrosecond)->Repetitions(5)->ReportAggregatesOnly(true);

void BM_ProcessPayment_100kProducts(benchmark::State& state) {
    Shop shop(100000);
    for (auto _ : state) {
        state.PauseTiming();
        shop.fill(5);
        state.ResumeTiming();
        benchmark::DoNotOptimize(QCoro::waitFor(ProcessPayment(*shop.cart, nullptr)));
    }
}
BENCHMARK(BM_ProcessPayment_100kProducts)->Unit(benchmark::kMicrosecond)->Repetitions(5)->ReportAggregatesOnly(true);

void BM_SaveOrder_50Lines(benchmark::State& state) {
    Shop shop(100000);
    for (auto _ : state) {
        state.PauseTiming();
        shop.fill(50);
        state.ResumeTiming();
        benchmark::DoNotOptimize(SavedOrders::saveOrder(*shop.cart));
    }
}
BENCHMARK(BM_SaveOrder_50Lines)->Unit(benchmark::kMicrosecond)->Repetitions(5)->ReportAggregatesOnly(true);

void BM_RecallOrder_50Lines(benchmark::State& state) {
    Shop shop(100000);
    for (auto _ : state) {
        state.PauseTiming();
        shop.fill(50);
        const qint64 id = SavedOrders::saveOrder(*shop.cart).id;
        state.ResumeTiming();
        benchmark::DoNotOptimize(SavedOrders::recallOrder(*shop.cart, id, RecallMode::AddToCart));
        state.PauseTiming();
        shop.cart->clearCart();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_RecallOrder_50Lines)->Unit(benchmark::kMicrosecond)->Repetitions(5)->ReportAggregatesOnly(true);

// Baseline: the same 51 rows (one order, 50 lines) inserted in one transaction with bare prepared statements.
void BM_BareInsert_51Rows(benchmark::State& state) {
    Shop shop(100000);
    QSqlDatabase db = tillDatabase().db();
    for (auto _ : state) {
        QSqlQuery q(db);
        q.exec(QStringLiteral("BEGIN"));
        q.prepare(QStringLiteral("INSERT INTO SaveOrders (transactionDateTime, saveOrderData, paymenttype, isSent)"
                                 " VALUES (?, ?, ?, 0)"));
        q.addBindValue(QStringLiteral("2025-03-07T09:05:03.412"));
        q.addBindValue(QStringLiteral("{}"));
        q.addBindValue(QStringLiteral("CASH"));
        q.exec();
        const qint64 id = q.lastInsertId().toLongLong();
        QSqlQuery item(db);
        item.prepare(QStringLiteral("INSERT INTO OrderItems (orderid, p_code, p_name, p_price, p_Quantity,"
                                    " p_Taxamount, p_discountMatrix, timestamp) VALUES (?, ?, ?, ?, ?, ?, ?, ?)"));
        for (int i = 0; i < 50; ++i) {
            const ProductModel p = catalogueProduct(i * 7);
            item.addBindValue(id);
            item.addBindValue(p.p_code);
            item.addBindValue(p.p_name);
            item.addBindValue(p.p_price);
            item.addBindValue(1 + i % 3);
            item.addBindValue(p.p_Taxamount);
            item.addBindValue(QStringLiteral("{}"));
            item.addBindValue(QStringLiteral("2025-03-07T09:05:03.412"));
            item.exec();
        }
        q.exec(QStringLiteral("COMMIT"));
    }
}
BENCHMARK(BM_BareInsert_51Rows)->Unit(benchmark::kMicrosecond)->Repetitions(5)->ReportAggregatesOnly(true);

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
