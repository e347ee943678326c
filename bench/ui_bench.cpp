// The sales screen with a 100,000-product catalogue, offscreen: loading the grid (read, map, show and paint the
// visible tiles) and one keystroke in the search field (filtered read and repaint). The process's peak memory
// with that catalogue on screen is reported as the counter "peak_MB" (VmHWM of the whole program).
#include "app/AppContext.h"
#include "app/CashierPrompts.h"
#include "selling/CartProvider.h"
#include "store/AppDatabase.h"
#include "store/Preferences.h"
#include "store/ProductSalesRepository.h"
#include "store/ProductsRepository.h"
#include "store/SecretStore.h"
#include "till/TillSession.h"
#include "ui/sales/HomePage.h"
#include "ui/sales/ProductGridModel.h"
#include "ui/sales/ProductGridView.h"

#include <QApplication>
#include <QFile>
#include <QLineEdit>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <memory>

namespace {

constexpr int catalogueSize = 100000;

// A shop-like catalogue: words combine into names, so a search narrows it the way it does at a counter.
QList<ProductModel> catalogue(int from, int n) {
    static const char* adjectives[] = {"Fresh",   "Organic", "Large",   "Small",   "Sweet",
                                       "Spicy",   "Smoked",  "Classic", "Premium", "Mild",
                                       "Crunchy", "Golden",  "Salted",  "Frozen",  "Wholegrain"};
    static const char* nouns[] = {"Bread",    "Cheddar",  "Latte", "Apples", "Chocolate", "Crisps", "Salmon",
                                  "Yoghurt",  "Tea",      "Honey", "Pasta",  "Olives",    "Butter", "Cookies",
                                  "Lemonade", "Tomatoes", "Rice",  "Coffee", "Granola",   "Ham"};
    static const char* colors[] = {"f4a261", "2a9d8f", "e76f51", "264653", "6d4c41", "8ab17d", "e9c46a", "457b9d"};
    QList<ProductModel> out;
    out.reserve(n);
    for (int i = from; i < from + n; ++i) {
        ProductModel p;
        p.p_code = QStringLiteral("P%1").arg(i, 6, 10, QLatin1Char('0'));
        p.p_barcode = QStringLiteral("50%1").arg(i, 11, 10, QLatin1Char('0'));
        p.p_name =
            QStringLiteral("%1 %2 %3")
                .arg(QLatin1String(adjectives[i % 15]), QLatin1String(nouns[(i / 15) % 20]), QString::number(i / 300));
        p.p_desc = QStringLiteral("Item %1 of the shop").arg(i);
        p.p_Category = QStringLiteral("CAT%1").arg(i % 8);
        p.p_price = 0.5 + (i % 400) * 0.25;
        p.p_Quantity = (i % 97) - 3;
        p.p_Taxamount = (i % 3) * 10;
        p.p_category_color = QLatin1String(colors[i % 8]);
        p.p_category_TEXT_color = QStringLiteral("ffffff");
        p.p_salescategoryName = QStringLiteral("Sales%1").arg(i % 5);
        out.append(p);
    }
    return out;
}

class NoPrompts : public CashierPrompts {
public:
    QCoro::Task<bool> authenticate(QWidget*) override { co_return false; }
    QCoro::Task<bool> confirm(QWidget*, const QString&, const QString&) override { co_return false; }
};

double peakMegabytes() {
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray& line : status.readAll().split('\n'))
        if (line.startsWith("VmHWM:"))
            return line.mid(6).trimmed().split(' ').first().toDouble() / 1024.0;
    return 0;
}

// The sales screen on a database holding the catalogue, shown at the till's window size.
struct Till {
    QTemporaryDir dir;
    std::unique_ptr<AppContext> ctx;
    std::unique_ptr<CartProvider> cart;
    std::unique_ptr<HomePage> page;

    Till() {
        qputenv("QUILLMART_DATA_DIR", dir.path().toUtf8());
        AppDatabase::instance().openAt(dir.filePath(QStringLiteral("app_database.db")));
        // In slices, so the catalogue built here does not count towards the screen's peak memory.
        for (int i = 0; i < catalogueSize; i += 5000)
            ProductsRepository().addBatch(catalogue(i, 5000));
        ctx = std::make_unique<AppContext>(
            AppConfig{}, std::make_unique<Preferences>(dir.filePath(QStringLiteral("preferences.ini"))),
            std::make_unique<InMemorySecretStore>(), AppDatabase::instance());
        ctx->setPrompts(std::make_unique<NoPrompts>());
        ctx->preferences().setString(QStringLiteral("username"), QStringLiteral("bench"));
        // A shop that has been selling: 2,000 products have sales figures and lead the grid.
        QList<ProductSalesModel> sold;
        for (int i = 0; i < 2000; ++i)
            sold.append(
                {QStringLiteral("P%1").arg(i * 37 % catalogueSize, 6, 10, QLatin1Char('0')), double(i % 50 + 1)});
        ProductSalesRepository().addOrUpdateProductSalesList(sold);
        TillSession(ctx->preferences()).recordTillAction(QStringLiteral("OPEN"), 100);
        cart = std::make_unique<CartProvider>(ctx->preferences());
        page = std::make_unique<HomePage>(*ctx, *cart);
        page->resize(1500, 820);
        page->show();
        while (!page->isStarted())
            QCoreApplication::processEvents();
    }
    ~Till() {
        page.reset();
        cart.reset();
        ctx.reset();
        AppDatabase::instance().close();
    }

    void paintGrid() { page->grid()->viewport()->grab(); }
};

Till& till() {
    static Till instance;
    return instance;
}

void BM_LoadGrid100k(benchmark::State& state) {
    Till& t = till();
    for (auto _ : state) {
        t.page->loadAllProducts();
        t.paintGrid();
    }
    state.counters["products"] = t.page->grid()->gridModel()->productCount();
    state.counters["peak_MB"] = peakMegabytes();
}

// The read alone (no widgets): how much of the load is the database.
void BM_ReadTiles100k(benchmark::State& state) {
    till();
    for (auto _ : state)
        benchmark::DoNotOptimize(ProductsRepository().getAllProductTiles().size());
}

// The same rows in table order (no join, no sort): what the popularity order costs.
void BM_ReadTilesTableOrder100k(benchmark::State& state) {
    till();
    for (auto _ : state)
        benchmark::DoNotOptimize(ProductsRepository().findTilesWithFilters({}, {}, {}).size());
}

// Baseline: the same query read through QSqlQuery, a QVariant per value (how the grid read before).
void BM_ReadTilesQtSql100k(benchmark::State& state) {
    till();
    for (auto _ : state) {
        QSqlQuery q(AppDatabase::instance().db());
        q.setForwardOnly(true);
        q.exec(QStringLiteral("SELECT p.p_code, p.p_name, p.p_price, p.p_Quantity, p.p_category_color, "
                              "p.p_category_TEXT_color, p.p_salesoptionName FROM Products p LEFT JOIN ProductSales "
                              "ps ON p.p_code = ps.product_code ORDER BY ps.total_quantity_sold DESC NULLS LAST"));
        QList<ProductTile> tiles;
        while (q.next()) {
            ProductTile tile;
            tile.p_code = q.value(0).toString();
            tile.p_name = q.value(1).toString();
            tile.p_price = q.value(2).toDouble();
            tile.p_Quantity = q.value(3).toDouble();
            tile.p_category_color = q.value(4).toString();
            tile.p_category_TEXT_color = q.value(5).toString();
            tile.hasOptions = !q.value(6).toString().isEmpty();
            tiles.append(std::move(tile));
        }
        benchmark::DoNotOptimize(tiles.size());
    }
}

// One more character in the search field: "Chocolat" becomes "Chocolate" (a narrow search, as at a counter).
void BM_SearchKeystroke100k(benchmark::State& state) {
    Till& t = till();
    auto* search = t.page->findChild<QLineEdit*>(QStringLiteral("searchField"));
    for (auto _ : state) {
        state.PauseTiming();
        search->setText(QStringLiteral("Chocolat"));
        state.ResumeTiming();
        search->setText(QStringLiteral("Chocolate"));
        t.paintGrid();
    }
    state.counters["products"] = t.page->grid()->gridModel()->productCount();
    search->clear();
    state.counters["peak_MB"] = peakMegabytes();
}

// The first character of a search still matches most of the catalogue: the worst keystroke.
void BM_SearchFirstKeystroke100k(benchmark::State& state) {
    Till& t = till();
    auto* search = t.page->findChild<QLineEdit*>(QStringLiteral("searchField"));
    for (auto _ : state) {
        state.PauseTiming();
        search->clear();
        state.ResumeTiming();
        search->setText(QStringLiteral("a"));
        t.paintGrid();
    }
    state.counters["products"] = t.page->grid()->gridModel()->productCount();
    search->clear();
    state.counters["peak_MB"] = peakMegabytes();
}

} // namespace

BENCHMARK(BM_LoadGrid100k)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);
BENCHMARK(BM_ReadTiles100k)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);
BENCHMARK(BM_ReadTilesQtSql100k)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);
BENCHMARK(BM_ReadTilesTableOrder100k)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);
BENCHMARK(BM_SearchKeystroke100k)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);
BENCHMARK(BM_SearchFirstKeystroke100k)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
