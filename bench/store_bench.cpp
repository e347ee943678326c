// Catalogue-sized store operations, each beside a baseline doing the same work straight through SQLite's C API in
// the same run: storing a download's products with twice as many discount tiers, reading all products back as
// records, the scanner's barcode look-up, a filtered search read whole, and the first page of the grid's searches
// and filters. Every benchmark times both sides alternately (so a busy machine slows both alike) and reports its own
// median ("Time", manual timing), the baseline's median ("raw_ms" or "raw_us") and the ratio of the two ("x_raw").
// Each runs at 10,000, 100,000 and 1,000,000 products (the benchmark's argument), or at the sizes given in
// QUILLMART_BENCH_PRODUCTS (see BenchSizes.h).
#include "BenchSizes.h"
#include "store/AppDatabase.h"
#include "store/DiscountMatrixRepository.h"
#include "store/ProductSalesRepository.h"
#include "store/ProductsRepository.h"

#include <QCoreApplication>
#include <QSqlDriver>
#include <QTemporaryDir>
#include <algorithm>
#include <benchmark/benchmark.h>
#include <chrono>
#include <sqlite3.h>
#include <string>
#include <time.h>
#include <unordered_map>
#include <vector>

// The till's database in this process: the one the till's code under measure reads and writes.
static AppDatabase& tillDatabase() {
    static AppDatabase* database = new AppDatabase;
    return *database;
}

namespace {

// The products from (numbered from 0) up to n.
QList<ProductModel> catalogue(int n, int from = 0) {
    static const char* colors[] = {"f4a261", "2a9d8f", "e76f51", "264653", "6d4c41", "8ab17d", "e9c46a", "457b9d"};
    QList<ProductModel> out;
    out.reserve(n - from);
    for (int i = from; i < n; ++i) {
        ProductModel p;
        p.p_code = QStringLiteral("P%1").arg(i);
        p.p_barcode = QStringLiteral("50%1").arg(i, 10, 10, QLatin1Char('0'));
        p.p_name = QStringLiteral("Product %1").arg(i);
        p.p_desc = QStringLiteral("Item %1 of the shop").arg(i);
        p.p_Category = QStringLiteral("Cat%1").arg(i % 40);
        p.p_price = 1 + i % 100;
        p.p_Quantity = i % 97;
        p.p_Taxamount = (i % 3) * 10;
        p.p_category_color = QLatin1String(colors[i % 8]);
        p.p_category_TEXT_color = QStringLiteral("ffffff");
        p.p_salescategoryName = QStringLiteral("Sales%1").arg(i % 5);
        p.p_salesoptionName = QStringLiteral("null");
        out.append(p);
    }
    return out;
}

QList<DiscountMatrixModel> tiers(const QList<ProductModel>& products) {
    QList<DiscountMatrixModel> out;
    out.reserve(products.size() * 2);
    for (const auto& p : products) {
        out.append({p.p_code, QStringLiteral("Retail"), 5, 2.5});
        out.append({p.p_code, QStringLiteral("Retail"), 10, 5});
    }
    return out;
}

sqlite3* appConnection() {
    const QVariant handle = tillDatabase().db().driver()->handle();
    return *static_cast<sqlite3* const*>(handle.constData());
}

double seconds(std::chrono::steady_clock::time_point from) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - from).count();
}

double median(std::vector<double> v) {
    if (v.empty())
        return 0;
    std::sort(v.begin(), v.end());
    return v.size() % 2 ? v[v.size() / 2] : (v[v.size() / 2 - 1] + v[v.size() / 2]) / 2;
}

// Collects both sides' times; the benchmark's own time is the store's, the counters give the baseline and ratio.
struct Pair {
    std::vector<double> store, raw;
    void report(benchmark::State& state, double unit, const char* rawName) {
        const double s = median(store), r = median(raw);
        state.counters[rawName] = r * unit;
        state.counters["store_med"] = s * unit;
        state.counters["x_raw"] = r > 0 ? s / r : 0;
    }
};

struct Store {
    QTemporaryDir dir;
    Store() { tillDatabase().openAt(dir.filePath(QStringLiteral("bench.db"))); }
    ~Store() { tillDatabase().close(); }
};

// A product as plain C++ values: what the baselines read into.
struct RawProduct {
    std::string text[13];
    double number[6] = {};
};

// Reads the current row from column first on.
void readRaw(sqlite3_stmt* stmt, RawProduct& out, int first = 0) {
    const int n = sqlite3_column_count(stmt);
    int t = 0, d = 0;
    for (int i = first; i < n; ++i) {
        const int type = sqlite3_column_type(stmt, i);
        if ((type == SQLITE_FLOAT || type == SQLITE_INTEGER) && d < 6) {
            out.number[d++] = sqlite3_column_double(stmt, i);
        } else if (t < 13) {
            const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(stmt, i));
            out.text[t++].assign(text ? text : "", size_t(sqlite3_column_bytes(stmt, i)));
        }
    }
}

sqlite3_stmt* prepareRaw(sqlite3* db, const char* sql) {
    sqlite3_stmt* stmt = nullptr;
    if (sqlite3_prepare_v2(db, sql, -1, &stmt, nullptr) != SQLITE_OK)
        throw std::runtime_error(sqlite3_errmsg(db));
    return stmt;
}

// The plain form of a grid query: bound LIKE patterns, every row read into raw records, nothing kept.
void readAllRaw(sqlite3* db, const char* sql, const std::vector<QByteArray>& patterns) {
    sqlite3_stmt* stmt = prepareRaw(db, sql);
    for (size_t i = 0; i < patterns.size(); ++i)
        sqlite3_bind_text(stmt, int(i) + 1, patterns[i].constData(), int(patterns[i].size()), SQLITE_TRANSIENT);
    std::vector<RawProduct> out;
    while (sqlite3_step(stmt) == SQLITE_ROW)
        readRaw(stmt, out.emplace_back());
    sqlite3_finalize(stmt);
    benchmark::DoNotOptimize(out.size());
}

// Baselines of the batch insert: the same rows bound and inserted with one prepared statement per table in one
// transaction, on the store's own connection to a fresh database, into the same tables and their indexes; without
// the search index (the catalogue as stored before there was one), or with the search index filled for all the
// products in one statement after them (withIndex: the same work as the store's, done the cheapest way known).
void rawInsert(const QList<ProductModel>& products, const QList<DiscountMatrixModel>& discountTiers, bool withIndex) {
    sqlite3* db = appConnection();
    for (const char* trigger : {"ProductSearch_insert", "ProductSearch_update", "ProductSearch_delete"})
        sqlite3_exec(db, (std::string("DROP TRIGGER IF EXISTS ") + trigger).c_str(), nullptr, nullptr, nullptr);
    if (!withIndex)
        sqlite3_exec(db, "DROP TABLE ProductSearch", nullptr, nullptr, nullptr);
    sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr);
    sqlite3_stmt* p = prepareRaw(
        db, "INSERT INTO Products (p_code, p_barcode, p_name, p_desc, p_price, p_Category, p_Quantity, p_Taxamount, "
            "p_Locationcode, p_Discount, p_quantity_breakup, p_category_color, p_category_text_color, "
            "p_serialnumberscount, p_controlled, p_serialised, p_salescategoryName, p_salesoptionName) "
            "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)");
    auto text = [](sqlite3_stmt* s, int i, const QString& v) {
        const QByteArray u = v.toUtf8();
        sqlite3_bind_text(s, i, u.constData(), int(u.size()), SQLITE_TRANSIENT);
    };
    for (const auto& x : products) {
        text(p, 1, x.p_code);
        text(p, 2, x.p_barcode);
        text(p, 3, x.p_name);
        text(p, 4, x.p_desc.value_or(QString()));
        sqlite3_bind_double(p, 5, x.p_price);
        text(p, 6, x.p_Category);
        sqlite3_bind_double(p, 7, x.p_Quantity);
        sqlite3_bind_double(p, 8, x.p_Taxamount);
        text(p, 9, x.p_Locationcode);
        sqlite3_bind_double(p, 10, x.p_Discount);
        sqlite3_bind_double(p, 11, x.p_quantity_breakup);
        text(p, 12, x.p_category_color);
        text(p, 13, x.p_category_TEXT_color);
        sqlite3_bind_int64(p, 14, x.p_serialnumberscount);
        sqlite3_bind_int64(p, 15, x.p_controlled);
        sqlite3_bind_int64(p, 16, x.p_serialised);
        text(p, 17, x.p_salescategoryName);
        text(p, 18, x.p_salesoptionName);
        sqlite3_step(p);
        sqlite3_reset(p);
    }
    sqlite3_finalize(p);
    sqlite3_stmt* d =
        prepareRaw(db, "INSERT INTO DiscountMatrix (p_code, discountCategory, quantityBreak, discountRate) "
                       "VALUES (?, ?, ?, ?)");
    for (const auto& x : discountTiers) {
        text(d, 1, x.p_code);
        text(d, 2, x.discountCategory);
        sqlite3_bind_double(d, 3, x.quantityBreak);
        sqlite3_bind_double(d, 4, x.discountRate);
        sqlite3_step(d);
        sqlite3_reset(d);
    }
    sqlite3_finalize(d);
    if (withIndex)
        sqlite3_exec(db,
                     "INSERT INTO ProductSearch(rowid, words) SELECT rowid, lower(coalesce(p_name, '') || char(1) || "
                     "coalesce(p_desc, '') || char(1, 1)) FROM Products",
                     nullptr, nullptr, nullptr);
    sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
}

struct SellingStore;
std::unique_ptr<SellingStore>& sellingStoreHolder();

// The processor time this process has used, in seconds: unlike the wall time, it does not grow while other work
// on the machine holds the cores.
double processorSeconds() {
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return double(t.tv_sec) + double(t.tv_nsec) * 1e-9;
}

// A catalogue download stored: the products and twice as many discount tiers, each list in one batch. Beside the
// wall times, the processor times of the store and of the bare baseline ("cpu_x_raw"), the firmer ratio when the
// load moves during a run.
void BM_AddBatchProductsAndTiers(benchmark::State& state) {
    sellingStoreHolder().reset();
    const auto products = catalogue(int(state.range(0)));
    const auto discountTiers = tiers(products);
    Pair pair;
    std::vector<double> indexed, storeCpu, rawCpu;
    for (auto _ : state) {
        for (const bool withIndex : {false, true}) {
            Store store;
            const auto start = std::chrono::steady_clock::now();
            const double cpu = processorSeconds();
            rawInsert(products, discountTiers, withIndex);
            (withIndex ? indexed : pair.raw).push_back(seconds(start));
            if (!withIndex)
                rawCpu.push_back(processorSeconds() - cpu);
        }
        Store store;
        const auto start = std::chrono::steady_clock::now();
        const double cpu = processorSeconds();
        ProductsRepository(tillDatabase()).addBatch(products);
        DiscountMatrixRepository(tillDatabase()).addBatch(discountTiers);
        pair.store.push_back(seconds(start));
        storeCpu.push_back(processorSeconds() - cpu);
        state.SetIterationTime(pair.store.back());
    }
    pair.report(state, 1e3, "raw_ms");
    const double i = median(indexed);
    state.counters["raw_indexed_ms"] = i * 1e3;
    state.counters["x_raw_indexed"] = i > 0 ? median(pair.store) / i : 0;
    const double c = median(rawCpu);
    state.counters["cpu_x_raw"] = c > 0 ? median(storeCpu) / c : 0;
}

// A till that has been selling: the catalogue, 1,000 products with sales figures.
struct SellingStore : Store {
    int size;
    explicit SellingStore(int n) : size(n) {
        // In slices, so that the catalogue's records are not all held at once.
        for (int from = 0; from < n; from += 100000)
            ProductsRepository(tillDatabase()).addBatch(catalogue(std::min(n, from + 100000), from));
        // As a catalogue download leaves it.
        ProductsRepository(tillDatabase()).compactSearchIndex();
        QList<ProductSalesModel> sold;
        for (int i = 0; i < 1000; ++i)
            sold.append({QStringLiteral("P%1").arg(i * 7), double(i % 13)});
        ProductSalesRepository(tillDatabase()).addOrUpdateProductSalesList(sold);
    }
};

std::unique_ptr<SellingStore>& sellingStoreHolder() {
    static std::unique_ptr<SellingStore> store;
    return store;
}

// The selling till of n products, kept for the benchmarks that follow at the same size.
SellingStore& sellingStore(int n) {
    auto& store = sellingStoreHolder();
    if (!store || store->size != n) {
        store.reset();
        store = std::make_unique<SellingStore>(n);
    }
    return *store;
}

// Every product as a full record in popularity order: best sellers first by figure, equal figures and the
// never sold in catalogue (row) order. Two baselines through the C API, each reading the same rows in the same
// order into plain C++ values: "raw_ms", the one statement that joins the sales figures to the catalogue and
// sorts all of it; "raw_plan_ms", the plan the store follows (the products with a figure ranked from the figures'
// side, then the catalogue read once in row order, each sold product put in its place at the front). Every side's
// result is freed after its time is taken.
void BM_GetAllProductModels(benchmark::State& state) {
    const int catalogueSize = int(state.range(0));
    sellingStore(catalogueSize);
    ProductsRepository repo(tillDatabase());
    Pair pair;
    std::vector<double> plan;
    sqlite3* db = appConnection();
    qsizetype rows = 0;
    for (auto _ : state) {
        {
            const auto start = std::chrono::steady_clock::now();
            sqlite3_stmt* stmt = prepareRaw(db, "SELECT p.*, ps.total_quantity_sold FROM Products p "
                                                "LEFT JOIN ProductSales ps ON p.p_code = ps.product_code "
                                                "ORDER BY ps.total_quantity_sold DESC NULLS LAST, p.rowid");
            std::vector<RawProduct> out;
            out.reserve(catalogueSize);
            while (sqlite3_step(stmt) == SQLITE_ROW)
                readRaw(stmt, out.emplace_back());
            sqlite3_finalize(stmt);
            benchmark::DoNotOptimize(out.size());
            pair.raw.push_back(seconds(start));
        }
        {
            const auto start = std::chrono::steady_clock::now();
            std::vector<std::pair<sqlite3_int64, size_t>> places; // row id, place
            sqlite3_stmt* ranked = prepareRaw(
                db, "SELECT p.rowid FROM ProductSales ps CROSS JOIN Products p ON p.p_code = ps.product_code "
                    "WHERE ps.total_quantity_sold IS NOT NULL ORDER BY ps.total_quantity_sold DESC, p.rowid");
            while (sqlite3_step(ranked) == SQLITE_ROW)
                places.emplace_back(sqlite3_column_int64(ranked, 0), places.size());
            sqlite3_finalize(ranked);
            std::sort(places.begin(), places.end());
            std::vector<RawProduct> out;
            out.reserve(catalogueSize);
            out.resize(places.size());
            sqlite3_stmt* stmt = prepareRaw(db, "SELECT rowid, * FROM Products ORDER BY rowid");
            size_t next = 0;
            while (sqlite3_step(stmt) == SQLITE_ROW) {
                const sqlite3_int64 row = sqlite3_column_int64(stmt, 0);
                while (next < places.size() && places[next].first < row)
                    ++next;
                if (next < places.size() && places[next].first == row)
                    readRaw(stmt, out[places[next++].second], 1);
                else
                    readRaw(stmt, out.emplace_back(), 1);
            }
            sqlite3_finalize(stmt);
            benchmark::DoNotOptimize(out.size());
            plan.push_back(seconds(start));
        }
        const auto start = std::chrono::steady_clock::now();
        const QList<ProductModel> products = repo.getAllProductModels();
        pair.store.push_back(seconds(start));
        state.SetIterationTime(pair.store.back());
        rows = products.size();
    }
    state.counters["products"] = double(rows);
    pair.report(state, 1e3, "raw_ms");
    const double p = median(plan);
    state.counters["raw_plan_ms"] = p * 1e3;
    state.counters["x_raw_plan"] = p > 0 ? median(pair.store) / p : 0;
}

// The scanner's look-up of one barcode, as the scan handler makes it (a record).
void BM_FindByBarcode(benchmark::State& state) {
    const int catalogueSize = int(state.range(0));
    sellingStore(catalogueSize);
    ProductsRepository repo(tillDatabase());
    Pair pair;
    sqlite3* db = appConnection();
    // The baseline keeps its statement prepared too.
    sqlite3_stmt* stmt = prepareRaw(db, "SELECT * FROM Products WHERE p_barcode=?");
    int i = 0;
    for (auto _ : state) {
        const QByteArray code =
            QStringLiteral("50%1").arg((i++ * 7919) % catalogueSize, 10, 10, QLatin1Char('0')).toUtf8();
        {
            const auto start = std::chrono::steady_clock::now();
            sqlite3_bind_text(stmt, 1, code.constData(), int(code.size()), SQLITE_TRANSIENT);
            RawProduct out;
            while (sqlite3_step(stmt) == SQLITE_ROW)
                readRaw(stmt, out);
            sqlite3_reset(stmt);
            benchmark::DoNotOptimize(out.text[0].size());
            pair.raw.push_back(seconds(start));
        }
        const auto start = std::chrono::steady_clock::now();
        const auto found = repo.findModelsByBarCode(QString::fromUtf8(code));
        pair.store.push_back(seconds(start));
        state.SetIterationTime(pair.store.back());
        if (found.size() != 1)
            state.SkipWithError("barcode not found");
    }
    sqlite3_finalize(stmt);
    pair.report(state, 1e6, "raw_us");
}

// A search in the filter (name or description containing the text), the grid's columns of every match.
void BM_FindTilesWithFilters(benchmark::State& state) {
    sellingStore(int(state.range(0)));
    ProductsRepository repo(tillDatabase());
    Pair pair;
    sqlite3* db = appConnection();
    const QString search = QStringLiteral("99");
    const QByteArray pattern = QByteArray("%") + search.toUtf8() + "%";
    int matches = 0;
    for (auto _ : state) {
        {
            const auto start = std::chrono::steady_clock::now();
            readAllRaw(db,
                       "SELECT p.p_code, p.p_name, p.p_price, p.p_Quantity, p.p_category_color, "
                       "p.p_category_TEXT_color, p.p_salesoptionName FROM Products p "
                       "WHERE (p_name LIKE ? OR p_desc LIKE ?)",
                       {pattern, pattern});
            pair.raw.push_back(seconds(start));
        }
        const auto start = std::chrono::steady_clock::now();
        matches = int(repo.findTilesWithFilters(search, {}, {}).size());
        pair.store.push_back(seconds(start));
        state.SetIterationTime(pair.store.back());
    }
    state.counters["matches"] = matches;
    pair.report(state, 1e3, "raw_ms");
}

// The grid's first page (240 tiles) of a search or filter, as a keystroke or a chosen category reads it; the
// baseline reads the same page with the LIKE rule alone, scanning the catalogue in row order until the page is full.
struct FirstPageCase {
    const char* label;
    const char *search, *salesCategory, *category;
};
constexpr FirstPageCase kFirstPageCases[] = {
    {"one character, most products", "9", "", ""},
    {"two characters", "99", "", ""},
    {"a word", "Product 99", "", ""},
    {"one character, no product", "q", "", ""},
    {"a long text, one product", "Item 999999 of", "", ""},
    {"a category", "", "", "Cat7"},
    {"a category that is part of ten more", "", "", "Cat1"},
    {"a sales category", "", "Sales3", ""},
    {"a category and a sales category that exclude each other", "", "Sales3", "Cat7"},
    {"a search within a category", "99", "", "Cat7"},
    {"one character within a category", "9", "", "Cat7"},
    {"one character within a category, no product", "q", "", "Cat7"},
    {"a long text within a category, one product", "Item 999999 of", "", "Cat39"},
    {"a search within a sales category", "99", "Sales3", ""},
    {"a search within a category and a sales category", "99", "Sales2", "Cat7"},
};

void BM_FirstPage(benchmark::State& state) {
    sellingStore(int(state.range(0)));
    const FirstPageCase& c = kFirstPageCases[state.range(1)];
    state.SetLabel(c.label);
    constexpr int page = 240;
    sqlite3* db = appConnection();
    QStringList conditions;
    std::vector<QByteArray> patterns;
    auto like = [&](const char* text) { patterns.push_back(QByteArray("%") + text + "%"); };
    if (*c.search) {
        conditions << QStringLiteral("(p_name LIKE ? OR p_desc LIKE ?)");
        like(c.search);
        like(c.search);
    }
    if (*c.salesCategory) {
        conditions << QStringLiteral("p_salescategoryName LIKE ?");
        like(c.salesCategory);
    }
    if (*c.category) {
        conditions << QStringLiteral("p_Category LIKE ?");
        like(c.category);
    }
    const QByteArray sql =
        (QStringLiteral("SELECT p.p_code, p.p_name, p.p_price, p.p_Quantity, p.p_category_color, "
                        "p.p_category_TEXT_color, p.p_salesoptionName FROM Products p WHERE ") +
         conditions.join(QStringLiteral(" AND ")) + QStringLiteral(" ORDER BY p.rowid LIMIT %1").arg(page))
            .toUtf8();
    Pair pair;
    int tiles = 0;
    for (auto _ : state) {
        {
            const auto start = std::chrono::steady_clock::now();
            readAllRaw(db, sql.constData(), patterns);
            pair.raw.push_back(seconds(start));
        }
        const auto start = std::chrono::steady_clock::now();
        tiles = int(ProductTilePager::filtered(tillDatabase(), QString::fromUtf8(c.search),
                                               QString::fromUtf8(c.salesCategory), QString::fromUtf8(c.category))
                        ->next(page)
                        .size());
        pair.store.push_back(seconds(start));
        state.SetIterationTime(pair.store.back());
    }
    state.counters["tiles"] = tiles;
    pair.report(state, 1e3, "raw_ms");
}

void registerBenchmarks() {
    // Size by size, so that each size's catalogue is stored once for the benchmarks that read it.
    for (const int n : benchCatalogueSizes()) {
        benchmark::RegisterBenchmark("BM_AddBatchProductsAndTiers", BM_AddBatchProductsAndTiers)
            ->Arg(n)
            ->Unit(benchmark::kMillisecond)
            ->UseManualTime()
            ->Iterations(3);
        benchmark::RegisterBenchmark("BM_GetAllProductModels", BM_GetAllProductModels)
            ->Arg(n)
            ->Unit(benchmark::kMillisecond)
            ->UseManualTime()
            ->Iterations(5);
        benchmark::RegisterBenchmark("BM_FindByBarcode", BM_FindByBarcode)
            ->Arg(n)
            ->Unit(benchmark::kMicrosecond)
            ->UseManualTime()
            ->Iterations(20000);
        benchmark::RegisterBenchmark("BM_FindTilesWithFilters", BM_FindTilesWithFilters)
            ->Arg(n)
            ->Unit(benchmark::kMillisecond)
            ->UseManualTime()
            ->Iterations(11);
        for (int c = 0; c < int(std::size(kFirstPageCases)); ++c)
            benchmark::RegisterBenchmark("BM_FirstPage", BM_FirstPage)
                ->Args({n, c})
                ->Unit(benchmark::kMillisecond)
                ->UseManualTime()
                ->Iterations(11);
    }
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    registerBenchmarks();
    benchmark::RunSpecifiedBenchmarks();
    // The kept store closes its database while the application still exists.
    sellingStoreHolder().reset();
    return 0;
}
