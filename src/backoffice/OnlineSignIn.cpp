#include "backoffice/OnlineSignIn.h"

#include "backoffice/ApiService.h"
#include "backoffice/CustomHttpClient.h"
#include "common/Log.h"
#include "store/AccountBinding.h"
#include "store/DatabaseManager.h"
#include "store/InvoiceRepository.h"
#include "store/OpenCloseLogRepository.h"
#include "store/Preferences.h"
#include "store/SecretStore.h"

#include <QCoreApplication>

using nlohmann::ordered_json;

namespace {

struct Texts {
    Q_DECLARE_TR_FUNCTIONS(OnlineSignIn)
};

} // namespace

namespace signin {

WaitingUploads countWaitingUploads(AppDatabase& db) {
    return WaitingUploads{InvoiceRepository(db).countUnsentInvoices(), OpenCloseLogRepository(db).countUnsentLogs()};
}

QString accountChangeRefusal(const WaitingUploads& waiting) {
    QStringList parts;
    if (waiting.sales > 0)
        parts << (waiting.sales == 1 ? Texts::tr("1 sale") : Texts::tr("%1 sales").arg(waiting.sales));
    if (waiting.tillLogs > 0)
        parts << (waiting.tillLogs == 1 ? Texts::tr("1 till log") : Texts::tr("%1 till logs").arg(waiting.tillLogs));
    return Texts::tr("This till still holds %1 of the previous account waiting for upload. Sign in with that "
                     "account until they are sent, then change the account.")
        .arg(parts.join(Texts::tr(" and ")));
}

} // namespace signin

QCoro::Task<void> signOut(BackofficeContext context) {
    context.preferences.clear(); // keeps the record of which account the local data belongs to
    context.preferences.sync();
    try {
        co_await context.secrets.remove(QString::fromLatin1(PrefKeys::apikey));
    } catch (const std::exception& e) {
        diagnostic(QStringLiteral("Logout: the API key could not be removed: ") + QString::fromUtf8(e.what()));
    }
}

namespace {

struct ProcessingScope {
    SignInView& view;
    bool open = true;
    explicit ProcessingScope(SignInView& v) : view(v) { view.showProcessing(); }
    void close() {
        if (open) {
            open = false;
            view.hideProcessing();
        }
    }
    ~ProcessingScope() { close(); }
};

// Returns the message to show, or nothing when the sign-in stopped (refused account change, or no at the
// confirmation).
QCoro::Task<std::optional<QString>> storeAccount(BackofficeContext& context, const ordered_json& reply,
                                                 SignInView& view) {
    // Every member is checked before the first write: a malformed reply leaves the previous account whole.
    const signin::Account account = signin::readAccount(reply);
    const QString apiKeyName = QString::fromLatin1(PrefKeys::apikey);
    Preferences& prefs = context.preferences;

    // Which account the local data belongs to: the recorded fingerprint (kept across sign-out); on a till that
    // has none yet, the key still stored from before.
    std::optional<QString> owner = accountbinding::boundFingerprint(prefs);
    if (!owner) {
        const std::optional<QString> storedKey = co_await context.secrets.read(apiKeyName);
        if (storedKey && !storedKey->isEmpty())
            owner = accountbinding::fingerprint(*storedKey);
    }
    const bool accountChanges = owner && *owner != accountbinding::fingerprint(account.api);
    if (accountChanges) {
        const signin::WaitingUploads waiting = signin::countWaitingUploads(context.database);
        if (waiting.any()) {
            // Clearing would lose them, keeping them would send them to the new account.
            const QString message = signin::accountChangeRefusal(waiting);
            diagnostic(QStringLiteral("Account change refused: ") + message);
            view.showMessage(message);
            co_return std::nullopt;
        }
        const bool proceed = co_await view.confirmApiKeyChange();
        if (!view.isShown() || !proceed)
            co_return std::nullopt;
        // Sent and refused sales of the previous account go with the clear; the log says how many were refused.
        const auto refused = InvoiceRepository(context.database)
                                 .runRawQuery(QStringLiteral("SELECT COUNT(*) AS n FROM Invoices WHERE isSent = -1"));
        diagnostic(QStringLiteral("Account change: clearing the local data of the previous account (%1 sales the "
                                  "back office had refused are removed with it)")
                       .arg(refused.isEmpty() ? 0 : refused.first().value(QStringLiteral("n")).toInt()));
        DatabaseManager::clearAllData(context.database);
    }
    // The key is stored only once the clear has succeeded; then the data is recorded as the new account's.
    co_await context.secrets.write(apiKeyName, account.api);
    accountbinding::bind(prefs, account.api);
    prefs.setString(QString::fromLatin1(PrefKeys::username), account.username);
    prefs.setString(QString::fromLatin1(PrefKeys::useremail), account.useremail);
    prefs.setString(QString::fromLatin1(PrefKeys::companyemail), account.companyemail);
    if (account.expensemodule)
        prefs.setString(QString::fromLatin1(PrefKeys::expensemodule), *account.expensemodule);
    if (account.expensecreditlimit)
        prefs.setString(QString::fromLatin1(PrefKeys::expensecreditlimit), *account.expensecreditlimit);
    prefs.sync();
    const QString shownName = prefs.getString(QString::fromLatin1(PrefKeys::username)).value_or(Texts::tr("Guest"));
    co_return Texts::tr("Login Successfull ! ") + shownName;
}

} // namespace

QCoro::Task<void> signInOnline(BackofficeContext context, QString username, QString password,
                               std::shared_ptr<SignInView> view) {
    try {
        ordered_json reply;
        {
            ProcessingScope processing(*view);
            AuthenticationAPI api(endpoints::auth(context.config.authUrl),
                                  CustomHttpClient::createCustomHttpClient(context.config.caFile));
            ordered_json request = ordered_json::object();
            request["command"] = "authenticate";
            request["username"] = username.toStdString();
            request["password"] = password.toStdString();
            reply = co_await api.authentication(std::move(request));
        }
        if (signin::isApproved(reply)) {
            const std::optional<QString> message = co_await storeAccount(context, reply, *view);
            if (!message || !view->isShown())
                co_return;
            view->showMessage(*message);
            view->openHome();
        } else if (signin::isRefused(reply)) {
            const QString text = replyExcerpt(reply);
            view->showMessage(Texts::tr("Authentication Failed ---# %1 #---").arg(text));
            diagnostic(QStringLiteral("Authentication failed details ") + text);
        }
        co_return;
    } catch (const SecretStoreError& e) {
        // Said as it is: the key cannot be kept safely, so the till does not sign in.
        diagnostic(QStringLiteral("Authentication Exception: ") + e.text());
        if (view->isShown())
            view->showMessage(e.text());
        co_return;
    } catch (const std::exception& e) {
        const QString text = QString::fromUtf8(e.what());
        cl(QStringLiteral("Error: ") + text);
        diagnostic(QStringLiteral("Authentication Exception: ") + text);
        if (view->isShown())
            view->showMessage(Texts::tr("Authentication Exception ") + text);
    }
}
