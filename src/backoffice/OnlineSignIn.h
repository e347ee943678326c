#pragma once

#include "backoffice/BackofficeContext.h"
#include "backoffice/SignInReply.h"

#include <QCoreApplication>
#include <QCoroTask>
#include <QString>
#include <memory>
#include <nlohmann/json.hpp>

// The texts of the API-key-change question, untranslated (translation context "OnlineSignIn").
inline constexpr const char* apiKeyChangeTitle = QT_TRANSLATE_NOOP("OnlineSignIn", "Confirmation");
inline constexpr const char* apiKeyChangeText =
    QT_TRANSLATE_NOOP("OnlineSignIn", "New API key detected. This will clear existing data. Do you want to proceed?");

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
// key only in the protected store). When the local data belongs to another account (the fingerprint recorded by
// the last sign-in, kept across sign-out): refused with a message while sales or till logs of that account wait
// for upload; otherwise the confirmation, then clearAllData (one transaction), and only then the new key.
// All outcomes are shown through the view; never throws.
QCoro::Task<void> signInOnline(BackofficeContext context, QString username, QString password,
                               std::shared_ptr<SignInView> view);

// Sign-out: clears the preferences (except the record of which account the local data belongs to) and removes the
// API key from the protected store. A key store failure is logged; the sign-out goes on.
QCoro::Task<void> signOut(BackofficeContext context);

namespace signin {
// Rows of the signed-in account that still wait for upload (isSent 0).
struct WaitingUploads {
    int sales = 0; // sales and refunds
    int tillLogs = 0;
    bool any() const { return sales > 0 || tillLogs > 0; }
};
WaitingUploads countWaitingUploads(AppDatabase& db);
// The message that refuses an account change while uploads wait, with their counts.
QString accountChangeRefusal(const WaitingUploads& waiting);

} // namespace signin
