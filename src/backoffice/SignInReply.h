#pragma once

#include <QString>
#include <nlohmann/json.hpp>
#include <optional>

// How the authentication service's reply is read: pure, so it can be checked without a network or a database.
namespace signin {
// The account fields of an approved reply, checked before anything is stored.
struct Account {
    QString api;
    QString username;
    QString useremail;
    QString companyemail;
    std::optional<QString> expensemodule;
    std::optional<QString> expensecreditlimit;
};
// Throws std::runtime_error naming the member when api, username, useremail or companyemail is not a text.
Account readAccount(const nlohmann::ordered_json& reply);
// "approved" + "success" (any case).
bool isApproved(const nlohmann::ordered_json& reply);
// status "error" (any case).
bool isRefused(const nlohmann::ordered_json& reply);
} // namespace signin
