// Catalogue-sized store operations: storing a 100,000-product download and reading it back for the grid.
#include "store/AppDatabase.h"
#include "store/ProductSalesRepository.h"
#include "store/ProductsRepository.h"

#include <QCoreApplication>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

namespace {

QList<ProductModel> catalogue(int n) {
    QList<ProductModel> out;
    out.reserve(n);
    for (int i = 0; i < n; ++i) {
        ProductModel p;
        p.p_code = QStringLiteral("P%1").arg(i);
        p.p_barcode = QStringLiteral("50%1").arg(i, 10, 10, QLatin1Char('0'));
        p.p_name = QStringLiteral("Product %1").arg(i);
        p.p_Category = QStringLiteral("Cat%1").arg(i % 40);
        p.p_price = 1 + i % 100;
        out.append(p);
    }
    return out;
}

struct Store {
    QTemporaryDir dir;
    Store() { AppDatabase::instance().openAt(dir.filePath(QStringLiteral("bench.db"))); }
    ~Store() { AppDatabase::instance().close(); }
};

void BM_AddBatch100k(benchmark::State& state) {
    const auto products = catalogue(100000);
    for (auto _ : state) {
        Store store;
        ProductsRepository().addBatch(products);
    }
}

void BM_GetAllProductModels100k(benchmark::State& state) {
    Store store;
    ProductsRepository repo;
    repo.addBatch(catalogue(100000));
    QList<ProductSalesModel> sold;
    for (int i = 0; i < 1000; ++i)
        sold.append({QStringLiteral("P%1").arg(i * 7), double(i % 13)});
    ProductSalesRepository().addOrUpdateProductSalesList(sold);
    for (auto _ : state) {
        benchmark::DoNotOptimize(repo.getAllProductModels().size());
    }
}

void BM_GetAllProductsRows100k(benchmark::State& state) {
    Store store;
    ProductsRepository repo;
    repo.addBatch(catalogue(100000));
    for (auto _ : state)
        benchmark::DoNotOptimize(repo.getAllProducts().size());
}

void BM_FindByBarcode(benchmark::State& state) {
    Store store;
    ProductsRepository repo;
    repo.addBatch(catalogue(100000));
    for (auto _ : state)
        benchmark::DoNotOptimize(repo.findbyProductBarCode(QStringLiteral("500000054321")).size());
}

} // namespace

BENCHMARK(BM_AddBatch100k)->Unit(benchmark::kMillisecond)->Iterations(2);
BENCHMARK(BM_GetAllProductModels100k)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_GetAllProductsRows100k)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_FindByBarcode)->Unit(benchmark::kMicrosecond);

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    return 0;
}
