#include "backoffice/BackgroundTaskService.h"

#include "backoffice/ApiError.h"
#include "backoffice/ApiService.h"
#include "backoffice/CustomHttpClient.h"
#include "common/Log.h"
#include "store/CustomerRepository.h"
#include "store/InvoiceRepository.h"
#include "store/OpenCloseLogRepository.h"
#include "store/Preferences.h"
#include "store/SecretStore.h"

#include <QDateTime>

using nlohmann::ordered_json;

namespace {

// Requests to the customer endpoint wait at most this long for a reply.
constexpr std::chrono::seconds customerLimit{10};

QString errorText(const std::exception& e) {
    return QString::fromUtf8(e.what());
}

// The text a failed row keeps, and the console lines, by kind of error.
QString failureByKind(const std::exception& e) {
    const auto* api = dynamic_cast<const ApiError*>(&e);
    const QString text = errorText(e);
    if (api && api->kind() == ApiError::Kind::Socket) {
        cl(text);
        cl(QStringLiteral("Network Error: ") + text);
        return QStringLiteral("Network Error: ") + text;
    }
    if (api && api->kind() == ApiError::Kind::Timeout) {
        cl(text);
        cl(QStringLiteral("Timeout Error: ") + text);
        return QStringLiteral("Timeout Error: ") + text;
    }
    cl(text);
    cl(QStringLiteral("Other Error: ") + text);
    return QStringLiteral("Other Error: ") + text;
}

QString kindOfReply(const std::optional<ordered_json>& reply) {
    if (!reply)
        return QStringLiteral("Null");
    return QString::fromUtf8(reply->type_name());
}

ordered_json parseDocument(const QString& text, const char* what) {
    const QByteArray utf8 = text.toUtf8();
    ordered_json doc;
    try {
        doc = ordered_json::parse(utf8.begin(), utf8.end());
    } catch (const ordered_json::exception& e) {
        throw ApiError(ApiError::Kind::Format,
                       QStringLiteral("the stored %1 is not JSON (%2)").arg(QLatin1String(what), errorText(e)));
    }
    if (!doc.is_object())
        throw ApiError(ApiError::Kind::Format,
                       QStringLiteral("the stored %1 is not a JSON object").arg(QLatin1String(what)));
    return doc;
}

bool hasDataObject(const ordered_json& reply) {
    return reply.is_object() && reply.contains("data") && reply["data"].is_object();
}

// The till log's own time: its param.date ("yyyy-MM-dd HH:mm:ss", ISO-8601 also read).
std::optional<QDateTime> logTimeOf(const ordered_json& doc) {
    const auto param = doc.find("param");
    if (param == doc.end() || !param->is_object())
        return std::nullopt;
    const auto date = param->find("date");
    if (date == param->end() || !date->is_string())
        return std::nullopt;
    const QString text = QString::fromStdString(date->get<std::string>());
    QDateTime time = QDateTime::fromString(text, QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    if (!time.isValid())
        time = QDateTime::fromString(text, Qt::ISODateWithMs);
    if (!time.isValid())
        return std::nullopt;
    return time;
}

// No reply came back for these: the customer stays waiting for the next tick.
bool gotNoReply(const ApiError& e) {
    switch (e.kind()) {
    case ApiError::Kind::Socket:
    case ApiError::Kind::Timeout:
    case ApiError::Kind::Handshake:
    case ApiError::Kind::Config:
        return true;
    default:
        return false;
    }
}

} // namespace

BackgroundTaskService::BackgroundTaskService(BackofficeContext context, std::chrono::milliseconds period,
                                             QObject* parent)
    : QObject(parent), context_(std::move(context)) {
    timer_.setInterval(period);
    // Each expiry starts a tick without waiting for it; an overlapping one skips itself.
    connect(&timer_, &QTimer::timeout, this, [this] { executeTask(); });
}

void BackgroundTaskService::startPeriodicTask() {
    if (!timer_.isActive())
        timer_.start();
}

void BackgroundTaskService::stop() {
    timer_.stop();
}

bool BackgroundTaskService::isAccepted(const ordered_json& reply) {
    if (!hasDataObject(reply))
        return false;
    const ordered_json& data = reply["data"];
    const auto status = data.find("status");
    if (status == data.end())
        return false;
    const QString text = status->is_string() ? QString::fromStdString(status->get<std::string>())
                                             : QString::fromStdString(status->dump());
    if (text.compare(QLatin1String("success"), Qt::CaseInsensitive) != 0)
        return false;
    return !data.contains("\"instatus") && !data.contains("instatus");
}

QCoro::Task<void> BackgroundTaskService::executeTask() {
    if (running_) {
        diagnostic(QStringLiteral("Background task skipped: the previous upload is still running"));
        co_return;
    }
    running_ = true;
    struct Reset {
        bool& flag;
        ~Reset() { flag = false; }
    } reset{running_};

    cl(QStringLiteral("Background task started at:") + QDateTime::currentDateTime().toString(Qt::ISODateWithMs));
    std::optional<QString> apiKey;
    try {
        apiKey = co_await context_.secrets.read(QString::fromLatin1(PrefKeys::apikey));
    } catch (const std::exception& e) {
        // Said once, not every tick: an unavailable key store stays so until someone mends it.
        const QString problem = QStringLiteral("Background task: cannot read the API key: ") + errorText(e);
        if (problem != lastKeyProblem_)
            diagnostic(problem);
        lastKeyProblem_ = problem;
        co_return;
    }
    lastKeyProblem_.clear();
    if (!apiKey || apiKey->isEmpty()) {
        // Nothing can be accepted without an account; rows keep waiting instead of being marked failed.
        cl(QStringLiteral("Background task: no API key stored, nothing uploaded"));
        co_return;
    }
    const QString username =
        context_.preferences.getString(QString::fromLatin1(PrefKeys::username)).value_or(QString());

    co_await uploadInvoices(*apiKey);
    co_await uploadLogs(*apiKey);
    co_await uploadCustomers(*apiKey, username);
    emit tickFinished();
}

QCoro::Task<void> BackgroundTaskService::uploadInvoices(QString apiKey) {
    QList<InvoiceModel> invoices;
    try {
        invoices = InvoiceRepository().getUnsentInvoices();
    } catch (const std::exception& e) {
        cl(QStringLiteral("Failed to fetch unsent invoices or other error: ") + errorText(e));
        co_return;
    }
    for (const InvoiceModel& invoice : invoices)
        co_await uploadInvoice(invoice, apiKey);
}

QCoro::Task<void> BackgroundTaskService::uploadInvoice(InvoiceModel invoice, QString apiKey) {
    if (!invoice.id)
        co_return;
    const qint64 id = *invoice.id;
    QString failure;
    try {
        InvoiceAPI api(endpoints::posApi(context_.config.posUrl),
                       CustomHttpClient::createCustomHttpClient(context_.config.caFile));
        ordered_json document = parseDocument(invoice.invoiceData, "invoice");
        document["api"] = apiKey.toStdString();
        const std::optional<ordered_json> reply = co_await api.postInvoice(std::move(document));
        if (!reply || !reply->is_object()) {
            cl(QStringLiteral("Unexpected response type: ") + kindOfReply(reply));
            co_return;
        }
        if (!hasDataObject(*reply))
            throw ApiError(ApiError::Kind::Format, QStringLiteral("reply without a data object: ") + replyText(*reply));
        if (isAccepted(*reply))
            InvoiceRepository().markInvoiceAsSent(id);
        else
            InvoiceRepository().markInvoiceAsFailed(id, replyText(*reply));
        co_return;
    } catch (const std::exception& e) {
        failure = failureByKind(e);
    }
    try {
        InvoiceRepository().markInvoiceAsFailed(id, failure);
    } catch (const std::exception& e) {
        cl(QStringLiteral("Failed to mark invoice %1: %2").arg(id).arg(errorText(e)));
    }
}

QCoro::Task<void> BackgroundTaskService::uploadLogs(QString apiKey) {
    QList<OpenCloseLogModel> logs;
    try {
        logs = OpenCloseLogRepository().getUnsentLogs();
    } catch (const std::exception& e) {
        cl(QStringLiteral("Failed to fetch unsent invoices or other error: ") + errorText(e));
        co_return;
    }
    for (const OpenCloseLogModel& log : logs)
        co_await uploadLog(log, apiKey);
}

QCoro::Task<void> BackgroundTaskService::uploadLog(OpenCloseLogModel log, QString apiKey) {
    // Marks address the row by its rowid: two logs closed in the same second, or a document whose date does not
    // match its row, would otherwise be marked wrongly or never, and posted again on every tick.
    if (!log.rowid)
        co_return;
    const qint64 rowid = *log.rowid;
    QString failure;
    try {
        OpenCloseLogAPI api(endpoints::posApi(context_.config.posUrl),
                            CustomHttpClient::createCustomHttpClient(context_.config.caFile));
        ordered_json document = parseDocument(log.logdata, "till log");
        // A log without its own time is refused here: the back office files logs by that date.
        if (!logTimeOf(document))
            throw ApiError(ApiError::Kind::Format, QStringLiteral("the till log has no readable param.date"));
        document["api"] = apiKey.toStdString();
        if (document["param"].is_object())
            document["param"]["api"] = apiKey.toStdString();
        const std::optional<ordered_json> reply = co_await api.postInvoice(std::move(document));
        if (!reply || !reply->is_object()) {
            cl(QStringLiteral("Unexpected response type: ") + kindOfReply(reply));
            co_return;
        }
        if (!hasDataObject(*reply))
            throw ApiError(ApiError::Kind::Format, QStringLiteral("reply without a data object: ") + replyText(*reply));
        if (isAccepted(*reply))
            OpenCloseLogRepository().markLogAsSentById(rowid);
        else
            OpenCloseLogRepository().markLogAsFailedById(rowid, replyText(*reply));
        co_return;
    } catch (const std::exception& e) {
        failure = failureByKind(e);
    }
    try {
        OpenCloseLogRepository().markLogAsFailedById(rowid, failure);
    } catch (const std::exception& e) {
        cl(QStringLiteral("Failed to mark till log %1: %2").arg(rowid).arg(errorText(e)));
    }
}

QCoro::Task<void> BackgroundTaskService::uploadCustomers(QString apiKey, QString username) {
    QList<CustomerModel> customers;
    try {
        customers = CustomerRepository().getUnSyncedCustomers();
    } catch (const std::exception& e) {
        diagnostic(QStringLiteral("Failed to process customer error: ") + errorText(e));
        co_return;
    }
    for (const CustomerModel& customer : customers)
        co_await uploadCustomer(customer, apiKey, username);
}

QCoro::Task<void> BackgroundTaskService::uploadCustomer(CustomerModel customer, QString apiKey, QString username) {
    if (!customer.rowid)
        co_return;
    const qint64 rowid = *customer.rowid;
    const QString email = customer.Cust_email.value_or(QString());
    QString failure;
    try {
        const ordered_json request{
            {"api", apiKey.toStdString()},
            {"command", "addcustomer"},
            {"username", username.isNull() ? ordered_json(nullptr) : ordered_json(username.toStdString())},
            {"param",
             {{"customerName", customer.Cust_name.toStdString()},
              {"customerEmail", email.toStdString()},
              {"customerPhone", customer.Cust_phone.value_or(QString()).toStdString()},
              {"customerStreet1", customer.Cust_address.value_or(QString()).toStdString()},
              {"customerStreet2", ""},
              {"customerZipcode", ""},
              {"customerState", ""},
              {"customerCountry", ""},
              {"customerCity", ""},
              {"taxreference", ""}}}};
        const QUrl url = endpoints::checkedUrl(endpoints::configApi(context_.config.posUrl));
        auto client = CustomHttpClient::createCustomHttpClient(context_.config.caFile);
        const HttpResponse response = co_await client->postJson(
            url, QByteArray::fromStdString(request.dump(-1, ' ', false, ordered_json::error_handler_t::replace)),
            customerLimit);
        const QString bodyText = QString::fromUtf8(response.body);
        const ordered_json reply = ApiService::decodeReply(response.body, response.contentType);
        if (response.status >= 200 && response.status <= 299 && reply.is_object()) {
            const ordered_json* data = reply.contains("data") && reply["data"].is_object() ? &reply["data"] : nullptr;
            const bool success = data && data->contains("status") && (*data)["status"].is_string() &&
                                 QString::fromStdString((*data)["status"].get<std::string>())
                                         .compare(QLatin1String("success"), Qt::CaseInsensitive) == 0;
            if (success) {
                diagnostic(QStringLiteral("Customer synced successfully: ") + email);
                // Keep the till's own code when the back office sends none: an empty code would lose the customer.
                QString code = customer.Cust_code;
                if (data->contains("data") && (*data)["data"].is_object() && (*data)["data"].contains("customerCode") &&
                    (*data)["data"]["customerCode"].is_string())
                    code = QString::fromStdString((*data)["data"]["customerCode"].get<std::string>());
                CustomerRepository().markCustomerAsSyncedById(rowid, code);
                co_return;
            }
        }
        QString message = QStringLiteral("Unknown error");
        if (reply.is_object() && reply.contains("message"))
            message = reply["message"].is_string() ? QString::fromStdString(reply["message"].get<std::string>())
                                                   : QString::fromStdString(reply["message"].dump());
        CustomerRepository().markCustomerSyncFailedById(rowid, message);
        diagnostic(QStringLiteral("API Error: %1, %2").arg(response.status).arg(bodyText));
        co_return;
    } catch (const ApiError& e) {
        if (gotNoReply(e)) {
            diagnostic((e.kind() == ApiError::Kind::Timeout ? QStringLiteral("Timeout Error: ")
                                                            : QStringLiteral("Network Error: ")) +
                       e.text());
            co_return;
        }
        failure = QStringLiteral("Other Error: ") + e.text();
    } catch (const std::exception& e) {
        failure = QStringLiteral("Other Error: ") + errorText(e);
    }
    diagnostic(failure);
    try {
        CustomerRepository().markCustomerSyncFailedById(rowid, failure);
    } catch (const std::exception& e) {
        diagnostic(QStringLiteral("Failed to process customer error: ") + errorText(e));
    }
}
