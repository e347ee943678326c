/*
 * Checks PINs and offline sign-ins against the database, each kind with its own WrongEntryLimit
 * built over the preferences under its own key. Every check first asks for the remaining wait and,
 * while one runs, returns Waiting without looking at the entry; otherwise it records the entry as
 * right or wrong, and the wait that recordWrong() returns goes into the refusal. It also builds
 * the wait messages and the question shown before an API key change, which adds a saved-order
 * count read from the database.
 */
#include "app/CashierChecks.h"

#include "app/AppContext.h"
#include "backoffice/OnlineSignIn.h"
#include "common/Log.h"
#include "selling/SavedOrders.h"
#include "store/PasswordHash.h"
#include "store/Preferences.h"
#include "store/SettingsRepository.h"
#include "store/UserRepository.h"
#include "store/WrongEntryLimit.h"

#include <QCoreApplication>

#include <algorithm>

using Outcome = EntryCheck::Outcome;

namespace {

// A fresh limit object per call; the wrong-entry count lives in the preferences, so it carries
// over from one check to the next.
WrongEntryLimit pinLimit(AppContext& ctx) {
    return WrongEntryLimit(ctx.preferences(), QStringLiteral("pin"), QStringLiteral("PIN entry"));
}

WrongEntryLimit offlineLimit(AppContext& ctx) {
    return WrongEntryLimit(ctx.preferences(), QStringLiteral("offlinePassword"), QStringLiteral("Offline sign-in"));
}

// Exists only to give tr() the "CashierChecks" translation context inside these free functions.
struct Texts {
    Q_DECLARE_TR_FUNCTIONS(CashierChecks)
};

EntryCheck waiting(std::chrono::seconds wait, const QString& message) {
    return EntryCheck{Outcome::Waiting, wait, message};
}

} // namespace

QString pinWaitMessage(std::chrono::seconds wait) {
    return Texts::tr("Too many wrong PINs: try again in ") + WrongEntryLimit::waitText(wait);
}

QString signInWaitMessage(std::chrono::seconds wait) {
    return Texts::tr("Too many failed sign-ins: try again in ") + WrongEntryLimit::waitText(wait);
}

QString signedInUsername(AppContext& ctx) {
    return ctx.preferences().getString(QString::fromLatin1(PrefKeys::username)).value_or(QString());
}

std::chrono::seconds pinEntryWait(AppContext& ctx) {
    return pinLimit(ctx).remainingWait();
}

EntryCheck checkPinEntry(AppContext& ctx, const QString& username, const QString& pin) {
    WrongEntryLimit limit = pinLimit(ctx);
    // While an earlier wait runs, the PIN is not checked at all, so even the right PIN returns
    // Waiting.
    if (const auto wait = limit.remainingWait(); wait > std::chrono::seconds::zero())
        return waiting(wait, pinWaitMessage(wait));
    bool found = false;
    try {
        // Any non-empty result from checkPin counts as a match.
        found = !UserRepository(ctx.database()).checkPin(username, pin).isEmpty();
    } catch (const std::exception& e) {
        // A database fault is a no: the protected action stays undone, and the fault is recorded.
        diagnostic(QStringLiteral("PIN check failed: ") + QString::fromUtf8(e.what()));
        // Returns without recordWrong(), so a database fault neither counts towards the limit nor
        // starts a wait.
        return EntryCheck{Outcome::Refused, {}, {}};
    }
    if (found) {
        limit.recordRight();
        return EntryCheck{Outcome::Accepted, {}, {}};
    }
    const std::chrono::seconds wait = limit.recordWrong();
    // A message only when this entry started a wait; a plain wrong PIN returns an empty one.
    return EntryCheck{Outcome::Refused, wait, wait > std::chrono::seconds::zero() ? pinWaitMessage(wait) : QString()};
}

EntryCheck signInOffline(AppContext& ctx, const QString& username, const QString& password) {
    WrongEntryLimit limit = offlineLimit(ctx);
    if (const auto wait = limit.remainingWait(); wait > std::chrono::seconds::zero())
        return waiting(wait, signInWaitMessage(wait));
    QString refusal;
    const auto users = UserRepository(ctx.database()).getUserByUsername(username);
    // A blocked user is no user here: the back office refuses them online, and offline must not let them in either.
    const bool known = std::any_of(users.cbegin(), users.cend(), [](const QVariantMap& user) {
        return !UserRepository::isBlocked(user.value(QStringLiteral("blocked")));
    });
    if (!known) {
        refusal = Texts::tr("Authentication Failed because user not found ");
    } else {
        const auto rows =
            SettingsRepository(ctx.database()).getSettingsbyName(QString::fromLatin1(SettingNames::PassWord));
        // Accepted only when a PassWord setting exists and verifySecret() matches its stored value
        // against the password; a missing setting and a wrong password give the same refusal.
        if (!rows.isEmpty() && verifySecret(rows.first().value(QStringLiteral("value")).toString(), password)) {
            limit.recordRight();
            return EntryCheck{Outcome::Accepted, {}, {}};
        }
        refusal = Texts::tr("Authentication Failed setting not found");
    }
    const std::chrono::seconds wait = limit.recordWrong();
    if (wait > std::chrono::seconds::zero())
        refusal = refusal.trimmed() + QStringLiteral(". ") + signInWaitMessage(wait);
    return EntryCheck{Outcome::Refused, wait, refusal};
}

QString apiKeyChangeQuestion(AppContext& ctx) {
    QString text = QCoreApplication::translate("OnlineSignIn", apiKeyChangeText);
    int saved = 0;
    try {
        // On failure saved stays 0, so the question is returned without the saved-orders sentence.
        saved = SavedOrders::countSavedOrders(ctx.database());
    } catch (const std::exception& e) {
        diagnostic(QStringLiteral("Saved orders could not be counted: ") + QString::fromUtf8(e.what()));
    }
    // A count of 1 takes the singular text; e.g. 3 fills %1 to give "This till holds 3 saved
    // orders; they will be deleted too."
    if (saved > 0)
        text += saved == 1 ? QCoreApplication::translate("SignInPage",
                                                         "\n\nThis till holds 1 saved order; it will be deleted too.")
                           : QCoreApplication::translate(
                                 "SignInPage", "\n\nThis till holds %1 saved orders; they will be deleted too.")
                                 .arg(saved);
    return text;
}
