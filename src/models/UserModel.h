#pragma once

#include "models/Row.h"

#include <QString>
#include <QVariantMap>
#include <nlohmann/json.hpp>
#include <optional>

// One cashier (rows of Users).
//
// The pin field holds whatever its source held: after fromMap the stored PIN hash, after fromJson the server's PIN
// in clear. toMap writes it as it is, so store users through UserRepository::addUser(const UserModel&) or
// addUsers(), which hash the PIN (store/PasswordHash) before the row is built: the Users table never receives a
// PIN in clear.
struct UserModel {
    QString username;
    QString blocked;
    std::optional<QString> realname;
    std::optional<QString> pin;

    static UserModel fromMap(const QVariantMap& row);
    // username, blocked, realname, pin; the password column is never written.
    Row toMap() const;
    // username, Blocked (turned into text), realname, pin (turned into text; null stays absent).
    static UserModel fromJson(const nlohmann::ordered_json& json);
};
