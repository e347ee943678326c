/*
 * Reads the authentication service's reply. isApproved and isRefused classify it by
 * case-insensitive texts, and readAccount pulls the account fields out of it, throwing on a
 * missing required text before anything is stored.
 */
#include "backoffice/SignInReply.h"

#include <stdexcept>

using nlohmann::ordered_json;

namespace signin {
namespace {

// False when key is absent or holds a non-text value such as a number or null, so a malformed
// reply is simply not approved.
bool textEquals(const ordered_json& reply, const char* key, const char* expected) {
    const auto it = reply.find(key);
    return it != reply.end() && it->is_string() &&
           QString::fromStdString(it->get<std::string>()).compare(QLatin1String(expected), Qt::CaseInsensitive) == 0;
}

QString requiredText(const ordered_json& reply, const char* key) {
    const auto it = reply.find(key);
    if (it == reply.end() || !it->is_string())
        throw std::runtime_error(std::string("the reply's ") + key + " is not a text");
    return QString::fromStdString(it->get<std::string>());
}

// An integer as its decimal text, a text as it is, anything else not stored.
std::optional<QString> expenseValue(const ordered_json& reply, const char* key) {
    const auto it = reply.find(key);
    if (it == reply.end())
        return std::nullopt;
    // A fractional number, a boolean, null or a missing member gives nullopt: 5 gives "5", and 2.5
    // gives nothing.
    if (it->is_number_integer())
        return QString::number(it->get<qint64>());
    if (it->is_string())
        return QString::fromStdString(it->get<std::string>());
    return std::nullopt;
}

} // namespace

bool isApproved(const ordered_json& reply) {
    return reply.is_object() && textEquals(reply, "status", "approved") && textEquals(reply, "message", "success");
}

bool isRefused(const ordered_json& reply) {
    return reply.is_object() && textEquals(reply, "status", "error");
}

Account readAccount(const ordered_json& reply) {
    Account account;
    // The first member that is not a text throws, so api is checked before username and no partial
    // account is ever returned.
    account.api = requiredText(reply, "api");
    account.username = requiredText(reply, "username");
    account.useremail = requiredText(reply, "useremail");
    account.companyemail = requiredText(reply, "companyemail");
    account.expensemodule = expenseValue(reply, "expensemodule");
    account.expensecreditlimit = expenseValue(reply, "expensescreditlimit");
    return account;
}

} // namespace signin
