#include "till/TeamSummary.h"

#include "store/InvoiceRepository.h"
#include "store/OpenCloseRepository.h"

#include <algorithm>
#include <stdexcept>

namespace {

const QString sqlTime = QStringLiteral("yyyy-MM-dd HH:mm:ss");

double number(const QVariantMap& row, const char* key) {
    // SUM over no rows is NULL: that counts as 0.
    return row.value(QString::fromLatin1(key)).toDouble();
}

QVariantMap latestSessionRow(OpenCloseRepository& repo, const char* action, const QString& user, const QString& today) {
    const auto rows = repo.rawQuery(QStringLiteral("SELECT id, dates_1, amount FROM OpenClose "
                                                   "WHERE action_1 = ? AND username = ? AND date(dates_1) = ? "
                                                   "ORDER BY id DESC LIMIT 1"),
                                    {QString::fromLatin1(action), user, today});
    return rows.isEmpty() ? QVariantMap() : rows.first();
}

// The first 19 characters of an ISO time ("2025-03-07T09:05:03") as an SQL date-time text.
QString windowEnd(const QVariantMap& row) {
    return row.value(QStringLiteral("dates_1")).toString().left(19).replace(QLatin1Char('T'), QLatin1Char(' '));
}

} // namespace

double TeamSummaryReport::total(const QString& label) const {
    for (const TeamSummaryRow& row : rows) {
        if (row.label == label)
            return row.total;
    }
    return 0;
}

TeamSummaryReport fetchTeamSummary(AppDatabase& db, const Preferences& prefs, const QDateTime& now) {
    const QString user = prefs.getString(PrefKeys::username).value_or(QString());
    const QString today = now.date().toString(QStringLiteral("yyyy-MM-dd"));
    OpenCloseRepository openClose(db);

    // The session: the latest opening and the latest closing of today, in the order they were recorded.
    QList<QVariantMap> session;
    for (const char* action : {"OPEN", "CLOSE"}) {
        const QVariantMap row = latestSessionRow(openClose, action, user, today);
        if (!row.isEmpty())
            session.append(row);
    }
    std::sort(session.begin(), session.end(), [](const QVariantMap& a, const QVariantMap& b) {
        return a.value(QStringLiteral("id")).toLongLong() < b.value(QStringLiteral("id")).toLongLong();
    });

    double openTotal = 0;
    double closeTotal = 0;
    QString from = now.toString(sqlTime);
    QString to = from;
    if (session.size() == 1) {
        throw std::runtime_error("Today's session has only one of its opening and closing rows; the till may have "
                                 "been opened on an earlier day");
    }
    if (session.size() == 2) {
        openTotal = number(session[0], "amount");
        from = windowEnd(session[0]);
        closeTotal = number(session[1], "amount");
        to = windowEnd(session[1]);
    }

    TeamSummaryReport report;
    report.username = user;

    // Till actions of the user in the window; the day's cash takings of every user.
    const auto ocRows = openClose.rawQuery(
        QStringLiteral("SELECT "
                       "SUM(CASE WHEN action_1 = 'OPEN' THEN amount END) AS overall_open, "
                       "SUM(CASE WHEN action_1 = 'CLOSE' THEN amount END) AS overall_close, "
                       "SUM(CASE WHEN action_1 = 'WITHDRAWAL' THEN amount END) AS overall_cash_withdrawal, "
                       "(SELECT SUM(invoiceAmount) FROM Invoices WHERE type = 'CASH' AND isRefund = 0 "
                       "  AND date(transactionDateTime) IN (SELECT date(dates_1) FROM OpenClose "
                       "    WHERE username = ? AND datetime(dates_1) BETWEEN ? AND ?)) AS cashin, "
                       "(SELECT SUM(invoiceAmount) FROM Invoices WHERE type = 'CASH' AND isRefund = 1 "
                       "  AND date(transactionDateTime) IN (SELECT date(dates_1) FROM OpenClose "
                       "    WHERE username = ? AND datetime(dates_1) BETWEEN ? AND ?)) AS cashout "
                       "FROM OpenClose WHERE username = ? AND datetime(dates_1) BETWEEN ? AND ?"),
        {user, from, to, user, from, to, user, from, to});
    const QVariantMap oc = ocRows.value(0);
    OpenCloseSummary& summary = report.GlobaloverallOpenCloseSummary;
    summary.overall_open = number(oc, "overall_open");
    summary.overall_close = number(oc, "overall_close");
    summary.overall_cash_withdrawal = number(oc, "overall_cash_withdrawal");
    summary.cashin = number(oc, "cashin");
    summary.cashout = number(oc, "cashout");

    // The user's sales and refunds in the window, and the withdrawals of every user on those sales' days.
    InvoiceRepository invoices(db);
    const auto invRows = invoices.runRawQuery(
        QStringLiteral("SELECT "
                       "SUM(CASE WHEN type = 'CASH' AND isRefund = 0 THEN invoiceAmount END) AS cash, "
                       "SUM(CASE WHEN type = 'CARD' AND isRefund = 0 THEN invoiceAmount END) AS card, "
                       "SUM(CASE WHEN type = 'PayLater' AND isRefund = 0 THEN invoiceAmount END) AS pay_later, "
                       "SUM(CASE WHEN type = 'CASH' AND isRefund = 1 THEN invoiceAmount END) AS cash_refund, "
                       "SUM(CASE WHEN type = 'CARD' AND isRefund = 1 THEN invoiceAmount END) AS card_refund, "
                       "(SELECT SUM(amount) FROM OpenClose WHERE action_1 = 'WITHDRAWAL' "
                       "  AND date(dates_1) IN (SELECT date(transactionDateTime) FROM Invoices "
                       "    WHERE username = ? AND datetime(transactionDateTime) BETWEEN ? AND ?)) AS withdrawals "
                       "FROM Invoices WHERE username = ? AND datetime(transactionDateTime) BETWEEN ? AND ?"),
        {user, from, to, user, from, to});
    const QVariantMap inv = invRows.value(0);
    const double cash = number(inv, "cash");
    const double card = number(inv, "card");
    const double payLater = number(inv, "pay_later");
    const double cashRefund = number(inv, "cash_refund");
    const double cardRefund = number(inv, "card_refund");
    const double withdrawn = summary.overall_cash_withdrawal;

    report.rows = {
        {QStringLiteral("OPEN"), openTotal, 0.0},
        {QStringLiteral("CASH"), cash, cash},
        {QStringLiteral("CARD"), card, card},
        {QStringLiteral("PAY LATER"), payLater, payLater},
        {QStringLiteral("CASH REFUND"), cashRefund, cashRefund},
        {QStringLiteral("CARD REFUND"), cardRefund, cardRefund},
        {QStringLiteral("CASH WITHDRAWAL"), withdrawn, number(inv, "withdrawals")},
        {QStringLiteral("CLOSE"), closeTotal, 0.0},
        {QStringLiteral("CASH IN DRAWER"), openTotal + cash - cashRefund - withdrawn, 0.0},
    };
    return report;
}
