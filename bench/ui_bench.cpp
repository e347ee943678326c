// The sales screen with a catalogue already stored (10,000, 100,000 and 1,000,000 products, the benchmarks'
// argument, or the sizes of QUILLMART_BENCH_PRODUCTS, see BenchSizes.h), offscreen: from sign-in to the screen ready
// for the first scan; loading the grid (read, show and paint the visible tiles); keystrokes in the search field
// (the first one, which matches most of the catalogue, a narrowing one, and one that matches nothing and so
// reads the whole catalogue); a scan from the scanner's Enter to the cart line painted (p50/p99). Each reports
// its baseline in the same run where there is one. The process's peak memory (VmHWM of the whole program, from
// the moment the catalogue is stored) is the counter "peak_MB".
#include "BenchSizes.h"
#include "app/AppContext.h"
#include "app/CashierPrompts.h"
#include "selling/CartProvider.h"
#include "store/AppDatabase.h"
#include "store/Preferences.h"
#include "store/ProductSalesRepository.h"
#include "store/ProductsRepository.h"
#include "store/SecretStore.h"
#include "till/TillSession.h"
#include "ui/sales/CartList.h"
#include "ui/sales/HomePage.h"
#include "ui/sales/ProductGridModel.h"
#include "ui/sales/ProductGridView.h"

#include <QApplication>
#include <QFile>
#include <QKeyEvent>
#include <QLineEdit>
#include <QListView>
#include <QPaintEvent>
#include <QPointer>
#include <QScrollBar>
#include <QSqlDriver>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <algorithm>
#include <benchmark/benchmark.h>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <malloc.h>
#include <memory>
#include <sqlite3.h>
#include <vector>

// The till's database in this process: the one the till's code under measure reads and writes.
static AppDatabase& tillDatabase() {
    static AppDatabase* database = new AppDatabase;
    return *database;
}

namespace {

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

// Starts the peak-memory mark afresh from what the program holds now. Free heap kept from storing the catalogue
// (which a till does in its download, not while it sells) is given back first, so that it does not count.
void resetPeakMemory() {
    malloc_trim(0);
    QFile refs(QStringLiteral("/proc/self/clear_refs"));
    if (refs.open(QIODevice::WriteOnly))
        refs.write("5");
}

// This thread's CPU time in milliseconds: the work of the UI thread, without the time it waited for a core.
double threadCpuMs() {
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return double(now.tv_sec) * 1e3 + double(now.tv_nsec) / 1e6;
}

double milliseconds(std::chrono::steady_clock::time_point from) {
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - from).count();
}

double percentile(std::vector<double> v, double p) {
    if (v.empty())
        return 0;
    std::sort(v.begin(), v.end());
    return v[std::min(v.size() - 1, size_t(p * double(v.size() - 1) + 0.5))];
}

// The sales screen on a database holding the catalogue, shown at the till's window size.
struct Till {
    int catalogueSize;
    QTemporaryDir dir;
    std::unique_ptr<AppContext> ctx;
    std::unique_ptr<CartProvider> cart;
    std::unique_ptr<HomePage> page;

    explicit Till(int n) : catalogueSize(n) {
        qputenv("QUILLMART_DATA_DIR", dir.path().toUtf8());
        tillDatabase().openAt(dir.filePath(QStringLiteral("app_database.db")));
        // In slices, so the catalogue built here does not count towards the screen's peak memory.
        for (int i = 0; i < catalogueSize; i += 5000)
            ProductsRepository(tillDatabase()).addBatch(catalogue(i, 5000));
        // As a catalogue download leaves it: the search index in one piece, the page cache given back.
        ProductsRepository(tillDatabase()).compactSearchIndex();
        sqlite3_db_release_memory(*static_cast<sqlite3* const*>(tillDatabase().db().driver()->handle().constData()));
        ctx = std::make_unique<AppContext>(
            AppConfig{}, std::make_unique<Preferences>(dir.filePath(QStringLiteral("preferences.ini"))),
            std::make_unique<InMemorySecretStore>(), tillDatabase());
        ctx->setPrompts(std::make_unique<NoPrompts>());
        ctx->preferences().setString(QStringLiteral("username"), QStringLiteral("bench"));
        // A shop that has been selling: 2,000 products have sales figures and lead the grid.
        QList<ProductSalesModel> sold;
        for (int i = 0; i < 2000; ++i)
            sold.append(
                {QStringLiteral("P%1").arg(i * 37 % catalogueSize, 6, 10, QLatin1Char('0')), double(i % 50 + 1)});
        ProductSalesRepository(tillDatabase()).addOrUpdateProductSalesList(sold);
        TillSession(ctx->preferences(), tillDatabase()).recordTillAction(QStringLiteral("OPEN"), 100);
        cart = std::make_unique<CartProvider>(ctx->preferences(), tillDatabase());
        // What the program holds from here on: the stored catalogue, then the sales screen.
        resetPeakMemory();
        openSalesScreen();
    }

    // What a successful sign-in does: the sales screen replaces the sign-in screen, starts, and shows its grid.
    void openSalesScreen() {
        page = std::make_unique<HomePage>(*ctx, *cart);
        page->resize(1500, 820);
        page->show();
        while (!page->isStarted())
            QCoreApplication::processEvents();
        paintGrid();
    }

    ~Till() {
        page.reset();
        cart.reset();
        ctx.reset();
        tillDatabase().close();
    }

    void paintGrid() { page->grid()->viewport()->grab(); }
};

// Made on first use and ended by main while the application still exists: its widgets cannot outlive it.
std::unique_ptr<Till>& tillHolder() {
    static std::unique_ptr<Till> instance;
    return instance;
}

// The till with the benchmark's catalogue size (its argument); a new size replaces the till of the size before.
Till& till(const benchmark::State& state) {
    const int n = int(state.range(0));
    if (!tillHolder() || tillHolder()->catalogueSize != n) {
        tillHolder().reset();
        tillHolder() = std::make_unique<Till>(n);
    }
    return *tillHolder();
}

// From a successful sign-in (products stored, till open) to the sales screen ready for the first scan: built,
// started (its checks and the first page of the grid) and painted.
void BM_SignInToSalesScreenReady(benchmark::State& state) {
    Till& t = till(state);
    for (auto _ : state) {
        state.PauseTiming();
        t.page.reset();
        QCoreApplication::processEvents();
        state.ResumeTiming();
        t.openSalesScreen();
        t.page->grab();
    }
    state.counters["products"] = t.page->grid()->gridModel()->productCount();
}

// The whole program's peak memory with the catalogue on screen, after searches that match most of it and a few
// of it, scrolled through a few pages.
void BM_PeakMemoryAfterSearch(benchmark::State& state) {
    Till& t = till(state);
    auto* search = t.page->findChild<QLineEdit*>(QStringLiteral("searchField"));
    for (auto _ : state) {
        for (const char* text : {"a", "Chocolate", "Fresh", ""}) {
            search->setText(QString::fromLatin1(text));
            t.paintGrid();
            t.page->grid()->verticalScrollBar()->setValue(t.page->grid()->verticalScrollBar()->maximum());
            t.paintGrid();
        }
    }
    state.counters["peak_MB"] = peakMegabytes();
}

void BM_LoadGrid(benchmark::State& state) {
    Till& t = till(state);
    for (auto _ : state) {
        t.page->loadAllProducts();
        t.paintGrid();
    }
    state.counters["products"] = t.page->grid()->gridModel()->productCount();
    state.counters["peak_MB"] = peakMegabytes();
}

// The read alone (no widgets): how much of the load is the database.
void BM_ReadTiles(benchmark::State& state) {
    till(state);
    for (auto _ : state)
        benchmark::DoNotOptimize(ProductsRepository(tillDatabase()).getAllProductTiles().size());
}

// The same rows in table order (no join, no sort): what the popularity order costs.
void BM_ReadTilesTableOrder(benchmark::State& state) {
    till(state);
    for (auto _ : state)
        benchmark::DoNotOptimize(ProductsRepository(tillDatabase()).findTilesWithFilters({}, {}, {}).size());
}

// Baseline: the same query read through QSqlQuery, a QVariant per value (how the grid read before).
void BM_ReadTilesQtSql(benchmark::State& state) {
    till(state);
    for (auto _ : state) {
        QSqlQuery q(tillDatabase().db());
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
void BM_SearchKeystroke(benchmark::State& state) {
    Till& t = till(state);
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

// Baseline of a keystroke that matches nothing: the catalogue scanned with LIKE alone for the text, as every such
// keystroke did before (no quick containment test, no narrowing), the statement only (no widgets).
double likeScanMs(const QString& search) {
    const auto start = std::chrono::steady_clock::now();
    QSqlQuery q(tillDatabase().db());
    q.setForwardOnly(true);
    q.prepare(QStringLiteral("SELECT p.p_code, p.p_name, p.p_price, p.p_Quantity, p.p_category_color, "
                             "p.p_category_TEXT_color, p.p_salesoptionName FROM Products p "
                             "WHERE (p_name LIKE ? OR p_desc LIKE ?)"));
    const QString pattern = QStringLiteral("%") + search + QStringLiteral("%");
    q.addBindValue(pattern);
    q.addBindValue(pattern);
    q.exec();
    int rows = 0;
    while (q.next())
        ++rows;
    benchmark::DoNotOptimize(rows);
    return milliseconds(start);
}

double median(std::vector<double> v) {
    return percentile(std::move(v), 0.5);
}

// A keystroke that matches nothing: typed after `before`, the field shows `typed`. Its baseline, timed in the
// same iterations, is the LIKE scan for `typed`; "x_like_scan" is the keystroke's median over the baseline's.
void noMatchKeystroke(benchmark::State& state, const QString& before, const QString& typed) {
    Till& t = till(state);
    auto* search = t.page->findChild<QLineEdit*>(QStringLiteral("searchField"));
    std::vector<double> own, like;
    for (auto _ : state) {
        state.PauseTiming();
        like.push_back(likeScanMs(typed));
        search->setText(before);
        state.ResumeTiming();
        const auto start = std::chrono::steady_clock::now();
        search->setText(typed);
        t.paintGrid();
        own.push_back(milliseconds(start));
    }
    state.counters["products"] = t.page->grid()->gridModel()->productCount();
    state.counters["like_scan_ms"] = median(like);
    state.counters["x_like_scan"] = median(own) / median(like);
    search->clear();
}

// "Chocolate 99" (a few matches) becomes "Chocolate 99x" (none): typing on.
void BM_SearchNoMatchKeystroke(benchmark::State& state) {
    noMatchKeystroke(state, QStringLiteral("Chocolate 99"), QStringLiteral("Chocolate 99x"));
}

// "q" typed into the empty field matches nothing: nothing earlier narrows it, the whole catalogue is examined.
void BM_SearchNoMatchFirstKeystroke(benchmark::State& state) {
    noMatchKeystroke(state, QString(), QStringLiteral("q"));
}

// Baseline of the first keystroke: the grid given every match at once (76,000 tiles read, held and shown), as
// it was before the grid read a page at a time.
void BM_SearchFirstKeystrokeWholeRead(benchmark::State& state) {
    Till& t = till(state);
    for (auto _ : state) {
        state.PauseTiming();
        t.page->grid()->setProducts({});
        state.ResumeTiming();
        t.page->grid()->setProducts(
            ProductsRepository(tillDatabase()).findTilesWithFilters(QStringLiteral("a"), {}, {}));
        t.paintGrid();
    }
    state.counters["products"] = t.page->grid()->gridModel()->productCount();
    t.page->loadAllProducts();
}

// The first character of a search still matches most of the catalogue: the worst keystroke.
void BM_SearchFirstKeystroke(benchmark::State& state) {
    Till& t = till(state);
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

// Sees the first paint of a widget after arm().
class PaintWatch : public QObject {
public:
    // Watches for a paint of widget that covers area (the whole widget when area is empty).
    void arm(QWidget* widget, const QRect& area = {}) {
        if (watched_)
            watched_->removeEventFilter(this);
        watched_ = widget;
        area_ = area;
        painted_ = false;
        widget->installEventFilter(this);
    }
    bool painted() const { return painted_; }

protected:
    bool eventFilter(QObject* object, QEvent* event) override {
        if (object == watched_ && event->type() == QEvent::Paint &&
            (area_.isEmpty() || static_cast<QPaintEvent*>(event)->region().intersects(area_)))
            painted_ = true;
        return false;
    }

private:
    QPointer<QWidget> watched_;
    QRect area_;
    bool painted_ = false;
};

// With QUILLMART_BENCH_SCAN_PAINTS=1: the widgets painted during each scan, with their painted rectangles, on
// standard error (diagnostic only: the filter costs time of its own).
class PaintTrace : public QObject {
public:
    void begin() { painted_.clear(); }
    QString end() const { return painted_.join(QStringLiteral("; ")); }

protected:
    bool eventFilter(QObject* object, QEvent* event) override {
        if (event->type() == QEvent::Paint && object->isWidgetType()) {
            const QRect r = static_cast<QPaintEvent*>(event)->rect();
            QString name = object->objectName();
            if (name.isEmpty())
                name = QString::fromLatin1(object->metaObject()->className());
            painted_ << QStringLiteral("%1 %2x%3+%4+%5").arg(name).arg(r.width()).arg(r.height()).arg(r.x()).arg(r.y());
        }
        return false;
    }

private:
    QStringList painted_;
};

// A scan: from the scanner's Enter (its keys typed just before, as a scanner types them) to the window repainted
// with the new cart line, as the cashier sees it: the event loop runs until the top line of the cart list has been
// painted, and the repaint it belongs to (the amount due, the tile's quantity, the other lines as they moved) is
// finished. 20 products scanned in turn, every fourth scan a product already in the cart (its line grows and moves
// to the top); the cart is emptied after each round, outside the timing. p50 and p99 of all scans, in
// milliseconds. "grab_p50_ms"/"grab_p99_ms" time the earlier measure of the same scans: the whole cart list
// rendered again into a picture after each scan. "cpu_p50_ms"/"cpu_p99_ms" are the UI thread's own CPU time for the
// same scans: on a shared machine the wall time also holds the waits for a core. QUILLMART_BENCH_SCAN_TIMES=1
// prints every scan's wall and CPU time (scan n of each round of 20 is the cart's line n+1, or a repeat).
void scanToCartLine(benchmark::State& state, bool grabWhole) {
    Till& t = till(state);
    t.cart->clearCart();
    t.page->grab();
    std::vector<double> times, cpu;
    PaintWatch watch;
    std::unique_ptr<PaintTrace> trace;
    QStringList traced;
    if (qEnvironmentVariableIsSet("QUILLMART_BENCH_SCAN_PAINTS")) {
        trace = std::make_unique<PaintTrace>();
        qApp->installEventFilter(trace.get());
    }
    int i = 0;
    for (auto _ : state) {
        const int n = i++ % 20;
        if (n == 0) {
            state.PauseTiming();
            t.cart->clearCart();
            QCoreApplication::processEvents();
            state.ResumeTiming();
        }
        // Spread over the catalogue, whatever its size (each n its own product).
        const int product = (n % 4 == 3 ? (n - 2) * 4999 + 17 : n * 4999 + 17) % t.catalogueSize;
        const QString code = QStringLiteral("50%1").arg(product, 11, 10, QLatin1Char('0'));
        for (const QChar c : code) {
            QKeyEvent press(QEvent::KeyPress, Qt::Key_0 + (c.unicode() - '0'), Qt::NoModifier, QString(c));
            QCoreApplication::sendEvent(t.page.get(), &press);
        }
        const double before = t.cart->orderLines().isEmpty() ? 0 : t.cart->orderLines().first().p_Quantity;
        const auto lines = t.cart->orderLines().size();
        if (trace)
            trace->begin();
        const double cpuStart = threadCpuMs();
        const auto start = std::chrono::steady_clock::now();
        QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier, QStringLiteral("\r"));
        QCoreApplication::sendEvent(t.page.get(), &enter);
        while (t.cart->orderLines().size() == lines && t.cart->orderLines().first().p_Quantity == before)
            QCoreApplication::processEvents();
        if (grabWhole) {
            t.page->cartList()->grab();
        } else {
            // The list's paint that covers its top line.
            QListView* lines = t.page->cartList()->lineView();
            watch.arm(lines->viewport(), lines->visualRect(lines->model()->index(0, 0)));
            while (!watch.painted())
                QCoreApplication::processEvents();
        }
        times.push_back(milliseconds(start));
        cpu.push_back(threadCpuMs() - cpuStart);
        if (trace)
            traced << trace->end();
    }
    trace.reset();
    t.cart->clearCart();
    state.counters["p50_ms"] = percentile(times, 0.5);
    state.counters["p99_ms"] = percentile(times, 0.99);
    state.counters["cpu_p50_ms"] = percentile(cpu, 0.5);
    state.counters["cpu_p99_ms"] = percentile(cpu, 0.99);
    if (qEnvironmentVariableIsSet("QUILLMART_BENCH_SCAN_TIMES"))
        for (size_t k = 0; k < times.size(); ++k)
            std::fprintf(stderr, "scan %zu %.3f %.3f\n", k, times[k], cpu[k]);
    for (qsizetype k = 0; k < traced.size(); ++k)
        std::fprintf(stderr, "scan %lld painted: %s\n", static_cast<long long>(k), qPrintable(traced[k]));
}

void BM_ScanToCartLine(benchmark::State& state) {
    scanToCartLine(state, false);
}

void BM_ScanToCartLineGrabWholeList(benchmark::State& state) {
    scanToCartLine(state, true);
}

} // namespace

void registerBenchmarks() {
    // Size by size: the screen's till is built once per catalogue size.
    for (const int n : benchCatalogueSizes()) {
        auto add = [n](const char* name, void (*fn)(benchmark::State&)) {
            return benchmark::RegisterBenchmark(name, fn)->Arg(n)->Unit(benchmark::kMillisecond);
        };
        auto repeated = [&](const char* name, void (*fn)(benchmark::State&)) {
            add(name, fn)->Repetitions(5)->ReportAggregatesOnly(true);
        };
        repeated("BM_SignInToSalesScreenReady", BM_SignInToSalesScreenReady);
        add("BM_PeakMemoryAfterSearch", BM_PeakMemoryAfterSearch)->Iterations(1);
        add("BM_ScanToCartLine", BM_ScanToCartLine)->Iterations(400);
        add("BM_ScanToCartLineGrabWholeList", BM_ScanToCartLineGrabWholeList)->Iterations(400);
        repeated("BM_LoadGrid", BM_LoadGrid);
        repeated("BM_ReadTiles", BM_ReadTiles);
        repeated("BM_ReadTilesQtSql", BM_ReadTilesQtSql);
        repeated("BM_ReadTilesTableOrder", BM_ReadTilesTableOrder);
        repeated("BM_SearchKeystroke", BM_SearchKeystroke);
        // Each iteration also runs its baseline and the search before it outside the timing: a fixed count keeps it
        // short.
        add("BM_SearchNoMatchKeystroke", BM_SearchNoMatchKeystroke)
            ->Iterations(20)
            ->Repetitions(5)
            ->ReportAggregatesOnly(true);
        add("BM_SearchNoMatchFirstKeystroke", BM_SearchNoMatchFirstKeystroke)
            ->Iterations(20)
            ->Repetitions(5)
            ->ReportAggregatesOnly(true);
        repeated("BM_SearchFirstKeystroke", BM_SearchFirstKeystroke);
        repeated("BM_SearchFirstKeystrokeWholeRead", BM_SearchFirstKeystrokeWholeRead);
    }
}

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    registerBenchmarks();
    benchmark::RunSpecifiedBenchmarks();
    tillHolder().reset();
    benchmark::Shutdown();
    return 0;
}
