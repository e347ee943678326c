// The drill: starts the worker on one data folder, kills it with SIGKILL at a random moment, checks what the
// folder and the back office hold, and starts it again, trial after trial; a last start that is not killed must
// then deliver everything.
#include "Drill.h"

#include "DrillProtocol.h"

#include "backoffice-sim/testing/SimProcess.h"
#include "backoffice/CatalogueDownload.h"
#include "store/AppDatabase.h"
#include "store/Preferences.h"
#include "store/SecretStore.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QMap>
#include <QProcess>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTemporaryDir>
#include <cstdio>
#include <random>

// The till's database in this process: the one the till's code under measure reads and writes.
static AppDatabase& tillDatabase() {
    // Allocated once and never deleted, so this object lives until the process ends; the
    // fingerprint helpers open and close it on different folders.
    static AppDatabase* database = new AppDatabase;
    return *database;
}

using nlohmann::ordered_json;

namespace {

// The connection name each Checker registers in its constructor and removes in its destructor.
const QString kCheckConnection = QStringLiteral("crash-drill-check");

// One sale line of a worker: row id, file name, order line count and amount as text, later
// compared with the stored row.
struct ReportedSale {
    qint64 id = 0;
    QString filename;
    int lines = 0;
    QString amount;
};

// What the workers reported, over all trials.
struct Reported {
    QList<ReportedSale> sales;
    QStringList customers;
    QStringList tillLogs;
};

// What one start of the worker said before it died.
struct TrialLog {
    QStringList lines;
    QString lastAction;        // the action it was doing when killed
    QString finishedCatalogue; // A or B: a download finished and no other one started after it
    QStringList errors;
    bool sawReady = false;
};

// Totals printed at the end; reposts and repostsAfterAnswer are overwritten at each check from the
// back office's running totals, the others add up over trials.
struct Counters {
    int trials = 0;
    int kills = 0;
    int sales = 0;
    int lost = 0;
    int doubled = 0;
    int integrityFailures = 0;
    int failedInvariants = 0;
    int reposts = 0;
    int repostsAfterAnswer = 0; // of those, posts the back office had already answered before the kill
    // Kills per action the worker was doing, "start" when it had announced none.
    QMap<QString, int> killsIn;
};

// Drives a coroutine to its end from plain code: a wrapper coroutine stores the result or the
// exception and quits a local event loop, which runs only if the task did not finish at once; a
// stored exception is rethrown to the caller.
template <class T> T runTask(QCoro::Task<T> task) {
    std::optional<T> result;
    std::exception_ptr error;
    bool done = false;
    QEventLoop loop;
    auto body = [&]() -> QCoro::Task<void> {
        try {
            result.emplace(co_await task);
        } catch (...) {
            error = std::current_exception();
        }
        done = true;
        loop.quit();
    };
    // running keeps the wrapper task alive until the loop returns.
    auto running = body();
    if (!done)
        loop.exec();
    if (error)
        std::rethrow_exception(error);
    return std::move(*result);
}

// One row as text, column by column.
QString rowText(const QSqlQuery& q, int skipColumn = -1) {
    QStringList values;
    const int n = q.record().count();
    for (int i = 0; i < n; ++i)
        if (i != skipColumn)
            values << (q.value(i).isNull() ? QStringLiteral("<null>") : q.value(i).toString());
    // Values are joined with 0x1f and a null is written as <null>, so a null and an empty string
    // give different text.
    return values.join(QLatin1Char('\x1f'));
}

class Checker {
public:
    explicit Checker(const QString& path) {
        // The file is read through its own SQLite connection, apart from the till's AppDatabase.
        db_ = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), kCheckConnection);
        db_.setDatabaseName(path);
        if (!db_.open())
            throw std::runtime_error("cannot open " + path.toStdString() + ": " + db_.lastError().text().toStdString());
    }
    // The handle is dropped before removeDatabase so the connection name is free for the next
    // Checker.
    ~Checker() {
        db_.close();
        db_ = QSqlDatabase();
        QSqlDatabase::removeDatabase(kCheckConnection);
    }

    // Arguments bind in order to the ? placeholders and every value comes back as text, a null as
    // an empty string; a failed prepare or exec throws with the SQL.
    QList<QStringList> rows(const QString& sql, const QVariantList& args = {}) {
        QSqlQuery q(db_);
        q.setForwardOnly(true);
        if (!q.prepare(sql))
            throw std::runtime_error(
                QString(QStringLiteral("cannot read: ") + sql + QStringLiteral(": ") + q.lastError().text())
                    .toStdString());
        for (const QVariant& a : args)
            q.addBindValue(a);
        if (!q.exec())
            throw std::runtime_error(
                QString(QStringLiteral("cannot read: ") + sql + QStringLiteral(": ") + q.lastError().text())
                    .toStdString());
        QList<QStringList> out;
        while (q.next()) {
            QStringList row;
            for (int i = 0; i < q.record().count(); ++i)
                row << q.value(i).toString();
            out << row;
        }
        return out;
    }

    // The catalogue as a download leaves it (the salted hashes of PINs and the offline password left out).
    QString catalogueFingerprint() {
        // Each table name and each row is hashed with a 0x1e terminator in rowid order, so equal
        // content in equal order gives an equal fingerprint.
        QCryptographicHash hash(QCryptographicHash::Sha1);
        const char* const tables[][2] = {
            {"Products", "SELECT * FROM Products ORDER BY rowid"},
            {"DiscountMatrix", "SELECT * FROM DiscountMatrix ORDER BY rowid"},
            {"Categories", "SELECT * FROM Categories ORDER BY rowid"},
            {"SalesCategories", "SELECT * FROM SalesCategories ORDER BY rowid"},
            {"Users", "SELECT username, blocked, realname FROM Users ORDER BY rowid"},
            {"Settings", "SELECT name, type, CASE WHEN name = 'PassWord' THEN '' ELSE value END FROM Settings "
                         "ORDER BY rowid"},
        };
        for (const auto& table : tables) {
            hash.addData(QByteArray(QByteArray(table[0]) + '\x1e'));
            QSqlQuery q(db_);
            q.setForwardOnly(true);
            if (!q.exec(QString::fromLatin1(table[1])))
                throw std::runtime_error("cannot read the catalogue: " + q.lastError().text().toStdString());
            while (q.next())
                hash.addData(QByteArray(rowText(q).toUtf8() + '\x1e'));
        }
        const auto count = rows(QStringLiteral("SELECT COUNT(*) FROM Products"));
        // The product count, a colon and the first 16 hex digits of the SHA-1, e.g. a catalogue of
        // 250 products gives "250:" and 16 digits.
        return count.first().first() + QLatin1Char(':') + QString::fromLatin1(hash.result().toHex().left(16));
    }

private:
    QSqlDatabase db_;
};

// The Checker is local, so its connection is closed before the fingerprint is returned.
QString fingerprintOf(const QString& path) {
    Checker checker(path);
    return checker.catalogueFingerprint();
}

// The catalogue a download from sim leaves in a fresh folder.
QString downloadedFingerprint(simtesting::SimProcess& sim, const QString& folder) {
    // Downloads into its own folder with the till's code: user name, the simulator's API key, URL
    // and CA are set up, and the database is closed so the fingerprint reads the finished file.
    QDir().mkpath(folder);
    tillDatabase().openAt(folder + QStringLiteral("/app_database.db"));
    Preferences prefs(folder + QStringLiteral("/preferences.ini"));
    prefs.setString(QString::fromLatin1(PrefKeys::username), QStringLiteral("demo"));
    InMemorySecretStore secrets;
    runTask([&]() -> QCoro::Task<bool> {
        co_await secrets.write(QString::fromLatin1(PrefKeys::apikey), sim.apiKey());
        co_return true;
    }());
    AppConfig config;
    config.posUrl = sim.baseUrl().toString();
    config.caFile = sim.caFile();
    config.offlinePassword = QStringLiteral("4321");
    BackofficeContext context{config, prefs, secrets, tillDatabase()};
    NoDownloadProgress progress;
    runTask(downloadCatalogue(context, progress));
    tillDatabase().close();
    return fingerprintOf(folder + QStringLiteral("/app_database.db"));
}

// The fingerprint of a database the till opened and closed without any download, the state before
// a first catalogue.
QString emptyFingerprint(const QString& folder) {
    QDir().mkpath(folder);
    tillDatabase().openAt(folder + QStringLiteral("/app_database.db"));
    tillDatabase().close();
    return fingerprintOf(folder + QStringLiteral("/app_database.db"));
}

class Drill {
public:
    // rng_ is seeded from options.seed, so the worker seeds and kill choices drawn from it follow
    // from that seed.
    explicit Drill(const DrillOptions& options) : options_(options), rng_(options.seed) {}

    int run() {
        QElapsedTimer wall;
        wall.start();
        QTemporaryDir temp;
        // Without a given data folder everything goes under a temporary folder that is removed on
        // return unless a failure keeps it; the till folder is wiped so each run starts empty.
        const QString root = options_.dataDir.isEmpty() ? temp.path() : options_.dataDir;
        dataDir_ = root + QStringLiteral("/till");
        QDir(dataDir_).removeRecursively();
        QDir().mkpath(dataDir_);

        simtesting::SimOptions a;
        a.products = options_.productsA;
        simtesting::SimOptions b;
        b.products = options_.productsB;
        // Two simulators with different product counts serve catalogues A and B; the checks read
        // only simA_'s received documents, and simB lives until run() returns.
        simA_ = std::make_unique<simtesting::SimProcess>(a);
        simtesting::SimProcess simB(b);
        if (!simA_->start() || !simB.start()) {
            std::fprintf(stderr, "crash-drill: the simulator did not start: %s %s\n", qPrintable(simA_->lastError()),
                         qPrintable(simB.lastError()));
            return 2;
        }
        posUrlB_ = simB.baseUrl().toString();
        try {
            // The three reference fingerprints let checkFolder name which catalogue the tables
            // hold; A and B must differ or a replaced catalogue could not be told from the old
            // one.
            fingerprints_[QStringLiteral("empty")] = emptyFingerprint(root + QStringLiteral("/fp-empty"));
            fingerprints_[QStringLiteral("A")] = downloadedFingerprint(*simA_, root + QStringLiteral("/fp-a"));
            fingerprints_[QStringLiteral("B")] = downloadedFingerprint(simB, root + QStringLiteral("/fp-b"));
        } catch (const std::exception& e) {
            std::fprintf(stderr, "crash-drill: cannot fingerprint the catalogues: %s\n", e.what());
            return 2;
        }
        if (fingerprints_.value(QStringLiteral("A")) == fingerprints_.value(QStringLiteral("B"))) {
            std::fprintf(stderr, "crash-drill: the two catalogues are the same\n");
            return 2;
        }

        // Each trial starts the worker on the same folder and kills it; the checks run on what the
        // kill left, before the next start.
        for (int trial = 1; trial <= options_.trials; ++trial) {
            trial_ = trial;
            ++counters_.trials;
            const TrialLog log = runWorker(false);
            check(log, false);
        }
        // The last start is numbered after the trials and is not killed: it must upload
        // everything, and its checks also demand arrival at the back office.
        trial_ = options_.trials + 1;
        const TrialLog last = runWorker(true);
        check(last, true);

        const double seconds = wall.elapsed() / 1000.0;
        QStringList phases;
        for (auto it = counters_.killsIn.cbegin(); it != counters_.killsIn.cend(); ++it)
            phases << it.key() + QLatin1Char('=') + QString::number(it.value());
        std::printf("crash-drill: trials=%d kills=%d sales=%d lost=%d doubled=%d integrity_failures=%d "
                    "failed_invariants=%d reposts=%d reposts_after_answer=%d seed=%llu wall=%.1fs killed_during: %s\n",
                    counters_.trials, counters_.kills, counters_.sales, counters_.lost, counters_.doubled,
                    counters_.integrityFailures, counters_.failedInvariants, counters_.reposts,
                    counters_.repostsAfterAnswer, static_cast<unsigned long long>(options_.seed), seconds,
                    qPrintable(phases.join(QLatin1Char(' '))));
        std::fflush(stdout);
        // Exit 0 when no invariant failed and 1 otherwise; 2 above means the setup could not run.
        const bool ok = counters_.failedInvariants == 0;
        if (!ok && options_.dataDir.isEmpty()) {
            temp.setAutoRemove(false);
            std::printf("crash-drill: data kept in %s\n", qPrintable(root));
        }
        return ok ? 0 : 1;
    }

private:
    // Every failed check passes here: counted, printed with the trial number and flushed at once.
    void fail(const QString& what) {
        ++counters_.failedInvariants;
        std::printf("trial %d: %s\n", trial_, qPrintable(what));
        std::fflush(stdout);
    }

    TrialLog runWorker(bool drain) {
        TrialLog log;
        QProcess worker;
        // The worker is this same program run with --child; it gets the till folder, both
        // back-office URLs, A's CA and API key and a fresh seed from rng_.
        worker.setProgram(QCoreApplication::applicationFilePath());
        QStringList args{
            QStringLiteral("--child"),   dataDir_,        QStringLiteral("--pos-a"), simA_->baseUrl().toString(),
            QStringLiteral("--pos-b"),   posUrlB_,        QStringLiteral("--ca"),    simA_->caFile(),
            QStringLiteral("--api-key"), simA_->apiKey(), QStringLiteral("--seed"),  QString::number(rng_())};
        if (drain)
            args << QStringLiteral("--drain");
        worker.setArguments(args);
        // The workers' stderr of all trials is appended to one log in the till folder.
        worker.setStandardErrorFile(dataDir_ + QStringLiteral("/worker-stderr.log"), QIODevice::Append);
        worker.start();
        if (!worker.waitForStarted(30000)) {
            fail(QStringLiteral("the worker did not start: ") + worker.errorString());
            return log;
        }
        QByteArray pending;
        // Reads what stdout has, splits off complete lines, records them and keeps sawReady,
        // lastAction and finishedCatalogue current; a partial line waits in pending for the next
        // call.
        auto take = [&] {
            pending += worker.readAllStandardOutput();
            qsizetype end;
            while ((end = pending.indexOf('\n')) >= 0) {
                const QString line = QString::fromUtf8(pending.left(end));
                pending.remove(0, end + 1);
                log.lines << line;
                if (line == QLatin1String(drill::kReady))
                    log.sawReady = true;
                else if (line.startsWith(QLatin1String(drill::kDoing) + QLatin1Char(' ')))
                    log.lastAction = line.mid(6);
                // A catalogue download that starts clears the finished one, so finishedCatalogue
                // names only a download that no later one followed.
                if (line.startsWith(QLatin1String("DOING catalogue")))
                    log.finishedCatalogue.clear();
                else if (line.startsWith(QLatin1String(drill::kCatalogue) + QLatin1Char(' ')))
                    log.finishedCatalogue = line.mid(10);
            }
        };
        QElapsedTimer clock;
        clock.start();
        // Up to 60 s for the ready line; a worker that dies or stays silent fails the trial and is
        // not killed at a chosen moment.
        while (!log.sawReady && worker.state() == QProcess::Running && clock.elapsed() < 60000) {
            worker.waitForReadyRead(200);
            take();
        }
        if (!log.sawReady) {
            worker.kill();
            worker.waitForFinished();
            take();
            fail(QStringLiteral("the worker never became ready (exit %1)").arg(worker.exitCode()));
            return log;
        }
        // The draining start must end by itself within 120 s of its start and must have printed
        // the drained line.
        if (drain) {
            while (worker.state() == QProcess::Running && clock.elapsed() < 120000) {
                worker.waitForReadyRead(200);
                take();
            }
            if (worker.state() == QProcess::Running) {
                worker.kill();
                fail(QStringLiteral("the last start did not finish its uploads in time"));
            }
            worker.waitForFinished();
            take();
            if (!log.lines.contains(QLatin1String(drill::kDrained)))
                fail(QStringLiteral("the last start did not deliver everything"));
        } else {
            // Half of the kills come at a random moment; the other half aim at one action: they come a random
            // moment after the worker starts it, within about the time it takes, so that the storing of a sale,
            // the posting and marking of an upload and the replacing of the catalogue are all hit often.
            struct Aim {
                const char* action;
                int windowMs;
            };
            static const Aim aims[] = {{"sale", 8}, {"upload", 60}, {"catalogue", 250}};
            // Whether to aim and at which action are drawn every trial, so the random sequence
            // advances the same way whichever branch runs.
            const bool aimed = std::uniform_int_distribution<int>(0, 1)(rng_) == 1;
            const Aim aim = aims[std::uniform_int_distribution<int>(0, 2)(rng_)];
            // An aimed kill waits up to 4 × maxKillMs for its action and then kills anyway; an
            // unaimed one kills at a uniform moment in [minKillMs, maxKillMs].
            qint64 deadline = aimed ? qint64(options_.maxKillMs) * 4
                                    : std::uniform_int_distribution<int>(options_.minKillMs, options_.maxKillMs)(rng_);
            QElapsedTimer since;
            since.start();
            // Only lines after the ready line are searched for the aimed action.
            const qsizetype seen = log.lines.size();
            bool armed = !aimed;
            while (worker.state() == QProcess::Running && since.elapsed() < deadline) {
                // Before arming, reads wait at most 5 ms so the kill lands soon after the action
                // starts.
                if (armed)
                    worker.waitForReadyRead(int(std::max<qint64>(1, deadline - since.elapsed())));
                else
                    worker.waitForReadyRead(int(std::min<qint64>(5, std::max<qint64>(1, deadline - since.elapsed()))));
                take();
                if (!armed) {
                    for (qsizetype i = seen; i < log.lines.size(); ++i)
                        if (log.lines[i] == QLatin1String("DOING ") + QLatin1String(aim.action)) {
                            armed = true;
                            // E.g. "DOING upload" seen at 340 ms sets the kill between 340 and 400
                            // ms.
                            deadline = since.elapsed() + std::uniform_int_distribution<int>(0, aim.windowMs)(rng_);
                            break;
                        }
                }
            }
            // A worker that exits before the kill fails the trial: every non-draining start must
            // be interrupted.
            if (worker.state() != QProcess::Running) {
                fail(
                    QStringLiteral("the worker ended by itself (exit %1) before it was killed").arg(worker.exitCode()));
            } else {
                worker.kill(); // SIGKILL: no destructor, no flush, no clean close of anything
                ++counters_.kills;
                ++counters_.killsIn[log.lastAction.isEmpty() ? QStringLiteral("start") : log.lastAction];
            }
            worker.waitForFinished();
            take();
        }
        // Lines are parsed after the worker ended, killed or not; reported_ collects over all
        // trials, so each later check verifies every earlier sale, customer and till log again.
        for (const QString& line : std::as_const(log.lines)) {
            const QStringList parts = line.split(QLatin1Char(' '));
            if (parts.first() == QLatin1String(drill::kSale) && parts.size() == 5) {
                // A sale line has five words: tag, file name, row id, line count, amount.
                reported_.sales.append({parts[2].toLongLong(), parts[1], parts[3].toInt(), parts[4]});
                ++counters_.sales;
            } else if (parts.first() == QLatin1String(drill::kCustomer)) {
                reported_.customers << line.mid(9);
            } else if (parts.first() == QLatin1String(drill::kTillLog) && parts.size() == 2) {
                // The T of the reported timestamp becomes a space to match the log_date text
                // stored in OpenCloselog.
                reported_.tillLogs << QString(parts[1]).replace(QLatin1Char('T'), QLatin1Char(' '));
            } else if (parts.first() == QLatin1String(drill::kError)) {
                fail(QStringLiteral("the worker reported: ") + line.mid(6));
            }
        }
        if (options_.verbose)
            std::printf("trial %d: %lld lines, killed during %s\n", trial_, static_cast<long long>(log.lines.size()),
                        qPrintable(log.lastAction));
        return log;
    }

    // Any exception from the checks, such as an unreadable database or a failed control call,
    // becomes one failed invariant instead of ending the drill.
    void check(const TrialLog& log, bool last) {
        try {
            checkFolder(log, last);
        } catch (const std::exception& e) {
            fail(QStringLiteral("the checks could not run: ") + QString::fromUtf8(e.what()));
        }
    }

    void checkFolder(const TrialLog& log, bool last) {
        // The folder's database is opened on a separate connection while no worker runs.
        Checker db(dataDir_ + QStringLiteral("/app_database.db"));

        // SQLite answers a single row "ok" when the file passes; anything else counts as an
        // integrity failure.
        const auto integrity = db.rows(QStringLiteral("PRAGMA integrity_check"));
        if (integrity.size() != 1 || integrity.first().first() != QLatin1String("ok")) {
            ++counters_.integrityFailures;
            fail(QStringLiteral("integrity_check: ") + integrity.value(0).value(0));
        }

        // The stored sales, with their documents.
        struct Row {
            QString filename;
            ordered_json doc;
            QString amount;
            int isSent = 0;
        };
        // sales is keyed by row id; perDocument counts identical invoice texts, perFilename rows
        // sharing a file name, and tally sums quantities per stock id from the documents.
        QMap<qint64, Row> sales;
        QMap<QString, int> perDocument; // the same document stored twice is a doubled sale
        QMap<QString, int> perFilename;
        QMap<QString, double> tally;
        for (const QStringList& r : db.rows(QStringLiteral("SELECT id, transactionNumber, invoiceData, invoiceAmount, "
                                                           "isSent FROM Invoices WHERE isRefund = 0"))) {
            Row row;
            row.filename = r[1];
            // Parsed without exceptions: text that is not JSON gives a discarded value, which
            // fails the order-line test below instead of throwing.
            row.doc = ordered_json::parse(r[2].toStdString(), nullptr, false);
            // Two decimals to compare with the worker's text, e.g. 12.5 becomes "12.50".
            row.amount = QString::number(r[3].toDouble(), 'f', 2);
            row.isSent = r[4].toInt();
            const qint64 id = r[0].toLongLong();
            const bool hasLines = row.doc.is_object() && row.doc.contains("param") && row.doc["param"].is_array() &&
                                  !row.doc["param"].empty() && row.doc["param"][0]["orderlines"].is_array() &&
                                  !row.doc["param"][0]["orderlines"].empty();
            if (!hasLines) {
                fail(QStringLiteral("sale row %1 has no order lines").arg(id));
            } else {
                for (const ordered_json& line : row.doc["param"][0]["orderlines"])
                    tally[QString::fromStdString(line.value("stockid", std::string()))] += line.value("Qty", 0.0);
            }
            // Fails once per duplicated text, at the second copy.
            if (++perDocument[r[2]] == 2) {
                ++counters_.doubled;
                fail(QStringLiteral("sale %1 is stored twice").arg(row.filename));
            }
            if (++perFilename[row.filename] == 2)
                fail(QStringLiteral("two stored sales share the file name %1: the back office keeps only one")
                         .arg(row.filename));
            sales.insert(id, std::move(row));
        }

        // Every sale the cashier saw paid is there once, as it was paid.
        for (const ReportedSale& paid : std::as_const(reported_.sales)) {
            // A reported sale must still be found by row id under the same file name, with the
            // same line count and amount.
            const auto it = sales.constFind(paid.id);
            if (it == sales.cend() || it->filename != paid.filename) {
                ++counters_.lost;
                fail(
                    QStringLiteral("sale %1 (row %2) was reported stored and is gone").arg(paid.filename).arg(paid.id));
                continue;
            }
            const int lines = it->doc.is_object() ? int(it->doc["param"][0]["orderlines"].size()) : -1;
            if (lines != paid.lines || it->amount != paid.amount)
                fail(QStringLiteral("sale %1 has %2 lines and %3, reported %4 lines and %5")
                         .arg(paid.filename)
                         .arg(lines)
                         .arg(it->amount)
                         .arg(paid.lines)
                         .arg(paid.amount));
        }

        // The product-sales tally moves with the sales, never beside them.
        QMap<QString, double> stored;
        for (const QStringList& r :
             db.rows(QStringLiteral("SELECT product_code, total_quantity_sold FROM ProductSales")))
            stored[r[0]] = r[1].toDouble();
        // The union of codes catches a product missing from ProductSales as well as one the sales
        // do not hold; differences above 1e-6 fail.
        QStringList codes = tally.keys() + stored.keys();
        codes.removeDuplicates();
        for (const QString& code : codes)
            if (std::abs(tally.value(code) - stored.value(code)) > 1e-6)
                fail(QStringLiteral("product-sales tally of %1 is %2, the stored sales hold %3")
                         .arg(code)
                         .arg(stored.value(code))
                         .arg(tally.value(code)));

        // The catalogue is one download's, whole.
        const QString fingerprint = db.catalogueFingerprint();
        // key() maps the fingerprint back to "empty", "A" or "B"; an empty answer means a
        // catalogue none of the three left.
        const QString which = fingerprints_.key(fingerprint);
        if (which.isEmpty())
            fail(QStringLiteral("the catalogue is neither the old nor the new one (%1)").arg(fingerprint));
        else if (!log.finishedCatalogue.isEmpty() && which != log.finishedCatalogue)
            fail(QStringLiteral("catalogue %1 was reported downloaded, the tables hold %2")
                     .arg(log.finishedCatalogue, which));

        // Customers and till logs added on the till: each once.
        for (const QString& name : std::as_const(reported_.customers)) {
            // Each reported customer name and till log date must be in exactly one row.
            const int n = db.rows(QStringLiteral("SELECT COUNT(*) FROM Customers WHERE Cust_name = ?"), {name})
                              .first()
                              .first()
                              .toInt();
            if (n != 1)
                fail(QStringLiteral("customer %1 is stored %2 times").arg(name).arg(n));
        }
        for (const QString& date : std::as_const(reported_.tillLogs)) {
            const int n = db.rows(QStringLiteral("SELECT COUNT(*) FROM OpenCloselog WHERE log_date = ?"), {date})
                              .first()
                              .first()
                              .toInt();
            if (n != 1)
                fail(QStringLiteral("till log %1 is stored %2 times").arg(date).arg(n));
        }

        // The back office: what the till marked sent is there, as the till stored it; nothing it holds is
        // foreign to the till.
        const ordered_json received = simA_->received();
        QMap<QString, ordered_json> atBackOffice;
        // Keyed by file name; for a name received more than once, insert keeps the last document.
        for (const ordered_json& entry : received["invoices"]) {
            const QString filename = QString::fromStdString(entry["filename"].get<std::string>());
            atBackOffice.insert(filename, entry["document"]);
        }
        // Recomputed at each check from the simulator's running totals: the posts beyond the first
        // per file name.
        counters_.reposts = 0;
        for (const ordered_json& entry : received["posts"])
            if (entry["posts"].get<int>() > 1)
                counters_.reposts += entry["posts"].get<int>() - 1;
        // A stats reply without this member gives 0.
        counters_.repostsAfterAnswer = simA_->stats().value("repostsAfterAnswer", 0);
        QMap<QString, const Row*> byFilename;
        // Pointers into sales stay valid because sales is not changed after this.
        for (const Row& row : std::as_const(sales))
            byFilename.insert(row.filename, &row);
        // Every sale the back office holds must exist on the till under its file name with an
        // equal document.
        for (auto it = atBackOffice.cbegin(); it != atBackOffice.cend(); ++it) {
            const Row* local = byFilename.value(it.key());
            if (!local)
                fail(QStringLiteral("the back office holds sale %1, which the till does not have").arg(it.key()));
            else if (local->doc != it.value())
                fail(QStringLiteral("the back office holds another sale under the file name %1").arg(it.key()));
        }
        // A row marked sent must have arrived unchanged; on the last start every row must have
        // arrived, whatever its isSent.
        for (const Row& row : std::as_const(sales)) {
            const bool arrived = atBackOffice.contains(row.filename) && atBackOffice.value(row.filename) == row.doc;
            if (row.isSent == 1 && !arrived) {
                ++counters_.lost;
                fail(QStringLiteral("sale %1 is marked sent but the back office does not hold it").arg(row.filename));
            } else if (last && !arrived) {
                ++counters_.lost;
                fail(QStringLiteral("sale %1 never reached the back office (isSent %2)")
                         .arg(row.filename)
                         .arg(row.isSent));
            }
        }
        // Only after the draining start: every till log arrived and is marked sent, each reported
        // customer arrived exactly once, and no drill customer still waits.
        if (last) {
            QSet<QString> logsThere;
            for (const ordered_json& entry : received["tillLogs"])
                logsThere.insert(QString::fromStdString(entry["document"]["param"].value("date", std::string())));
            for (const QStringList& r : db.rows(QStringLiteral("SELECT log_date, isSent FROM OpenCloselog")))
                if (!logsThere.contains(r[0]) || r[1] != QLatin1String("1"))
                    fail(QStringLiteral("till log %1 never reached the back office (isSent %2)").arg(r[0], r[1]));
            QMap<QString, int> customersThere;
            for (const ordered_json& entry : received["customers"])
                ++customersThere[QString::fromStdString(
                    entry["document"]["param"].value("customerName", std::string()))];
            for (const QString& name : std::as_const(reported_.customers))
                if (customersThere.value(name) != 1)
                    fail(QStringLiteral("customer %1 is %2 times at the back office")
                             .arg(name)
                             .arg(customersThere.value(name)));
            // Only customers whose names begin with "Drill " are checked.
            for (const QStringList& r : db.rows(QStringLiteral("SELECT Cust_name, isSynced FROM Customers WHERE "
                                                               "Cust_name LIKE 'Drill %' AND isSynced != 1")))
                fail(QStringLiteral("customer %1 still waits for upload (isSynced %2)").arg(r[0], r[1]));
        }
    }

    DrillOptions options_;
    std::mt19937_64 rng_;
    std::unique_ptr<simtesting::SimProcess> simA_;
    // B's URL is passed to each worker; simB itself belongs to run().
    QString posUrlB_;
    QString dataDir_;
    // Maps "empty", "A" and "B" to their fingerprints, filled before the first trial.
    QMap<QString, QString> fingerprints_;
    Reported reported_;
    Counters counters_;
    int trial_ = 0;
};

} // namespace

// Runs one whole drill and returns run()'s exit code, 0, 1 or 2.
int runDrill(const DrillOptions& options) {
    return Drill(options).run();
}
