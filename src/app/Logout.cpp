/*
 * Clears and syncs the preferences before removing the key, so a key-store failure, which is
 * logged and swallowed, still leaves the account signed out.
 */
#include "app/Logout.h"

#include "app/AppContext.h"
#include "common/Log.h"
#include "store/Preferences.h"
#include "store/SecretStore.h"

QCoro::Task<void> logout(AppContext& ctx) {
    ctx.preferences().clear();
    ctx.preferences().sync();
    try {
        co_await ctx.secrets().remove(QString::fromLatin1(PrefKeys::apikey));
    } catch (const std::exception& e) {
        diagnostic(QStringLiteral("Logout: the API key could not be removed: ") + QString::fromUtf8(e.what()));
    }
}
