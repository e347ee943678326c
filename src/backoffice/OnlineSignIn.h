#pragma once

#include "backoffice/BackofficeContext.h"

#include <QCoroTask>
#include <QString>
#include <memory>
#include <nlohmann/json.hpp>

// The texts of the API-key-change question.
inline constexpr const char* apiKeyChangeTitle = "Confirmation";
inline constexpr const char* apiKeyChangeText =
    "New API key detected. This will clear existing data. Do you want to proceed?";

// What the online sign-in needs from its screen. SignInPage implements it with its widgets (holding the page
// weakly, so a page that is gone is simply "not shown"); tests implement it with a recorder.
class SignInView {
public:
    virtual ~SignInView() = default;
    virtual void showProcessing() = 0;
    virtual void hideProcessing() = 0;
    // The "Confirmation" question (Cancel = no, OK = yes, any other close = no); awaited, never a nested loop.
    virtual QCoro::Task<bool> confirmApiKeyChange() = 0;
    // False once the screen has been closed or replaced.
    virtual bool isShown() const = 0;
    virtual void showMessage(const QString& message) = 0;
    // Replaces the sign-in screen by the sales screen.
    virtual void openHome() = 0;
};

// The online sign-in: asks the authentication service, and on "approved"/"success" stores the account (the API
// key only in the protected store), after the confirmation and clearAllData when the account's API key changed.
// All outcomes are shown through the view; never throws.
QCoro::Task<void> signInOnline(BackofficeContext context, QString username, QString password,
                               std::shared_ptr<SignInView> view);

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
