/*
 * Implements the shared back-office fixture and its row builders. The simulator is started once
 * per suite and torn down with it; every test then resets it and gets its own database file,
 * preference file and in-memory secret store. The add helpers write upload-ready rows straight
 * through the repositories, bypassing the till's own flows, and return the new row's id. Tests
 * then check individual values with column().
 */
#include "BackofficeFixture.h"

#include "backoffice/DownloadProgress.h"
#include "models/CustomerModel.h"
#include "models/InvoiceModel.h"
#include "models/OpenCloseLogModel.h"
#include "store/AppDatabase.h"
#include "store/CustomerRepository.h"
#include "store/InvoiceRepository.h"
#include "store/OpenCloseLogRepository.h"
#include "support/Simulator.h"
#include "support/TestDatabase.h"

#include <QCoroTask>

using nlohmann::ordered_json;

// If the simulator does not start, the suite aborts and shows the simulator's last error.
void BackofficeTest::SetUpTestSuite() {
    sim_ = std::make_unique<simtesting::SimProcess>(testsupport::sampleCatalogueSimulator());
    ASSERT_TRUE(sim_->start()) << sim_->lastError().toStdString();
}

void BackofficeTest::TearDownTestSuite() {
    sim_.reset();
}

// The order matters. The simulator is restarted if an earlier test stopped it, and reset before
// the test runs. The API key is then written from the running simulator, and the configuration is
// pointed at it last.
void BackofficeTest::SetUp() {
    ASSERT_TRUE(sim_);
    if (!sim_->isRunning()) {
        ASSERT_TRUE(sim_->start()) << sim_->lastError().toStdString();
    }
    sim_->reset();
    testDatabase().openAt(dataDir_.file(QStringLiteral("app_database.db")));
    prefs_ = std::make_unique<Preferences>(dataDir_.file(QStringLiteral("preferences.ini")));
    prefs_->setString(QString::fromLatin1(PrefKeys::username), QStringLiteral("demo"));
    // awaitTask waits until the write completes, so the key is stored before the test body reads
    // it.
    awaitTask(secrets_.write(QString::fromLatin1(PrefKeys::apikey), sim_->apiKey()));
    config_.offlinePassword = QStringLiteral("4321");
    useSimulator(*sim_);
}

void BackofficeTest::TearDown() {
    testDatabase().close();
}

// The POS and authentication URLs both take the same base URL. The CA file lets the clients trust
// this simulator's certificate.
void BackofficeTest::useSimulator(simtesting::SimProcess& other) {
    config_.posUrl = other.baseUrl().toString();
    config_.authUrl = other.baseUrl().toString();
    config_.caFile = other.caFile();
}

// The stored invoice document has a null "api" field and the filename at top level. It holds one
// BRD01 line of quantity 1 paid 2.5 in cash; the row records 5 tendered against an amount of 2.5.
qint64 BackofficeTest::addInvoice(const QString& filename) {
    const ordered_json doc{
        {"command", "makeinvoice"},
        {"api", nullptr},
        {"username", "demo"},
        {"filename", filename.toStdString()},
        {"param", ordered_json::array({{{"orderlines", ordered_json::array({{{"stockid", "BRD01"}, {"Qty", 1.0}}})}}})},
        {"payment", ordered_json::array({{{"type", "CASH"}, {"amount", 2.5}}})}};
    InvoiceModel invoice;
    invoice.transactionNumber = filename;
    invoice.transactionDateTime = QStringLiteral("2025-03-07T09:05:03.000");
    invoice.invoiceData = QString::fromStdString(doc.dump());
    invoice.type = QStringLiteral("CASH");
    invoice.cashTendered = 5;
    invoice.invoiceAmount = 2.5;
    invoice.username = QStringLiteral("demo");
    return InvoiceRepository(testDatabase()).addInvoice(invoice);
}

// Unlike an invoice, the refund puts its filename inside "param" and records no cash tendered;
// isRefund marks the row.
qint64 BackofficeTest::addRefund(const QString& filename) {
    const ordered_json doc{{"command", "newposrefund"},
                           {"api", nullptr},
                           {"username", "demo"},
                           {"param",
                            {{"filename", filename.toStdString()},
                             {"orderlines", ordered_json::array({{{"stockid", "BRD01"}, {"Qty", 1.0}}})},
                             {"refundamount", 2.5}}}};
    InvoiceModel refund;
    refund.transactionNumber = filename;
    refund.transactionDateTime = QStringLiteral("2025-03-07T10:00:00.000");
    refund.invoiceData = QString::fromStdString(doc.dump());
    refund.type = QStringLiteral("CASH");
    refund.invoiceAmount = 2.5;
    refund.username = QStringLiteral("demo");
    refund.isRefund = 1;
    return InvoiceRepository(testDatabase()).addInvoice(refund);
}

// The filename comes from the parsed time. For example, "2025-03-07 09:05:03" becomes
// "07032025090503.ocr". If logDate does not match the format, the time is invalid and the name is
// just ".ocr".
qint64 BackofficeTest::addTillLog(const QString& logDate, bool withDate) {
    QDateTime time = QDateTime::fromString(logDate, QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    ordered_json param{{"company_name", ordered_json::array()}, {"opening_cash", 100.0}, {"cash", 20.0}};
    // With withDate false, the document carries no date in param, only the row's log_date.
    if (withDate)
        param["date"] = logDate.toStdString();
    const ordered_json doc{{"param", param},
                           {"api", nullptr},
                           {"command", "posopencloselog"},
                           {"username", "demo"},
                           {"filename", time.toString(QStringLiteral("ddMMyyyyHHmmss")).toStdString() + ".ocr"}};
    OpenCloseLogModel log;
    log.log_date = logDate;
    log.username = QStringLiteral("demo");
    log.logdata = QString::fromStdString(doc.dump());
    return OpenCloseLogRepository(testDatabase()).addLog(log);
}

// The code is "LOCAL-" plus the name, for example "Local" gives "LOCAL-Local". No sync state is
// set here.
qint64 BackofficeTest::addLocalCustomer(const QString& name, const QString& email) {
    CustomerModel customer;
    customer.Cust_name = name;
    customer.Cust_code = QStringLiteral("LOCAL-") + name;
    customer.Cust_email = email;
    customer.Cust_phone = QStringLiteral("0117 000 0000");
    return CustomerRepository(testDatabase()).addCustomer(customer.toMap());
}

// The table and column names are spliced into the SQL text and only the rowid is bound. The
// InvoiceRepository is used just to run the query, so any table works.
QVariant BackofficeTest::column(const char* table, const char* column, qint64 rowid) {
    // Test-only lookup; table and column names are constants of the tests.
    const auto rows = InvoiceRepository(testDatabase())
                          .runRawQuery(QStringLiteral("SELECT %1 AS v FROM %2 WHERE rowid = ?")
                                           .arg(QLatin1String(column), QLatin1String(table)),
                                       {rowid});
    // A null QVariant means no row has that rowid.
    return rows.isEmpty() ? QVariant() : rows.first().value(QStringLiteral("v"));
}
