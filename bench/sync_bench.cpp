// The back-office link at shop scale, against the back-office simulator on 127.0.0.1 over HTTPS:
//
// - catalogue download of 10,000, 100,000 and 1,000,000 products (or the sizes of QUILLMART_BENCH_PRODUCTS, see
//   BenchSizes.h) through downloadCatalogue (pages, mapping, the first-page
//   tables and the batch inserts), beside a baseline in the same program that fetches the same pages with a bare
//   QNetworkAccessManager and inserts the products with raw SQLite in one transaction;
// - upload drain of 2,000 waiting sales through one BackgroundTaskService tick (post, judge, mark each row), beside a
//   bare sequential POST loop of the same documents.
//
// Times are wall-clock (the work waits on the network); the runs of the till and of its baseline are interleaved. The
// till's download also reports "peak_MB": the highest resident memory of this process during that download (VmHWM,
// reset before each run where the kernel allows).
#include "BenchSizes.h"
#include "backoffice-sim/testing/SimProcess.h"
#include "backoffice/BackgroundTaskService.h"
#include "backoffice/BackofficeContext.h"
#include "backoffice/CatalogueDownload.h"
#include "backoffice/DownloadProgress.h"
#include "models/InvoiceModel.h"
#include "store/AppDatabase.h"
#include "store/InvoiceRepository.h"
#include "store/Preferences.h"
#include "store/SecretStore.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QFile>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QTemporaryDir>
#include <algorithm>
#include <benchmark/benchmark.h>
#include <chrono>
#include <exception>
#include <malloc.h>
#include <map>
#include <memory>
#include <optional>
#include <sqlite3.h>
#include <stdexcept>
#include <string_view>
#include <vector>

// The till's database in this process: the one the till's code under measure reads and writes.
static AppDatabase& tillDatabase() {
    static AppDatabase* database = new AppDatabase;
    return *database;
}

using nlohmann::ordered_json;

namespace {

constexpr int kSales = 2000;

template <class T> struct Outcome {
    std::optional<T> result;
    std::exception_ptr error;
    bool done = false;
};

template <class T> QCoro::Task<void> finish(QCoro::Task<T> task, Outcome<T>& out, QEventLoop& loop) {
    try {
        out.result.emplace(co_await task);
    } catch (...) {
        out.error = std::current_exception();
    }
    out.done = true;
    loop.quit();
}

struct Nothing {};

QCoro::Task<Nothing> asNothing(QCoro::Task<void> task) {
    co_await task;
    co_return Nothing{};
}

// Runs a task on this thread's event loop until it ends.
template <class T> T run(QCoro::Task<T> task) {
    Outcome<T> out;
    QEventLoop loop;
    auto running = finish(std::move(task), out, loop);
    if (!out.done)
        loop.exec();
    if (out.error)
        std::rethrow_exception(out.error);
    return std::move(*out.result);
}

void runVoid(QCoro::Task<void> task) {
    run(asNothing(std::move(task)));
}

double peakMegabytes() {
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray& line : status.readAll().split('\n'))
        if (line.startsWith("VmHWM:"))
            return line.mid(6).trimmed().split(' ').first().toDouble() / 1024.0;
    return 0;
}

// Lets VmHWM start again from the current resident size (Linux 4.0 and later). Free heap kept by earlier runs (the
// baseline's parsed pages, an earlier drain) is given back first, so that it does not count as the download's.
void resetPeak() {
    malloc_trim(0);
    QFile refs(QStringLiteral("/proc/self/clear_refs"));
    if (refs.open(QIODevice::WriteOnly))
        refs.write("5");
}

// One simulator per catalogue size, started on first use and kept for the program's life.
simtesting::SimProcess& simulator(int products) {
    static std::map<int, std::unique_ptr<simtesting::SimProcess>> sims;
    auto& slot = sims[products];
    if (!slot) {
        simtesting::SimOptions options;
        options.products = products;
        slot = std::make_unique<simtesting::SimProcess>(options);
        if (!slot->start())
            throw std::runtime_error("the simulator did not start: " + slot->lastError().toStdString());
    }
    return *slot;
}

// A till's data folder: its own database, preferences and key store, pointed at the simulator.
struct Till {
    QTemporaryDir dir;
    Preferences prefs;
    InMemorySecretStore secrets;
    AppConfig config;

    explicit Till(simtesting::SimProcess& sim) : prefs(dir.filePath(QStringLiteral("preferences.ini"))) {
        tillDatabase().openAt(dir.filePath(QStringLiteral("app_database.db")));
        prefs.setString(QString::fromLatin1(PrefKeys::username), QStringLiteral("demo"));
        runVoid(secrets.write(QString::fromLatin1(PrefKeys::apikey), sim.apiKey()));
        config.posUrl = sim.baseUrl().toString();
        config.authUrl = config.posUrl;
        config.caFile = sim.caFile();
        config.offlinePassword = QStringLiteral("4321");
    }
    ~Till() { tillDatabase().close(); }
    BackofficeContext context() { return BackofficeContext{config, prefs, secrets, tillDatabase()}; }
};

// A bare client: one QNetworkAccessManager trusting the simulator's CA, posting JSON and waiting for the answer.
class BareClient {
public:
    explicit BareClient(simtesting::SimProcess& sim) : ssl_(sim.sslConfiguration()), url_(sim.baseUrl()) {}
    QByteArray post(const char* path, const QByteArray& body) {
        QUrl url = url_;
        url.setPath(QString::fromLatin1(path));
        QNetworkRequest request(url);
        request.setSslConfiguration(ssl_);
        request.setHeader(QNetworkRequest::ContentTypeHeader, QByteArrayLiteral("application/json; charset=utf-8"));
        request.setAttribute(QNetworkRequest::Http2AllowedAttribute, false);
        QNetworkReply* reply = manager_.post(request, body);
        QEventLoop loop;
        QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
        if (!reply->isFinished())
            loop.exec();
        const QByteArray answer = reply->readAll();
        const bool ok = reply->error() == QNetworkReply::NoError;
        reply->deleteLater();
        if (!ok)
            throw std::runtime_error("bare post failed");
        return answer;
    }

private:
    QNetworkAccessManager manager_;
    QSslConfiguration ssl_;
    QUrl url_;
};

// Raw SQLite with the till's Products layout: one prepared INSERT per product in one transaction.
void insertRaw(const QString& path, const std::vector<ordered_json>& items) {
    sqlite3* db = nullptr;
    if (sqlite3_open(path.toUtf8().constData(), &db) != SQLITE_OK)
        throw std::runtime_error("sqlite open failed");
    sqlite3_exec(db, "PRAGMA journal_mode=WAL", nullptr, nullptr, nullptr);
    sqlite3_exec(db,
                 "CREATE TABLE IF NOT EXISTS Products (p_code TEXT, p_barcode TEXT, p_name TEXT, p_desc TEXT, "
                 "p_price REAL, p_Category TEXT, p_Quantity REAL, p_Taxamount REAL, p_Locationcode TEXT, "
                 "p_Discount REAL, p_quantity_breakup REAL, p_category_color TEXT, p_category_TEXT_color TEXT, "
                 "p_serialnumberscount INTEGER, p_controlled INTEGER, p_serialised INTEGER, p_salescategoryName TEXT, "
                 "p_salesoptionName TEXT, p_discountMatrix REAL)",
                 nullptr, nullptr, nullptr);
    sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr);
    sqlite3_stmt* insert = nullptr;
    sqlite3_prepare_v2(db,
                       "INSERT INTO Products (p_code, p_barcode, p_name, p_desc, p_price, p_Category, p_Quantity, "
                       "p_Taxamount, p_Locationcode, p_Discount, p_quantity_breakup, p_category_color, "
                       "p_category_TEXT_color, p_serialnumberscount, p_controlled, p_serialised, p_salescategoryName, "
                       "p_salesoptionName) VALUES (?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?)",
                       -1, &insert, nullptr);
    const auto text = [&](int column, const ordered_json& item, const char* key) {
        const auto it = item.find(key);
        if (it != item.end() && it->is_string()) {
            const std::string& value = it->get_ref<const std::string&>();
            sqlite3_bind_text(insert, column, value.c_str(), static_cast<int>(value.size()), SQLITE_TRANSIENT);
        } else {
            sqlite3_bind_null(insert, column);
        }
    };
    const auto number = [&](int column, const ordered_json& item, const char* key) {
        const auto it = item.find(key);
        double value = 0;
        if (it != item.end() && it->is_number())
            value = it->get<double>();
        else if (it != item.end() && it->is_string())
            value = std::atof(it->get_ref<const std::string&>().c_str());
        sqlite3_bind_double(insert, column, value);
    };
    for (const ordered_json& item : items) {
        text(1, item, "productCode");
        text(2, item, "productBarcode");
        text(3, item, "prodcutName");
        text(4, item, "productDescription");
        number(5, item, "productPrice");
        text(6, item, "productCategory");
        number(7, item, "productQuantity");
        number(8, item, "productTaxRate");
        text(9, item, "productLocationCode");
        number(10, item, "productDiscountPercent");
        number(11, item, "productQuantityBreakup");
        text(12, item, "productCategorybgColorCode");
        text(13, item, "productCategorytextColorCode");
        number(14, item, "serialnumberscount");
        number(15, item, "controlled");
        number(16, item, "serialised");
        text(17, item, "salescategoryName");
        text(18, item, "salesoptionName");
        sqlite3_step(insert);
        sqlite3_reset(insert);
    }
    sqlite3_finalize(insert);
    sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
    sqlite3_close(db);
}

void BM_CatalogueDownload_Till(benchmark::State& state) {
    const int products = static_cast<int>(state.range(0));
    simtesting::SimProcess& sim = simulator(products);
    double peak = 0;
    for (auto _ : state) {
        state.PauseTiming();
        auto till = std::make_unique<Till>(sim);
        NoDownloadProgress progress;
        BackofficeContext ctx = till->context();
        resetPeak();
        state.ResumeTiming();
        const CatalogueSummary summary = run(downloadCatalogue(ctx, progress));
        state.PauseTiming();
        peak = std::max(peak, peakMegabytes());
        if (summary.products != products)
            state.SkipWithError("the download did not bring every product");
        till.reset();
        state.ResumeTiming();
    }
    state.counters["products"] = products;
    state.counters["peak_MB"] = peak;
}

double medianOf(std::vector<double> v) {
    if (v.empty())
        return 0;
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

void BM_CatalogueDownload_Baseline(benchmark::State& state) {
    const int products = static_cast<int>(state.range(0));
    std::vector<double> bare;
    simtesting::SimProcess& sim = simulator(products);
    for (auto _ : state) {
        state.PauseTiming();
        QTemporaryDir dir;
        BareClient client(sim);
        state.ResumeTiming();
        std::vector<ordered_json> items;
        int total = 1;
        while (static_cast<int>(items.size()) < total) {
            const ordered_json request{{"command", "listitemsbylimit"},
                                       {"api", sim.apiKey().toStdString()},
                                       {"username", "demo"},
                                       {"limit", 100},
                                       {"offset", items.size()}};
            const QByteArray body = client.post("/api/v2/posapi/", QByteArray::fromStdString(request.dump()));
            ordered_json reply = ordered_json::parse(body.begin(), body.end());
            total = reply["data"]["numberofproducts"].get<int>();
            for (auto& item : reply["data"]["items"])
                items.push_back(std::move(item));
        }
        state.PauseTiming();
        auto start = std::chrono::steady_clock::now();
        state.ResumeTiming();
        insertRaw(dir.filePath(QStringLiteral("baseline.db")), items);
        state.PauseTiming();
        bare.push_back(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
        state.ResumeTiming();
    }
    state.counters["products"] = products;
    // Seconds: the bare insert inside the baseline's time.
    state.counters["insert_s"] = medianOf(bare);
}

// The 2,000 sales as the till stores them (api null), each with its own file name.
QList<InvoiceModel> waitingSales() {
    QList<InvoiceModel> sales;
    for (int i = 0; i < kSales; ++i) {
        const QString filename = QStringLiteral("2025030709%1").arg(i, 4, 10, QLatin1Char('0'));
        const ordered_json doc{
            {"command", "makeinvoice"},
            {"api", nullptr},
            {"username", "demo"},
            {"filename", filename.toStdString()},
            {"param",
             ordered_json::array(
                 {{{"orderlines",
                    ordered_json::array(
                        {{{"stockid", "P00001"}, {"description", "Product 1"}, {"Qty", 1.0}, {"price", 2.5}}})},
                   {"custName", "CASH"}}})},
            {"payment", ordered_json::array({{{"type", "CASH"}, {"amount", 2.5}}})}};
        InvoiceModel invoice;
        invoice.transactionNumber = filename;
        invoice.transactionDateTime = QStringLiteral("2025-03-07T09:05:03.000");
        invoice.invoiceData = QString::fromStdString(doc.dump());
        invoice.type = QStringLiteral("CASH");
        invoice.cashTendered = 5;
        invoice.invoiceAmount = 2.5;
        invoice.username = QStringLiteral("demo");
        sales.append(invoice);
    }
    return sales;
}

void BM_UploadDrain_Till(benchmark::State& state) {
    simtesting::SimProcess& sim = simulator(200);
    const QList<InvoiceModel> sales = waitingSales();
    for (auto _ : state) {
        state.PauseTiming();
        sim.reset();
        Till till(sim);
        InvoiceRepository repo(tillDatabase());
        repo.transaction([&] {
            for (const InvoiceModel& sale : sales)
                repo.addInvoice(sale);
        });
        BackgroundTaskService uploads(till.context());
        state.ResumeTiming();
        runVoid(uploads.executeTask());
        state.PauseTiming();
        if (repo.countUnsentInvoices() != 0)
            state.SkipWithError("sales left waiting");
        state.ResumeTiming();
    }
    state.counters["sales"] = kSales;
}

void BM_UploadDrain_Baseline(benchmark::State& state) {
    simtesting::SimProcess& sim = simulator(200);
    QList<QByteArray> bodies;
    for (const InvoiceModel& sale : waitingSales()) {
        ordered_json doc = ordered_json::parse(sale.invoiceData.toStdString());
        doc["api"] = sim.apiKey().toStdString();
        bodies.append(QByteArray::fromStdString(doc.dump()));
    }
    for (auto _ : state) {
        state.PauseTiming();
        sim.reset();
        BareClient client(sim);
        state.ResumeTiming();
        for (const QByteArray& body : bodies) {
            const QByteArray answer = client.post("/api/v2/posapi/", body);
            benchmark::DoNotOptimize(ordered_json::parse(answer.begin(), answer.end()).size());
        }
    }
    state.counters["sales"] = kSales;
}

void catalogueSizes(benchmark::internal::Benchmark* benchmark) {
    for (const int n : benchCatalogueSizes())
        benchmark->Arg(n);
}

} // namespace

BENCHMARK(BM_CatalogueDownload_Till)
    ->Apply(catalogueSizes)
    ->Iterations(1)
    ->Repetitions(3)
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CatalogueDownload_Baseline)
    ->Apply(catalogueSizes)
    ->Iterations(1)
    ->Repetitions(3)
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_UploadDrain_Till)->Iterations(1)->Repetitions(5)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_UploadDrain_Baseline)->Iterations(1)->Repetitions(5)->UseRealTime()->Unit(benchmark::kMillisecond);

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    // The till's runs and the baseline's take turns in random order, so that a change of load on the machine
    // during the program (other work on the same cores) falls on both and not on one of them.
    std::vector<char*> args(argv, argv + argc);
    static char interleave[] = "--benchmark_enable_random_interleaving=true";
    if (std::none_of(args.begin(), args.end(), [](const char* arg) {
            return std::string_view(arg).starts_with("--benchmark_enable_random_interleaving");
        }))
        args.insert(args.begin() + 1, interleave);
    int count = static_cast<int>(args.size());
    args.push_back(nullptr);
    benchmark::Initialize(&count, args.data());
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
