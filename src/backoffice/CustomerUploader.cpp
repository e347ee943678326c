/*
 * Sends one till customer to the configuration API and stores the outcome. request builds the JSON
 * body, and send posts it with a fresh client and turns either the reply or the exception into a
 * Verdict through uploadrules. record writes Sent or Failed into the customer's row, and upload
 * chains the two. A Waiting verdict leaves the row untouched so it is offered again, and a failing
 * record is logged rather than thrown out of upload.
 */
#include "backoffice/CustomerUploader.h"

#include "backoffice/ApiError.h"
#include "backoffice/ApiService.h"
#include "backoffice/CustomHttpClient.h"
#include "common/InputLimits.h"
#include "common/Log.h"
#include "models/CustomerModel.h"
#include "store/CustomerRepository.h"

using nlohmann::ordered_json;
using uploadrules::Outcome;
using uploadrules::Verdict;

namespace {

// An absent optional becomes JSON null rather than "", which is how request sends a missing api
// key or user name.
ordered_json textOrNull(const std::optional<QString>& value) {
    return value ? ordered_json(value->toStdString()) : ordered_json(nullptr);
}

} // namespace

CustomerUploader::CustomerUploader(AppDatabase& db, QString configApiAddress, QString caFile,
                                   std::chrono::milliseconds limit)
    : db_(db), address_(std::move(configApiAddress)), caFile_(std::move(caFile)), limit_(limit) {}

ordered_json CustomerUploader::request(const CustomerModel& customer, const std::optional<QString>& apiKey,
                                       const std::optional<QString>& username) {
    // ordered_json keeps the members in the order written here. An absent e-mail, phone or address
    // is sent as "", so only api and username can ever be null.
    return ordered_json{{"api", textOrNull(apiKey)},
                        {"command", "addcustomer"},
                        {"username", textOrNull(username)},
                        {"param",
                         {{"customerName", customer.Cust_name.toStdString()},
                          {"customerEmail", customer.Cust_email.value_or(QString()).toStdString()},
                          {"customerPhone", customer.Cust_phone.value_or(QString()).toStdString()},
                          {"customerStreet1", customer.Cust_address.value_or(QString()).toStdString()},
                          {"customerStreet2", ""},
                          {"customerZipcode", ""},
                          {"customerState", ""},
                          {"customerCountry", ""},
                          {"customerCity", ""},
                          {"taxreference", ""}}}};
}

QCoro::Task<Verdict> CustomerUploader::send(CustomerModel customer, std::optional<QString> apiKey,
                                            std::optional<QString> username) {
    try {
        const QUrl url = endpoints::checkedUrl(address_);
        // dump(-1) gives compact JSON. The replace handler substitutes invalid UTF-8 in a customer
        // field instead of throwing, so one bad name cannot stop the post.
        const QByteArray body = QByteArray::fromStdString(
            request(customer, apiKey, username).dump(-1, ' ', false, ordered_json::error_handler_t::replace));
        auto client = CustomHttpClient::createCustomHttpClient(caFile_);
        // limit_ bounds the post, 10 s by default. A time-out or socket failure throws and is
        // judged in the outer catch.
        const HttpResponse response = co_await client->postJson(url, body, limit_);
        ordered_json reply;
        try {
            reply = ApiService::decodeReply(response.body, response.contentType);
        } catch (const ApiError&) {
            // A body that is not JSON: judged as a reply without a message.
            reply = nullptr;
        }
        Verdict verdict = uploadrules::judgeCustomerReply(response.status, reply);
        // Every verdict other than Sent logs the status and a shortened excerpt of the raw body,
        // whether or not that body was JSON.
        if (verdict.outcome == Outcome::Sent)
            diagnostic(QStringLiteral("Customer synced successfully: ") + customer.Cust_email.value_or(QString()));
        else
            diagnostic(QStringLiteral("API Error: %1, %2")
                           .arg(response.status)
                           .arg(inputlimits::excerpt(QString::fromUtf8(response.body))));
        co_return verdict;
    } catch (const std::exception& e) {
        // Everything that can throw before a reply is judged lands here: a bad address, the client
        // or the post. This is what makes send never throw.
        Verdict verdict = uploadrules::judgeCustomerFailure(e);
        // A Waiting cause is the scheduler's to log (once while it repeats).
        if (verdict.outcome == Outcome::Failed)
            diagnostic(verdict.message);
        co_return verdict;
    }
}

void CustomerUploader::record(const CustomerModel& customer, const Verdict& verdict) {
    // A Waiting verdict must not be recorded so the row stays pending. A customer without a row id
    // cannot be addressed, so nothing is written for it.
    if (verdict.outcome == Outcome::Waiting || !customer.rowid)
        return;
    CustomerRepository customers(db_);
    if (verdict.outcome == Outcome::Sent) {
        // Keep the till's own code when the back office sends none: an empty code would lose the customer.
        // A row edited meanwhile keeps waiting (with the code) so the edit goes out on the next tick.
        customers.markPostedCustomerAsSynced(customer, verdict.customerCode.isEmpty() ? customer.Cust_code
                                                                                      : verdict.customerCode);
    } else {
        customers.markPostedCustomerSyncFailed(customer, verdict.message);
    }
}

QCoro::Task<Verdict> CustomerUploader::upload(CustomerModel customer, std::optional<QString> apiKey,
                                              std::optional<QString> username) {
    Verdict verdict = co_await send(customer, apiKey, username);
    // record can throw a database error. Catching it here still hands the caller the verdict, so
    // what the server answered is not lost when the row cannot be updated.
    try {
        record(customer, verdict);
    } catch (const std::exception& e) {
        diagnostic(QStringLiteral("Failed to process customer error: ") + QString::fromUtf8(e.what()));
    }
    co_return verdict;
}
