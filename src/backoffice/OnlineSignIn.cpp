#include "backoffice/OnlineSignIn.h"

#include "backoffice/ApiService.h"
#include "backoffice/CustomHttpClient.h"
#include "common/Log.h"
#include "store/AppDatabase.h"
#include "store/Preferences.h"
#include "store/SecretStore.h"

using nlohmann::ordered_json;

namespace signin {
namespace {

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
    account.api = requiredText(reply, "api");
    account.username = requiredText(reply, "username");
    account.useremail = requiredText(reply, "useremail");
    account.companyemail = requiredText(reply, "companyemail");
    account.expensemodule = expenseValue(reply, "expensemodule");
    account.expensecreditlimit = expenseValue(reply, "expensescreditlimit");
    return account;
}

} // namespace signin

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

// Returns the message to show, or nothing when the sign-in stopped at the confirmation.
QCoro::Task<std::optional<QString>> storeAccount(BackofficeContext& context, const ordered_json& reply,
                                                 SignInView& view) {
    // Every member is checked before the first write: a malformed reply leaves the previous account whole.
    const signin::Account account = signin::readAccount(reply);
    const QString apiKeyName = QString::fromLatin1(PrefKeys::apikey);
    const std::optional<QString> storedKey = co_await context.secrets.read(apiKeyName);
    const bool keyChanges = storedKey && !storedKey->isEmpty() && *storedKey != account.api;
    if (keyChanges) {
        const bool proceed = co_await view.confirmApiKeyChange();
        if (!view.isShown() || !proceed)
            co_return std::nullopt;
    }
    // The key goes first: when the protected store refuses it, nothing has been cleared or stored yet.
    co_await context.secrets.write(apiKeyName, account.api);
    if (keyChanges)
        DatabaseManager::clearAllData();
    Preferences& prefs = context.preferences;
    prefs.setString(QString::fromLatin1(PrefKeys::username), account.username);
    prefs.setString(QString::fromLatin1(PrefKeys::useremail), account.useremail);
    prefs.setString(QString::fromLatin1(PrefKeys::companyemail), account.companyemail);
    if (account.expensemodule)
        prefs.setString(QString::fromLatin1(PrefKeys::expensemodule), *account.expensemodule);
    if (account.expensecreditlimit)
        prefs.setString(QString::fromLatin1(PrefKeys::expensecreditlimit), *account.expensecreditlimit);
    prefs.sync();
    const QString shownName =
        prefs.getString(QString::fromLatin1(PrefKeys::username)).value_or(QStringLiteral("Guest"));
    co_return QStringLiteral("Login Successfull ! ") + shownName;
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
            const QString text = replyText(reply);
            view->showMessage(QStringLiteral("Authentication Failed ---# ") + text + QStringLiteral(" #---"));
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
            view->showMessage(QStringLiteral("Authentication Exception ") + text);
    }
}
