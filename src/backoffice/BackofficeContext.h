#pragma once

#include "store/AppConfig.h"

class AppDatabase;
class Preferences;
class SecretStore;

// What the back-office link needs from the running program: the installation settings (hosts, CA file, offline
// password), the preference store (user name, account keys), the protected store holding the API key and the
// database the downloads fill and the uploads read. AppContext hands these out; tests build one over a temporary
// preference file, an in-memory secret store and a database file of their own.
struct BackofficeContext {
    AppConfig config;
    Preferences& preferences;
    SecretStore& secrets;
    AppDatabase& database;
};

#include <QCoroTask>
#include <nlohmann/json.hpp>

// The account keys as the commands carry them: the API key from the protected store and the user name from the
// preferences, each JSON null when none is stored. A failing protected store fails the call (SecretStoreError).
struct AccountKeys {
    nlohmann::ordered_json api;
    nlohmann::ordered_json username;
};
QCoro::Task<AccountKeys> readAccountKeys(BackofficeContext& context);
