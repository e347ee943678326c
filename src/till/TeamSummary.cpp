#include "till/TeamSummary.h"

#include "common/Money.h"
#include "store/InvoiceRepository.h"
#include "store/OpenCloseRepository.h"

#include <QCoreApplication>
#include <QHash>
#include <stdexcept>

namespace {

const QString sqlTime = QStringLiteral("yyyy-MM-dd HH:mm:ss");

// Runs a query whose rows are (kind, amount) and adds up the amounts of each kind in cents, every stored amount
// rounded to the cent first. A null kind is a row that belongs to no figure; a null amount counts as 0.
QHash<QString, qint64> centsByKind(BaseRepository& repo, const QString& sql, const QVariantList& args) {
    QHash<QString, qint64> sums;
    for (const QVariantList& row : repo.rawRows(sql, args, nullptr)) {
        if (!row.value(0).isNull())
            sums[row.value(0).toString()] += money::toCents(row.value(1).toDouble());
    }
    return sums;
}

QVariantMap latestSessionRow(OpenCloseRepository& repo, const char* action, const QString& user, const QString& today) {
    const auto rows = repo.rawQuery(QStringLiteral("SELECT id, dates_1, amount FROM OpenClose "
                                                   "WHERE action_1 = ? AND username = ? AND date(dates_1) = ? "
                                                   "ORDER BY id DESC LIMIT 1"),
                                    {QString::fromLatin1(action), user, today});
    return rows.isEmpty() ? QVariantMap() : rows.first();
}

// The first 19 characters of the row's ISO time ("2025-03-07T09:05:03") as an SQL date-time text.
QString sqlDateTime(const QVariantMap& row) {
    return row.value(QStringLiteral("dates_1")).toString().left(19).replace(QLatin1Char('T'), QLatin1Char(' '));
}

qint64 rowId(const QVariantMap& row) {
    return row.value(QStringLiteral("id")).toLongLong();
}

qint64 amountCents(const QVariantMap& row) {
    return money::toCents(row.value(QStringLiteral("amount")).toDouble());
}

} // namespace

qint64 TeamSummaryReport::totalCents(const QString& label) const {
    for (const TeamSummaryRow& row : rows) {
        if (row.label == label)
            return row.totalCents;
    }
    return 0;
}

TeamSummaryReport fetchTeamSummary(AppDatabase& db, const Preferences& prefs, const QDateTime& now) {
    const QString user = prefs.getString(PrefKeys::username).value_or(QString());
    const QString today = now.date().toString(QStringLiteral("yyyy-MM-dd"));
    OpenCloseRepository openClose(db);

    // The session: the latest opening and the latest closing of today.
    const QVariantMap open = latestSessionRow(openClose, "OPEN", user, today);
    const QVariantMap close = latestSessionRow(openClose, "CLOSE", user, today);
    if (open.isEmpty() != close.isEmpty()) {
        throw std::runtime_error(QCoreApplication::translate("TeamSummary",
                                                             "Today's session has only one of its opening and closing "
                                                             "rows; the till may have been opened on an earlier day")
                                     .toStdString());
    }
    qint64 openTotal = 0;
    qint64 closeTotal = 0;
    QString from = now.toString(sqlTime);
    QString to = from;
    if (!open.isEmpty()) {
        from = sqlDateTime(open);
        to = sqlDateTime(close);
        // A closing recorded before the opening is an earlier session's: this session's own closing is missing,
        // and the window between the two would count the wrong sales.
        if (rowId(close) < rowId(open) || to < from) {
            throw std::runtime_error(
                QCoreApplication::translate("TeamSummary",
                                            "This session's closing is missing: today's latest closing (%1) was "
                                            "recorded before its opening (%2). No figures were taken; close the till "
                                            "again.")
                    .arg(to.mid(11), from.mid(11))
                    .toStdString());
        }
        openTotal = amountCents(open);
        closeTotal = amountCents(close);
    }

    TeamSummaryReport report;
    report.username = user;
    // Without a session of today there is nothing to report; the log's figures stay 0.
    if (open.isEmpty())
        return report;

    // Till actions of the user in the window; the day's cash takings of every user.
    const QHash<QString, qint64> actions =
        centsByKind(openClose,
                    QStringLiteral("SELECT action_1, amount FROM OpenClose "
                                   "WHERE username = ? AND datetime(dates_1) BETWEEN ? AND ?"),
                    {user, from, to});
    const QHash<QString, qint64> dayCash =
        centsByKind(openClose,
                    QStringLiteral("SELECT CASE isRefund WHEN 0 THEN 'sales' WHEN 1 THEN 'refunds' END, invoiceAmount "
                                   "FROM Invoices WHERE type = 'CASH' "
                                   "  AND date(transactionDateTime) IN (SELECT date(dates_1) FROM OpenClose "
                                   "    WHERE username = ? AND datetime(dates_1) BETWEEN ? AND ?)"),
                    {user, from, to});
    OpenCloseSummary& summary = report.GlobaloverallOpenCloseSummary;
    summary.openCents = actions.value(QStringLiteral("OPEN"));
    summary.closeCents = actions.value(QStringLiteral("CLOSE"));
    summary.withdrawalCents = actions.value(QStringLiteral("WITHDRAWAL"));
    summary.dayCashSalesCents = dayCash.value(QStringLiteral("sales"));
    summary.dayCashRefundsCents = dayCash.value(QStringLiteral("refunds"));

    // The user's sales and refunds in the window, and the withdrawals of every user on those sales' days.
    InvoiceRepository invoices(db);
    const QHash<QString, qint64> takings = centsByKind(
        invoices,
        QStringLiteral("SELECT CASE "
                       "  WHEN type = 'CASH' AND isRefund = 0 THEN 'cash' "
                       "  WHEN type = 'CARD' AND isRefund = 0 THEN 'card' "
                       "  WHEN type = 'PayLater' AND isRefund = 0 THEN 'pay_later' "
                       "  WHEN type = 'CASH' AND isRefund = 1 THEN 'cash_refund' "
                       "  WHEN type = 'CARD' AND isRefund = 1 THEN 'card_refund' END, invoiceAmount "
                       "FROM Invoices WHERE username = ? AND datetime(transactionDateTime) BETWEEN ? AND ?"),
        {user, from, to});
    const qint64 dayWithdrawals =
        centsByKind(invoices,
                    QStringLiteral("SELECT action_1, amount FROM OpenClose WHERE action_1 = 'WITHDRAWAL' "
                                   "  AND date(dates_1) IN (SELECT date(transactionDateTime) FROM Invoices "
                                   "    WHERE username = ? AND datetime(transactionDateTime) BETWEEN ? AND ?)"),
                    {user, from, to})
            .value(QStringLiteral("WITHDRAWAL"));
    const qint64 cash = takings.value(QStringLiteral("cash"));
    const qint64 card = takings.value(QStringLiteral("card"));
    const qint64 payLater = takings.value(QStringLiteral("pay_later"));
    const qint64 cashRefund = takings.value(QStringLiteral("cash_refund"));
    const qint64 cardRefund = takings.value(QStringLiteral("card_refund"));
    const qint64 withdrawn = summary.withdrawalCents;

    // The labels are the rows' names (totalCents() finds a row by them); the dialog shows them translated.
    report.rows = {
        {QStringLiteral(QT_TRANSLATE_NOOP("TeamSummaryDialog", "OPEN")), openTotal, 0},
        {QStringLiteral(QT_TRANSLATE_NOOP("TeamSummaryDialog", "CASH")), cash, cash},
        {QStringLiteral(QT_TRANSLATE_NOOP("TeamSummaryDialog", "CARD")), card, card},
        {QStringLiteral(QT_TRANSLATE_NOOP("TeamSummaryDialog", "PAY LATER")), payLater, payLater},
        {QStringLiteral(QT_TRANSLATE_NOOP("TeamSummaryDialog", "CASH REFUND")), cashRefund, cashRefund},
        {QStringLiteral(QT_TRANSLATE_NOOP("TeamSummaryDialog", "CARD REFUND")), cardRefund, cardRefund},
        {QStringLiteral(QT_TRANSLATE_NOOP("TeamSummaryDialog", "CASH WITHDRAWAL")), withdrawn, dayWithdrawals},
        {QStringLiteral(QT_TRANSLATE_NOOP("TeamSummaryDialog", "CLOSE")), closeTotal, 0},
        {QStringLiteral(QT_TRANSLATE_NOOP("TeamSummaryDialog", "CASH IN DRAWER")),
         openTotal + cash - cashRefund - withdrawn, 0},
    };
    return report;
}
