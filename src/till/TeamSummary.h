#pragma once

#include "store/Preferences.h"

#include <QDateTime>
#include <QList>
#include <QString>

class AppDatabase;

// Every figure of the report is in whole cents: each stored amount is rounded to the cent (money::toCents) and
// the cents are added as integers, so sums and differences carry no binary remainders (a balanced drawer gives
// exactly 0).

// The sums of the user's till actions in the session window, with the day's cash sales and refunds of all
// users (the expected drawer content of the close-of-day log).
struct OpenCloseSummary {
    qint64 openCents = 0;
    qint64 closeCents = 0;
    qint64 withdrawalCents = 0;
    qint64 dayCashSalesCents = 0;   // cash sales of the session's day, all users
    qint64 dayCashRefundsCents = 0; // cash refunds of the session's day, all users

    // What the drawer should hold: opening + the day's cash sales - the day's cash refunds - withdrawals.
    qint64 expectedCashCents() const { return openCents + dayCashSalesCents - dayCashRefundsCents - withdrawalCents; }
};

// One line of the report: its label, the Total column and the signed-in user's column.
struct TeamSummaryRow {
    QString label;
    qint64 totalCents = 0;
    qint64 userCents = 0;
};

// The end-of-session report: nine rows in a fixed order (OPEN, CASH, CARD, PAY LATER, CASH REFUND,
// CARD REFUND, CASH WITHDRAWAL, CLOSE, CASH IN DRAWER) and the open/close summary the log is built from; no rows
// (and a summary of zeros) when today has no session.
struct TeamSummaryReport {
    QString username; // heading of the user column
    QList<TeamSummaryRow> rows;
    OpenCloseSummary GlobaloverallOpenCloseSummary;

    // The Total of the row with that label, 0 when there is none.
    qint64 totalCents(const QString& label) const;
};

// Computes the report of the signed-in user's session of today: the window runs from the latest OPEN to the
// latest CLOSE row of today. Throws std::runtime_error, with a message for the cashier, when only one of them
// exists (for example the till was opened on an earlier day), when the latest CLOSE was not recorded after the
// latest OPEN (this session's closing is missing: the window would reach back into an earlier session), or when a
// query fails. Every value is bound, never spliced into SQL.
TeamSummaryReport fetchTeamSummary(AppDatabase& db, const Preferences& prefs, const QDateTime& now);
