/*
 * Records the signed-in user's till actions and turns a finished team summary into the
 * close-of-day log. Every method reads the user from the preferences and the time from the
 * injected clock, so a test clock fixes both the stored times and the "today" that isTillOpen
 * checks. Till actions go through OpenCloseRepository. closeRegister takes one clock reading,
 * builds the JSON document with closeOfDayDocument and stores it unsent through
 * OpenCloseLogRepository, for the upload to post later.
 */
#include "till/TillSession.h"

#include "common/Log.h"
#include "common/Money.h"
#include "store/OpenCloseLogRepository.h"
#include "store/OpenCloseRepository.h"
#include "store/SettingsRepository.h"

#include <QCoreApplication>
#include <exception>

using Json = nlohmann::ordered_json;

namespace {

struct Texts {
    Q_DECLARE_TR_FUNCTIONS(TillSession)
};

// Maps a settings column to JSON: null stays null, Int and LongLong become integers and Double
// stays a number. Any other type, text included, is written as its string form, so a value stored
// as the text "12" stays the string "12".
Json settingValue(const QVariant& value) {
    if (value.isNull())
        return nullptr;
    switch (value.typeId()) {
    case QMetaType::Int:
    case QMetaType::LongLong:
        return value.toLongLong();
    case QMetaType::Double:
        return value.toDouble();
    default:
        return value.toString().toStdString();
    }
}

// The till action as the cashier calls it.
QString actionName(const QString& action) {
    if (action == QLatin1String(TillAction::Open))
        return Texts::tr("opening cash");
    if (action == QLatin1String(TillAction::Close))
        return Texts::tr("closing cash");
    // Any action other than OPEN or CLOSE is named a withdrawal.
    return Texts::tr("withdrawal");
}

// A figure of the log document: whole cents as a number with at most two decimals (0 is exactly 0).
Json figure(qint64 cents) {
    return money::fromCents(cents);
}

} // namespace

TillSession::TillSession(Preferences& prefs, AppDatabase& db, Clock clock)
    : prefs_(prefs), db_(db), clock_(std::move(clock)) {}

TeamSummaryReport TillSession::teamSummary() const {
    return fetchTeamSummary(db_, prefs_, clock_());
}

QString TillSession::username() const {
    return prefs_.getString(PrefKeys::username).value_or(QString());
}

bool TillSession::isTillOpen() const {
    // The first row returned for today's date and this user is taken as the latest action; no row
    // at all means the till was not opened today.
    const auto latest = OpenCloseRepository(db_).getOpenCloseByDate(clock_().date(), username());
    return !latest.isEmpty() && latest.first().action_1 != QLatin1String(TillAction::Close);
}

std::optional<QString> TillSession::amountProblem(const QString& text) {
    if (text.isEmpty())
        return Texts::tr("Please enter an amount");
    bool ok = false;
    text.toDouble(&ok);
    if (!ok)
        return Texts::tr("Please enter a valid amount");
    return std::nullopt;
}

OpenCloseModel TillSession::recordTillAction(const QString& action, double amount) {
    OpenCloseRepository repo(db_);
    const QList<OpenCloseModel> all = repo.getAllOpenClose();
    OpenCloseModel row;
    // The new id is one more than the last listed row's id, for example 41 after 40, and 1 on an
    // empty table.
    row.id = all.isEmpty() ? 1 : all.last().id + 1;
    row.dates_1 = isoLocalTime(clock_());
    row.username = username();
    row.action_1 = action;
    row.amount = amount;
    try {
        if (action == QLatin1String(TillAction::Close))
            repo.addClosingBalance(row);
        else
            repo.addOpenClose(row);
    } catch (const DatabaseError& e) {
        // The store's text goes through plainWriteFailure and into a message naming the action, so
        // the dialog can show it as it is; the row is returned only after a successful write.
        throw DatabaseError(Texts::tr("The %1 was not stored: %2. Nothing was saved; try again.")
                                .arg(actionName(action), plainWriteFailure(e.text())));
    }
    return row;
}

Json TillSession::closeOfDayDocument(const TeamSummaryReport& report, const QDateTime& t) const {
    const OpenCloseSummary& s = report.GlobaloverallOpenCloseSummary;
    const std::string user = username().toStdString();

    Json company = Json::array();
    // Every settings row named Company_name becomes one name/type/value object of the company_name
    // array; with no such row the array stays empty.
    for (const QVariantMap& row : SettingsRepository(db_).getSettingsbyName(QStringLiteral("Company_name"))) {
        company.push_back(Json{{"name", settingValue(row.value(QStringLiteral("name")))},
                               {"type", settingValue(row.value(QStringLiteral("type")))},
                               {"value", settingValue(row.value(QStringLiteral("value")))}});
    }

    const qint64 cash = report.totalCents(QStringLiteral("CASH"));
    const qint64 card = report.totalCents(QStringLiteral("CARD"));
    // Worked example: open 10000, day cash sales 5000, refunds 500 and withdrawals 2000 give 12500
    // cents expected. A counted close of 12300 makes the difference -200, which the document
    // writes as -2.
    const qint64 cashInDrawer = s.expectedCashCents();
    const qint64 countedCash = s.closeCents;

    Json param{{"company_name", std::move(company)},
               {"date", logTime(t).toStdString()},
               {"opening_cash", figure(s.openCents)},
               {"cash", figure(cash)},
               {"cheque", 0.0},
               {"card", figure(card)},
               {"gift", 0.0},
               {"cashrefund", figure(report.totalCents(QStringLiteral("CASH REFUND")))},
               {"cardreffund", figure(report.totalCents(QStringLiteral("CARD REFUND")))},
               {"chequerefund", 0.0},
               {"creditsale", 0.0},
               {"paidsale", figure(cash + card)},
               {"cashindrawer", figure(cashInDrawer)},
               // Over (positive) or short (negative): counted cash against what the drawer should hold.
               {"difference", figure(countedCash - cashInDrawer)},
               {"cashwithdrawal", figure(countedCash)},
               {"balancepaid", 0.0},
               {"username", user},
               {"api", nullptr}};

    Json doc;
    doc["param"] = std::move(param);
    doc["api"] = nullptr;
    doc["command"] = "posopencloselog";
    doc["username"] = user;
    // The file name is the closing moment as day, month, year, hour, minute and second digits,
    // followed by ".ocr".
    doc["filename"] = QString(t.toString(QStringLiteral("ddMMyyyyHHmmss")) + QStringLiteral(".ocr")).toStdString();
    return doc;
}

std::optional<OpenCloseLogModel> TillSession::closeRegister(const TeamSummaryReport* report) {
    // A null report means the summary failed, so nothing is built or stored.
    if (!report)
        return std::nullopt;
    try {
        // One moment gives log_date, the document's date and its file name: the upload finds the row by it.
        const QDateTime t = clock_();
        OpenCloseLogModel log;
        log.log_date = logTime(t);
        log.username = username();
        log.logdata = QString::fromStdString(closeOfDayDocument(*report, t).dump());
        log.isSent = 0;
        OpenCloseLogRepository(db_).addLog(log);
        return log;
    } catch (const std::exception& e) {
        diagnostic(QStringLiteral("Could not store the close-of-day log: ") + QString::fromUtf8(e.what()));
        return std::nullopt;
    }
}
