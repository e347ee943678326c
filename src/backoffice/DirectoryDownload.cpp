/*
 * Downloads three back-office directories (customers, contact persons and store locations) with
 * one request each and writes each list into its table in a single transaction. The anonymous
 * helpers share the checks. dataOf rejects a missing or non-object reply, and directoryAccepted or
 * the Status test tells an accepted reply from a refusal. logRefusal logs the server's reason,
 * requireTexts and the model mappers check each entry, and failShape turns any shape fault into a
 * translated DownloadError. Entries are parsed before the transaction opens, so a malformed reply
 * throws before anything is deleted, and a refusal returns early with the table untouched.
 */
#include "backoffice/DirectoryDownload.h"

#include "backoffice/ApiService.h"
#include "backoffice/CustomHttpClient.h"
#include "common/InputLimits.h"
#include "common/Log.h"
#include "models/CustomerContactModel.h"
#include "models/CustomerModel.h"
#include "models/LocationModel.h"
#include "models/MappingError.h"
#include "store/CustomerContactRepository.h"
#include "store/CustomerRepository.h"
#include "store/DatabaseError.h"
#include "store/LocationRepository.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QSet>

using nlohmann::ordered_json;

namespace {

// Texts only lends tr() the "DirectoryDownload" translation context, matching the
// QT_TRANSLATE_NOOP markers, so the messages and the marked words come from one catalogue.
struct Texts {
    Q_DECLARE_TR_FUNCTIONS(DirectoryDownload)
};

// what: "customers", "contacts" or "locations", untranslated (the diagnostic log names them so).
[[noreturn]] void failShape(const QString& what, const QString& why) {
    // The marked word is translated only here, at throw time, giving for example "The customers
    // could not be fetched: data.data is not a list".
    throw DownloadError(Texts::tr("The %1 could not be fetched: %2").arg(Texts::tr(what.toUtf8().constData()), why));
}

// The reply's data object, or nullptr when the reply has none. Anything but an object reply is a failure; no reply
// at all fails with the cause the caller met.
const ordered_json* dataOf(const std::optional<ordered_json>& reply, const QString& what, const ApiService& api) {
    // With no reply, the message carries the cause the API object recorded for the failed request.
    if (!reply)
        failShape(what, api.lastFailure());
    if (!reply->is_object())
        failShape(what, Texts::tr("the reply is not a JSON object"));
    const auto data = reply->find("data");
    // A missing or null data member is not a failure: the caller reads the nullptr as a refusal.
    if (data == reply->end() || data->is_null())
        return nullptr;
    return &*data;
}

// A refusal leaves the table as it is; the server's reason goes to the diagnostic log.
void logRefusal(const std::optional<ordered_json>& reply, const QString& what) {
    QString reason = QStringLiteral("no reason given");
    const ordered_json* message = nullptr;
    // operator[] on a const json is used only after contains has confirmed the key, because a
    // missing key there is undefined behaviour. The reply itself is never empty here, since dataOf
    // has already thrown on that.
    if (reply->contains("message"))
        message = &(*reply)["message"];
    else if (reply->contains("data") && (*reply)["data"].is_object() && (*reply)["data"].contains("message"))
        message = &(*reply)["data"]["message"];
    // The top-level message wins over data.message. A message that is not text leaves "no reason
    // given".
    if (message && message->is_string())
        reason = QString::fromStdString(message->get<std::string>());
    diagnostic(QStringLiteral("The %1 were not downloaded, the back office refused: %2")
                   .arg(what, inputlimits::excerpt(reason)));
}

// Accepted directory replies carry data.status equal to "success", exactly.
bool directoryAccepted(const ordered_json* data, const QString& what) {
    if (!data)
        return false;
    // A data member that exists but is not an object is a malformed reply, not a refusal, so it
    // throws instead of returning false.
    if (!data->is_object())
        failShape(what, Texts::tr("data is not an object"));
    const auto status = data->find("status");
    // The comparison is exact and case-sensitive, so "Success" or "ok" is treated as a refusal.
    return status != data->end() && status->is_string() && status->get<std::string>() == "success";
}

// The members a directory entry must carry as texts; a number or a missing one is a malformed reply.
void requireTexts(const ordered_json& item, std::initializer_list<const char*> keys) {
    for (const char* key : keys) {
        const auto it = item.find(key);
        // For example, "customerCode": 42 throws MappingError naming the key, and the callers turn
        // that into a DownloadError.
        if (it == item.end() || !it->is_string())
            throw MappingError(QString::fromLatin1(key), QStringLiteral("expected a text"));
    }
}

// Name, e-mail and phone: what the back office compares to recognise a customer posted again.
QString sameCustomerKey(const CustomerModel& c) {
    // The 0x1f separator keeps the parts apart, so name "AB" with no e-mail and name "A" with
    // e-mail "B" give different keys. A missing e-mail or phone counts as empty.
    return c.Cust_name + QLatin1Char('\x1f') + c.Cust_email.value_or(QString()) + QLatin1Char('\x1f') +
           c.Cust_phone.value_or(QString());
}

bool isEmptyValue(const ordered_json& value) {
    // Null, {}, [] and "" are empty; 0 and false are not.
    return value.is_null() || ((value.is_object() || value.is_array() || value.is_string()) && value.empty());
}

} // namespace

QCoro::Task<int> fetchAllCustomers(BackofficeContext& context, DownloadProgress& progress) {
    // The marker records the word for translation but leaves what untranslated. failShape
    // translates it, while logRefusal logs it as it stands.
    const QString what = QStringLiteral(QT_TRANSLATE_NOOP("DirectoryDownload", "customers"));
    const AccountKeys keys = co_await readAccountKeys(context);
    ProgressScope scope(progress, Texts::tr(directoryWaitText));
    CustomersAPI api(endpoints::posApi(context.config.posUrl),
                     CustomHttpClient::createCustomHttpClient(context.config.caFile));
    const ordered_json request{{"command", "getDebtorsListbyMobile"}, {"api", keys.api}, {"phone", ""}};
    const std::optional<ordered_json> reply = co_await api.fetchallCustomers(request);
    const ordered_json* data = dataOf(reply, what, api);
    // A refusal returns 0 before anything is deleted.
    if (!directoryAccepted(data, what)) {
        logRefusal(reply, what);
        co_return 0;
    }
    // The customer list sits one level deeper than the status: reply.data.data.
    const auto list = data->find("data");
    if (list == data->end() || !list->is_array())
        failShape(what, Texts::tr("data.data is not a list"));

    QList<CustomerModel> customers;
    // One timestamp is taken for every row of this download.
    const QDateTime now = QDateTime::currentDateTime();
    try {
        // Every entry is converted before any write, so a single bad entry fails the whole
        // download while Customers is still intact.
        for (const ordered_json& item : *list) {
            if (!item.is_object())
                throw MappingError(QStringLiteral("data"), QStringLiteral("element is not an object"));
            requireTexts(item, {"customerCode", "customerName"});
            CustomerModel customer = CustomerModel::fromJson(item);
            customer.isSynced = true;
            customer.SyncedAt = now;
            customers.append(std::move(customer));
        }
    } catch (const MappingError& e) {
        // Only MappingError is rewrapped here; any other exception from fromJson propagates
        // unchanged.
        failShape(what, QString::fromUtf8(e.what()));
    }
    int stored = 0;
    try {
        CustomerRepository repo(context.database);
        repo.transaction([&] {
            repo.deleteSyncedCustomers();
            // A customer kept on the till may already be in the directory: its upload reached the back office but
            // the answer was lost (a crash, a time-out), or it was edited and waits to go up again. Adding the
            // directory's copy beside it would show the customer twice; the till's copy stays, and its next upload
            // settles it under the same code.
            QSet<QString> keptCodes;
            QSet<QString> keptPeople;
            // Empty codes are not collected. Otherwise a kept customer without a code would block
            // every directory entry whose code is "".
            for (const QVariantMap& row : repo.getAllCustomers()) {
                const CustomerModel kept = CustomerModel::fromTableMap(row);
                if (!kept.Cust_code.isEmpty())
                    keptCodes.insert(kept.Cust_code);
                keptPeople.insert(sameCustomerKey(kept));
            }
            for (const CustomerModel& customer : customers) {
                // An entry is skipped when either its code or its person key matches a kept row.
                // So stored counts only the added rows and can be smaller than the list.
                if (keptCodes.contains(customer.Cust_code) || keptPeople.contains(sameCustomerKey(customer)))
                    continue;
                repo.addCustomer(customer.toMap());
                ++stored;
            }
        });
    } catch (const std::exception& e) {
        throw DownloadError(Texts::tr("The customers could not be stored: %1. The customers on the till are unchanged.")
                                .arg(plainWriteFailure(QString::fromUtf8(e.what()))));
    }
    // The number returned is the rows added, not the size of the directory.
    co_return stored;
}

QCoro::Task<int> fetchAllCustomersContacts(BackofficeContext& context, DownloadProgress& progress) {
    const QString what = QStringLiteral(QT_TRANSLATE_NOOP("DirectoryDownload", "contacts"));
    const AccountKeys keys = co_await readAccountKeys(context);
    ProgressScope scope(progress, Texts::tr(directoryWaitText));
    CustomersAPI api(endpoints::posApi(context.config.posUrl),
                     CustomHttpClient::createCustomHttpClient(context.config.caFile));
    const ordered_json request{{"command", "getContactList"}, {"api", keys.api}, {"phone", ""}};
    const std::optional<ordered_json> reply = co_await api.fetchallCustomers(request);
    const ordered_json* data = dataOf(reply, what, api);
    if (!directoryAccepted(data, what)) {
        logRefusal(reply, what);
        co_return 0;
    }

    QList<CustomerContactModel> contacts;
    const auto list = data->find("contactList");
    // A missing or non-list contactList leaves contacts empty. The transaction below then still
    // deletes every contact, so an accepted reply without a list empties CustomersContacts.
    if (list != data->end() && list->is_array()) {
        try {
            for (const ordered_json& item : *list) {
                if (!item.is_object())
                    throw MappingError(QStringLiteral("contactList"), QStringLiteral("element is not an object"));
                requireTexts(item, {"customerCode", "contactName"});
                contacts.append(CustomerContactModel::fromJson(item));
            }
        } catch (const MappingError& e) {
            failShape(what, QString::fromUtf8(e.what()));
        }
    }
    try {
        CustomerContactRepository repo(context.database);
        repo.transaction([&] {
            repo.deleteAllCustomerContacts();
            for (const CustomerContactModel& contact : contacts)
                repo.addCustomerContact(contact.toMap());
        });
    } catch (const std::exception& e) {
        throw DownloadError(Texts::tr("The contacts could not be stored: %1. The contacts on the till are unchanged.")
                                .arg(plainWriteFailure(QString::fromUtf8(e.what()))));
    }
    // Nothing is skipped for contacts, so the parsed count equals the rows written.
    co_return static_cast<int>(contacts.size());
}

QCoro::Task<std::optional<int>> fetchAllLocations(BackofficeContext& context, DownloadProgress& progress) {
    const QString what = QStringLiteral(QT_TRANSLATE_NOOP("DirectoryDownload", "locations"));
    const AccountKeys keys = co_await readAccountKeys(context);
    ProgressScope scope(progress, Texts::tr(directoryWaitText));
    LocationsAPI api(endpoints::posApi(context.config.posUrl),
                     CustomHttpClient::createCustomHttpClient(context.config.caFile));
    const ordered_json request{{"command", "locationlist"}, {"api", keys.api}, {"username", keys.username}};
    const std::optional<ordered_json> reply = co_await api.fetchallLocations(request);
    const ordered_json* data = dataOf(reply, what, api);
    // Locations are judged on the top-level Status, not on data.status. The reply cannot be empty
    // here because dataOf has already thrown in that case.
    const auto status = reply->find("Status");
    const bool accepted =
        data && !isEmptyValue(*data) && status != reply->end() && status->is_string() &&
        QString::fromStdString(status->get<std::string>()).compare(QLatin1String("SUCCESS"), Qt::CaseInsensitive) == 0;
    if (!accepted) {
        logRefusal(reply, what);
        // nullopt keeps a refusal apart from an accepted empty locationlist, which returns 0.
        co_return std::nullopt;
    }
    // A non-empty data that is not an object, such as a text, passes the acceptance test and fails
    // here.
    if (!data->is_object())
        failShape(what, Texts::tr("data is not an object"));
    const auto list = data->find("locationlist");
    if (list == data->end() || !list->is_array())
        failShape(what, Texts::tr("data.locationlist is not a list"));

    QList<LocationModel> locations;
    try {
        for (const ordered_json& item : *list) {
            // Unlike customers and contacts, a non-object location is logged with its JSON and
            // skipped. So the count can be smaller than the list.
            if (!item.is_object()) {
                cl(QStringLiteral("Error: Location item is not a map: ") + QString::fromStdString(item.dump()));
                continue;
            }
            requireTexts(item, {"locatCode", "locatName"});
            locations.append(LocationModel::fromJson(item));
        }
    } catch (const MappingError& e) {
        failShape(what, QString::fromUtf8(e.what()));
    }
    try {
        LocationRepository repo(context.database);
        // The delete and the inserts share one transaction, as with the other two tables, and any
        // exception inside it is reported through the catch below.
        repo.transaction([&] {
            repo.deleteAllLocations();
            for (const LocationModel& location : locations)
                repo.addLocation(location.toMap());
        });
    } catch (const std::exception& e) {
        throw DownloadError(Texts::tr("The locations could not be stored: %1. The locations on the till are unchanged.")
                                .arg(plainWriteFailure(QString::fromUtf8(e.what()))));
    }
    co_return static_cast<int>(locations.size());
}
