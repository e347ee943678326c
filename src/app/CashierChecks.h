#pragma once

#include <QString>
#include <chrono>

class AppContext;

// The checks of what a cashier types to prove who they are: a user's PIN (the PIN dialog) and the offline sign-in.
// Each kind counts its wrong entries (WrongEntryLimit): after five in a row every further entry waits, and while
// it waits nothing is checked, not even the right one. The screens only show the outcome.
struct EntryCheck {
    enum class Outcome {
        Accepted, // right: the action may go on
        Refused,  // wrong (or the check failed); wait > 0 when this entry started a wait
        Waiting,  // not checked: an earlier wrong entry's wait is still running
    };
    Outcome outcome = Outcome::Refused;
    std::chrono::seconds wait{0}; // Refused: the wait this entry started; Waiting: the time still to wait
    QString message;              // what the screen shows; "" for a plain wrong PIN (closed without a message)
};

// The user name the PIN dialog starts with: the signed-in user's ("" when none).
QString signedInUsername(AppContext& ctx);

// A PIN for a protected action (removing cart lines, a price change, a refund): a user with that name and PIN who
// is not blocked. A database fault refuses and is logged; it does not count as a wrong entry.
EntryCheck checkPinEntry(AppContext& ctx, const QString& username, const QString& pin);
// The wait before the next PIN is checked (zero: none).
std::chrono::seconds pinEntryWait(AppContext& ctx);
// "Too many wrong PINs: try again in 0:30".
QString pinWaitMessage(std::chrono::seconds wait);

// The offline sign-in: the name of a known user who is not blocked, and the till's offline password (the PassWord
// setting's hash). Refusals say "Authentication Failed because user not found " or "Authentication Failed setting not
// found"; both count as wrong entries. Nothing is written to the preferences apart from the count.
EntryCheck signInOffline(AppContext& ctx, const QString& username, const QString& password);
// "Too many failed sign-ins: try again in 0:30".
QString signInWaitMessage(std::chrono::seconds wait);

// The question asked before an online sign-in with another account's key clears this till's data: it names what
// the clear takes with it beyond the catalogue, the orders put aside on this till (a failed count is logged and
// left out).
QString apiKeyChangeQuestion(AppContext& ctx);
