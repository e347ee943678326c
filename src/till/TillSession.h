#pragma once

#include "common/TimeStamps.h"
#include "models/OpenCloseLogModel.h"
#include "models/OpenCloseModel.h"
#include "store/Preferences.h"
#include "till/TeamSummary.h"

#include <QString>
#include <nlohmann/json.hpp>
#include <optional>

// The three till actions, as stored in OpenClose.action_1.
namespace TillAction {
inline constexpr const char* Open = "OPEN";
inline constexpr const char* Withdrawal = "WITHDRAWAL";
inline constexpr const char* Close = "CLOSE";
} // namespace TillAction

// A till session of the signed-in user on one day: opening cash, withdrawals, the counted closing cash and the
// close-of-day log that the upload later posts. The dialogs collect the amounts; this records them.
class TillSession {
public:
    TillSession(Preferences& prefs, AppDatabase& db, Clock clock = systemClock());

    // The till counts as open when the user's latest action of today exists and is not a closing.
    bool isTillOpen() const;

    // Checks an amount field on Submit: "Please enter an amount" or "Please enter a valid amount"; nullopt when
    // it parses.
    static std::optional<QString> amountProblem(const QString& text);

    // Stores one OPEN, WITHDRAWAL or CLOSE row (id one more than the last row's, ISO time, the user) and returns
    // it. A row that could not be stored throws DatabaseError saying so in the cashier's words (the dialog stays
    // open; a failed CLOSE opens no team summary and stores no log).
    OpenCloseModel recordTillAction(const QString& action, double amount);

    // The team summary of the user's session up to now (fetchTeamSummary); throws when it cannot be computed.
    TeamSummaryReport teamSummary() const;

    // "Close Register": builds the close-of-day log from a completed team summary and stores it unsent.
    // Without a report (the summary failed) or on any failure nothing is stored and nullopt comes back;
    // signing out goes ahead either way.
    std::optional<OpenCloseLogModel> closeRegister(const TeamSummaryReport* report);

    // The log document ("posopencloselog") for a closing at t; "api" is null. The figures are the report's cents,
    // written as numbers with at most two decimals.
    nlohmann::ordered_json closeOfDayDocument(const TeamSummaryReport& report, const QDateTime& t) const;

private:
    QString username() const;

    Preferences& prefs_;
    AppDatabase& db_;
    Clock clock_;
};
