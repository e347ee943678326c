/*
 * Reads the API key from the secret store and the user name from the preferences into JSON values
 * for back office commands, each null when nothing is stored.
 */
#include "backoffice/BackofficeContext.h"

#include "store/Preferences.h"
#include "store/SecretStore.h"

QCoro::Task<AccountKeys> readAccountKeys(BackofficeContext& context) {
    AccountKeys keys;
    const std::optional<QString> api = co_await context.secrets.read(QString::fromLatin1(PrefKeys::apikey));
    keys.api = api ? nlohmann::ordered_json(api->toStdString()) : nlohmann::ordered_json(nullptr);
    const std::optional<QString> user = context.preferences.getString(QString::fromLatin1(PrefKeys::username));
    keys.username = user ? nlohmann::ordered_json(user->toStdString()) : nlohmann::ordered_json(nullptr);
    co_return keys;
}
