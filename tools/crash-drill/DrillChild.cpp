// The worker the drill kills: the till's own selling, upload and download code, headless, against the
// simulator. It works in a loop of random actions until it is killed and reports on stdout (a pipe to the drill)
// what the cashier would have seen as done: a sale is reported only after the store call returned.
#include "DrillChild.h"

#include "DrillProtocol.h"

#include "backoffice/BackgroundTaskService.h"
#include "backoffice/CatalogueDownload.h"
#include "backoffice/DirectoryDownload.h"
#include "common/Log.h"
#include "models/CustomerModel.h"
#include "models/ProductModel.h"
#include "selling/CartProvider.h"
#include "selling/PaymentProcess.h"
#include "store/AppDatabase.h"
#include "store/CustomerRepository.h"
#include "store/InvoiceRepository.h"
#include "store/OpenCloseLogRepository.h"
#include "store/Preferences.h"
#include "store/SecretStore.h"
#include "till/TeamSummary.h"
#include "till/TillSession.h"

#include <QCoreApplication>
#include <QCoroTimer>
#include <QDateTime>
#include <QTimer>
#include <random>
#include <unistd.h>

// The till's database in this process: the one the till's code under measure reads and writes.
static AppDatabase& tillDatabase() {
    // Built on first use and never deleted here, so it lasts as long as the process. The worker's
    // repositories share this one object, which runChild opens before any of them runs.
    static AppDatabase* database = new AppDatabase;
    return *database;
}

using nlohmann::ordered_json;

namespace {

// One line to the drill in one write(2): a line on a pipe arrives whole or not at all, whenever the kill comes.
void report(const QString& line) {
    // The newline goes into the same buffer so that the line and its end are written together.
    const QByteArray bytes = line.toUtf8() + '\n';
    qsizetype done = 0;
    while (done < bytes.size()) {
        // A short write is continued from the offset already written, so a long line is still
        // finished.
        const ssize_t n = ::write(STDOUT_FILENO, bytes.constData() + done, size_t(bytes.size() - done));
        // An error or a zero-length write ends the attempt, and the rest of the line is not sent.
        if (n <= 0)
            return;
        done += n;
    }
}

// Counts the entries of param[0].orderlines in the stored invoice JSON; for example, three order
// lines give 3. A parse failure throws, and work() reports it as an ERROR line.
int orderLineCount(const QString& invoiceData) {
    const ordered_json doc = ordered_json::parse(invoiceData.toStdString());
    return int(doc["param"][0]["orderlines"].size());
}

// Owns everything one worker process needs. start() must run before sale, upload, catalogue,
// directory or drain, because service_ is only created there.
class Worker {
public:
    Worker(const ChildOptions& options)
        : options_(options), prefs_(options.dataDir + QStringLiteral("/preferences.ini")), rng_(options.seed) {
        prefs_.setString(QString::fromLatin1(PrefKeys::username), QStringLiteral("demo"));
        prefs_.sync();
        configA_.posUrl = options.posUrlA;
        configA_.caFile = options.caFile;
        configA_.offlinePassword = QStringLiteral("4321");
        // Configuration B is a copy of A that differs only in the URL, so both catalogue downloads
        // use the same CA file and offline password.
        configB_ = configA_;
        configB_.posUrl = options.posUrlB;
    }

    QCoro::Task<void> start() {
        // The key is stored before the service is built, so the service's context can find it on
        // its first task.
        co_await secrets_.write(QString::fromLatin1(PrefKeys::apikey), options_.apiKey);
        BackofficeContext context{configA_, prefs_, secrets_, tillDatabase()};
        // The service gets configA_, so its uploads always go to posUrlA.
        service_ = std::make_unique<BackgroundTaskService>(context, std::chrono::hours(1));
    }

    // Random actions until killed.
    QCoro::Task<void> work() {
        co_await start();
        // Sent only after start() has returned, so the kill clock never starts before the service
        // exists.
        report(QStringLiteral("READY"));
        for (;;) {
            // Weights out of 100: sale 50, upload 25, catalogue 10, customer 6, directory 4 and
            // till log 5.
            const int pick = std::uniform_int_distribution<int>(0, 99)(rng_);
            try {
                if (pick < 50)
                    co_await sale();
                else if (pick < 75)
                    co_await upload();
                else if (pick < 85)
                    co_await catalogue();
                else if (pick < 91)
                    addCustomer();
                else if (pick < 95)
                    co_await directory();
                else
                    tillLog();
            } catch (const std::exception& e) {
                // simplified() turns any newlines in the message into spaces, so the error stays
                // one protocol line. The loop then goes on with the next action.
                report(QStringLiteral("ERROR ") + QString::fromUtf8(e.what()).simplified());
            }
        }
    }

    // Uploads until nothing waits, then returns (the last start, which is not killed).
    QCoro::Task<bool> drain() {
        co_await start();
        report(QStringLiteral("READY"));
        // At most 50 rounds with a 100 ms pause between them, which is at least about five seconds
        // of pauses before it gives up.
        for (int round = 0; round < 50; ++round) {
            co_await service_->executeTask();
            // The worker counts as drained only when all three queues are empty: unsent invoices,
            // unsent open/close logs and unsynced customers.
            const int invoices = InvoiceRepository(tillDatabase()).countUnsentInvoices();
            const int logs = OpenCloseLogRepository(tillDatabase()).countUnsentLogs();
            const int customers = int(CustomerRepository(tillDatabase()).getUnSyncedCustomers().size());
            if (invoices == 0 && logs == 0 && customers == 0)
                co_return true;
            co_await QCoro::sleepFor(std::chrono::milliseconds(100));
        }
        co_return false;
    }

private:
    QCoro::Task<void> sale() {
        // Written before anything is stored, so the drill can tell that a kill after this line hit
        // a sale.
        report(QStringLiteral("DOING sale"));
        CartProvider cart(prefs_, tillDatabase());
        CustomerModel walkIn;
        walkIn.Cust_name = QStringLiteral("Cash customer");
        cart.setSelectedCustomer(walkIn);

        QList<ProductModel> products;
        // Picks 1 to 4 distinct products at random, using SQLite's random().
        for (const QVariantMap& row : BaseRepository(tillDatabase(), QStringLiteral("Products"))
                                          .rawQuery(QStringLiteral("SELECT * FROM Products ORDER BY random() LIMIT ?"),
                                                    {std::uniform_int_distribution<int>(1, 4)(rng_)}))
            products.append(ProductModel::fromMap(row));
        if (products.isEmpty()) {
            // No catalogue yet: the till sells an open item.
            ProductModel item;
            item.p_code = QStringLiteral("OPEN-ITEM");
            item.p_name = QStringLiteral("Open item");
            item.p_price = 1.25;
            products.append(item);
        }
        // Each product gets a random quantity from 1 to 5.
        for (const ProductModel& product : products)
            cart.addToCart(product, std::uniform_int_distribution<int>(1, 5)(rng_));

        switch (std::uniform_int_distribution<int>(0, 2)(rng_)) {
        case 0:
            cart.SetselectedPaymentType(QStringLiteral("CASH"));
            // Rounds the total up and adds 5, so the cash always covers the sale. For example, a
            // total of 12.40 gives 13 + 5 = 18.
            cart.cashTendered = std::ceil(cart.cartTotalAmount()) + 5;
            cart.cardTendered = 0;
            break;
        case 1:
            cart.SetselectedPaymentType(QStringLiteral("CARD"));
            cart.setCardBumber(QStringLiteral("4242"));
            // A card sale tenders exactly the total.
            cart.cardTendered = cart.cartTotalAmount();
            cart.cashTendered = 0;
            break;
        default:
            // PayLater sets no tender amounts, so they keep the values the new cart starts with.
            cart.SetselectedPaymentType(QStringLiteral("PayLater"));
            break;
        }
        const InvoiceModel stored = co_await ProcessPayment(cart, nullptr);
        // From here the cashier sees the sale paid.
        report(QStringLiteral("%1 %2 %3 %4 %5")
                   .arg(QLatin1String(drill::kSale), stored.transactionNumber)
                   .arg(stored.id.value_or(-1))
                   .arg(orderLineCount(stored.invoiceData))
                   .arg(QString::number(stored.invoiceAmount, 'f', 2)));
    }

    QCoro::Task<void> upload() {
        report(QStringLiteral("DOING upload"));
        co_await service_->executeTask();
    }

    QCoro::Task<void> catalogue() {
        // Picks A or B with equal odds, so downloads switch between the two simulators' catalogues
        // at random.
        const bool useB = std::uniform_int_distribution<int>(0, 1)(rng_) == 1;
        report(QStringLiteral("DOING catalogue"));
        BackofficeContext context{useB ? configB_ : configA_, prefs_, secrets_, tillDatabase()};
        NoDownloadProgress progress;
        co_await downloadCatalogue(context, progress);
        // Sent only after the download has returned; a kill during the download leaves only the
        // DOING line.
        report(QStringLiteral("%1 %2").arg(QLatin1String(drill::kCatalogue),
                                           useB ? QStringLiteral("B") : QStringLiteral("A")));
    }

    void addCustomer() {
        report(QStringLiteral("DOING customer"));
        // For example, seed 7 and the third customer of this process give "Drill 7-3". customers_
        // starts again at 0 in each new process.
        const QString name = QStringLiteral("Drill %1-%2").arg(options_.seed).arg(++customers_);
        CustomerModel customer;
        customer.Cust_name = name;
        customer.Cust_email = QStringLiteral("drill%1.%2@example.com").arg(options_.seed).arg(customers_);
        // The seed modulo 10^8 plus the counter is padded to nine digits; for example, seed 7 and
        // the first customer give "07000000008".
        customer.Cust_phone =
            QStringLiteral("07%1").arg(options_.seed % 100000000 + customers_, 9, 10, QLatin1Char('0'));
        // Unsynced customers are what drain() counts through getUnSyncedCustomers.
        customer.isSynced = false;
        CustomerRepository(tillDatabase()).addCustomer(customer.toMap());
        report(QStringLiteral("%1 %2").arg(QLatin1String(drill::kCustomer), name));
    }

    QCoro::Task<void> directory() {
        report(QStringLiteral("DOING directory"));
        BackofficeContext context{configA_, prefs_, secrets_, tillDatabase()};
        NoDownloadProgress progress;
        // Only a DOING line is reported; a finished directory download is not announced.
        co_await fetchAllCustomers(context, progress);
    }

    // Opens and closes the till and stores the close-of-day log, at most one a second: the log's file name is
    // its second, as a register closed twice in one second is not something a shop does.
    void tillLog() {
        const QDateTime now = QDateTime::currentDateTime();
        const auto latest = BaseRepository(tillDatabase(), QStringLiteral("OpenCloselog"))
                                .rawQuery(QStringLiteral("SELECT MAX(log_date) AS d FROM OpenCloselog"));
        // When the latest stored log_date compares as a string at or after logTime(now), the
        // action is skipped entirely, without even a DOING line.
        if (!latest.isEmpty() && latest.first().value(QStringLiteral("d")).toString() >= logTime(now))
            return;
        report(QStringLiteral("DOING tilllog"));
        TillSession session(prefs_, tillDatabase());
        // Open and then close, each with an amount of 100, before the day's log is built.
        session.recordTillAction(QString::fromLatin1(TillAction::Open), 100);
        session.recordTillAction(QString::fromLatin1(TillAction::Close), 100);
        // Reads the clock a second time rather than reusing now.
        const TeamSummaryReport summary = fetchTeamSummary(tillDatabase(), prefs_, QDateTime::currentDateTime());
        const std::optional<OpenCloseLogModel> log = session.closeRegister(&summary);
        // Throwing makes work() report an ERROR line instead of a TILLLOG line.
        if (!log)
            throw std::runtime_error("the close-of-day log was not stored");
        // The space becomes T so the date and time form a single token on the line.
        report(QStringLiteral("%1 %2").arg(QLatin1String(drill::kTillLog), QString(log->log_date).replace(' ', 'T')));
    }

    ChildOptions options_;
    Preferences prefs_;
    InMemorySecretStore secrets_;
    AppConfig configA_;
    AppConfig configB_;
    std::unique_ptr<BackgroundTaskService> service_;
    std::mt19937_64 rng_;
    int customers_ = 0;
};

} // namespace

int runChild(const ChildOptions& options) {
    // Must come before the Worker is constructed and before any action touches the database.
    tillDatabase().openAt(options.dataDir + QStringLiteral("/app_database.db"));
    Worker worker(options);
    int code = 0;
    if (options.drain) {
        bool done = false;
        // The coroutine captures worker and code by reference; both stay alive because exec()
        // blocks in this frame until exit() is called.
        auto task = [&]() -> QCoro::Task<void> {
            const bool drained = co_await worker.drain();
            report(drained ? QStringLiteral("DRAINED") : QStringLiteral("ERROR rows still waiting after the drain"));
            code = drained ? 0 : 1;
            done = true;
            // Ends the event loop, so exec() returns and the code set just above becomes the exit
            // code.
            QCoreApplication::exit(code);
        };
        // A zero timer starts the coroutine only once the event loop is running, which its awaits
        // need.
        QTimer::singleShot(0, [&] { task(); });
        QCoreApplication::exec();
        (void)done;
        return code;
    }
    // work() loops forever, so in this mode exec() only returns if something else ends the loop;
    // normally the process is killed.
    QTimer::singleShot(0, [&] { worker.work(); });
    return QCoreApplication::exec();
}
