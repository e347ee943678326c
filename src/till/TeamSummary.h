#pragma once

#include "store/Preferences.h"

#include <QDateTime>
#include <QList>
#include <QString>

class AppDatabase;

// The sums of the user's till actions in the session window, with the day's cash sales and refunds of all
// users (the expected drawer content of the close-of-day log).
struct OpenCloseSummary {
    double overall_open = 0;
    double overall_close = 0;
    double overall_cash_withdrawal = 0;
    double cashin = 0;  // cash sales of the session's day, all users
    double cashout = 0; // cash refunds of the session's day, all users
};

// One line of the report: its label, the Total column and the signed-in user's column.
struct TeamSummaryRow {
    QString label;
    double total = 0;
    double user = 0;
};

// The end-of-session report: nine rows in a fixed order (OPEN, CASH, CARD, PAY LATER, CASH REFUND,
// CARD REFUND, CASH WITHDRAWAL, CLOSE, CASH IN DRAWER) and the open/close summary the log is built from.
struct TeamSummaryReport {
    QString username; // heading of the user column
    QList<TeamSummaryRow> rows;
    OpenCloseSummary GlobaloverallOpenCloseSummary;

    // The Total of the row with that label, 0 when there is none.
    double total(const QString& label) const;
};

// Computes the report of the signed-in user's session of today: the window runs from the latest OPEN to the
// latest CLOSE row of today. Throws std::runtime_error when only one of them exists (for example the till
// was opened on an earlier day) or a query fails. Every value is bound, never spliced into SQL.
TeamSummaryReport fetchTeamSummary(AppDatabase& db, const Preferences& prefs, const QDateTime& now);
