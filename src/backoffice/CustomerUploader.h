#pragma once

#include "backoffice/UploadRules.h"

#include <QCoroTask>
#include <QString>
#include <chrono>
#include <nlohmann/json.hpp>

class AppDatabase;
struct CustomerModel;

// Posts customers added on the till to the configuration API ("addcustomer"), once each, and records the outcome.
// The back office cannot recognise a repeated "addcustomer", so a customer is offered again only when nothing
// can have reached it (see uploadrules::judgeCustomerFailure). Each customer gets a connection of its own, so a
// failure always belongs to this customer's request.
class CustomerUploader {
public:
    // configApiAddress: endpoints::configApi(host), "" when no host is configured.
    CustomerUploader(AppDatabase& db, QString configApiAddress, QString caFile,
                     std::chrono::milliseconds limit = std::chrono::seconds(10));

    // The request body: api, command "addcustomer", username, param (name, e-mail, phone, street and the empty
    // address fields). A missing key or user name is sent as JSON null.
    static nlohmann::ordered_json request(const CustomerModel& customer, const std::optional<QString>& apiKey,
                                          const std::optional<QString>& username);

    // Posts once and judges. Never throws.
    QCoro::Task<uploadrules::Verdict> send(CustomerModel customer, std::optional<QString> apiKey,
                                           std::optional<QString> username);
    // Writes a Sent or Failed verdict into the customer's row (by row id), unless the row was edited since it
    // was read for the post: then it keeps waiting (see CustomerRepository). Throws DatabaseError.
    void record(const CustomerModel& customer, const uploadrules::Verdict& verdict);
    // send() and record().
    QCoro::Task<uploadrules::Verdict> upload(CustomerModel customer, std::optional<QString> apiKey,
                                             std::optional<QString> username);

private:
    AppDatabase& db_;
    QString address_;
    QString caFile_;
    std::chrono::milliseconds limit_;
};
