/*
 * Drives the till's amount dialogs and team summary dialog the way a cashier would, then checks
 * what ends up in the database and the navigator. TillDialogsTest gives each test its own data
 * folder, database, and preferences naming the user alice. It also gives each test a navigator
 * that holds a home screen, whose sign-in route returns a plain named widget. Each dialog function
 * runs as a task through testsupport::startTask, with the home screen and a TillSession over the
 * preferences and database. open<T> then polls for the visible dialog, the helpers type digits and
 * press Submit, and the test waits for the task to finish before reading rows back. Invoices go
 * straight in through InvoiceRepository so the summaries have sales to total.
 */
#include "support/AwaitTask.h"
#include "support/DiskFaults.h"
#include "support/Screenshot.h"
#include "support/TestSupport.h"

#include "store/AppDatabase.h"
#include "store/InvoiceRepository.h"
#include "store/OpenCloseLogRepository.h"
#include "store/OpenCloseRepository.h"
#include "store/Preferences.h"
#include "support/TestDatabase.h"
#include "till/TillSession.h"
#include "ui/common/Navigator.h"
#include "ui/common/Routes.h"
#include "ui/common/SnackBarHost.h"
#include "ui/common/Theme.h"
#include "ui/till/TeamSummaryDialog.h"
#include "ui/till/TillAmountDialog.h"
#include "ui/till/TillDialogs.h"

#include <QApplication>
#include <QDateTime>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSqlQuery>
#include <QTableWidget>
#include <QTest>
#include <gtest/gtest.h>
#include <memory>
#include <nlohmann/json.hpp>

using testsupport::waitUntil;

namespace {

class TillDialogsTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The database file lives in the scoped data folder, so each test starts with its own;
        // TearDown closes it.
        testDatabase().openAt(data.file(QStringLiteral("app_database.db")));
        prefs = std::make_unique<Preferences>(data.file(QStringLiteral("preferences.ini")));
        // This name is the one stored on the rows and logs, as the tests check.
        prefs->setString(QStringLiteral("username"), QStringLiteral("alice"));
        // The dark theme is applied only when screenshots are being saved.
        if (!testsupport::screenshotDir().isEmpty())
            applyDarkTheme(*qApp);
        // The till screens live in the navigator; closing the register must leave the sign-in screen alone.
        nav.setRoute(QString::fromLatin1(Routes::signIn), [] {
            auto* w = new QWidget;
            w->setObjectName(QStringLiteral("signInScreen"));
            return w;
        });
        // The home screen is the first page and is the widget handed to every dialog function.
        auto* home = new QWidget;
        home->setObjectName(QStringLiteral("homeScreen"));
        nav.push(home);
        nav.resize(1400, 800);
        nav.show();
    }
    void TearDown() override { testDatabase().close(); }

    QWidget* home() { return nav.findChild<QWidget*>(QStringLiteral("homeScreen")); }
    // Polls until a visible T turns up among the top-level widgets or the navigator's children;
    // with several, the last one seen wins. If waitUntil gives up, the result is null, which
    // callers ASSERT against.
    template <typename T> T* open() {
        T* dialog = nullptr;
        waitUntil([&] {
            for (auto* d : QApplication::topLevelWidgets())
                if (auto* t = qobject_cast<T*>(d); t && t->isVisible())
                    dialog = t;
            for (auto* t : nav.findChildren<T*>())
                if (t->isVisible())
                    dialog = t;
            return dialog != nullptr;
        });
        return dialog;
    }
    // Focus first so the field takes the key presses.
    void typeAmount(QDialog* d, const QString& keys) {
        auto* field = d->findChild<QLineEdit*>(QStringLiteral("amountField"));
        field->setFocus();
        QTest::keyClicks(field, keys);
    }
    void submit(QDialog* d) {
        QTest::mouseClick(d->findChild<QPushButton*>(QStringLiteral("submitButton")), Qt::LeftButton);
    }
    // Yields an empty string for a cell with no item, so a missing cell fails the comparison
    // instead of crashing.
    QString cell(QTableWidget* t, int row, int col) {
        return t->item(row, col) ? t->item(row, col)->text() : QString();
    }

    // Records a till action through its dialog, as the cashier would.
    void recordThroughDialog(QCoro::Task<void> (*show)(QWidget*, TillSession), const QString& keys) {
        // Runs one dialog end to end: start it, type the digits, press Return on the dialog, wait
        // for the task. Digits go in as cents, so "10000" records 100.00.
        auto run = testsupport::startTask(show(home(), TillSession(*prefs, testDatabase())));
        auto* d = open<TillAmountDialog>();
        ASSERT_NE(d, nullptr);
        typeAmount(d, keys);
        QTest::keyClick(d, Qt::Key_Return);
        ASSERT_TRUE(waitUntil([&] { return run.finished(); }));
    }

    // Each sale is dated now so that it counts for today; it is made by alice and has an empty
    // JSON body, and isRefund 0 makes it a plain sale.
    void addSale(const QString& type, double amount, int isRefund = 0) {
        InvoiceModel inv;
        inv.transactionNumber = QStringLiteral("20260101000000");
        inv.transactionDateTime = QDateTime::currentDateTime().toString(Qt::ISODateWithMs);
        inv.invoiceData = QStringLiteral("{}");
        inv.type = type;
        inv.invoiceAmount = amount;
        inv.username = QStringLiteral("alice");
        inv.isRefund = isRefund;
        InvoiceRepository(testDatabase()).addInvoice(inv);
    }

    // Declared first, so the folder exists before the preferences and navigator and is removed
    // after them.
    testsupport::ScopedDataDir data;
    std::unique_ptr<Preferences> prefs;
    Navigator nav;
};

TEST_F(TillDialogsTest, OpeningTakesCentsAndStoresTheOpenRow) {
    auto run = testsupport::startTask(showOpenCloseDialog(home(), TillSession(*prefs, testDatabase())));
    auto* d = open<TillAmountDialog>();
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(d->windowTitle(), QStringLiteral("Enter Opening Cash"));
    auto* field = d->findChild<QLineEdit*>(QStringLiteral("amountField"));
    // The opening field starts at 0.00.
    EXPECT_EQ(field->text(), QStringLiteral("0.00"));
    field->setFocus();
    // Digits shift in from the right as cents: 1 cent is 0.01, 12 is 0.12, 125 is 1.25 and 1250 is
    // 12.50. Then 9 and 5 make 125095 cents, shown as 1250.95.
    for (const auto& [key, shown] : {std::pair{"1", "0.01"}, {"2", "0.12"}, {"5", "1.25"}, {"0", "12.50"}}) {
        QTest::keyClicks(field, QString::fromLatin1(key));
        EXPECT_EQ(field->text(), QString::fromLatin1(shown));
    }
    QTest::keyClicks(field, QStringLiteral("9"));
    QTest::keyClicks(field, QStringLiteral("5"));
    EXPECT_EQ(field->text(), QStringLiteral("1250.95"));

    // No way out but Submit.
    QTest::keyClick(d, Qt::Key_Escape);
    // Escape and close() alike leave it shown once events run, and the task has not finished.
    d->close();
    QCoreApplication::processEvents();
    EXPECT_TRUE(d->isVisible());
    EXPECT_FALSE(run.finished());

    submit(d);
    ASSERT_TRUE(waitUntil([&] { return run.finished(); }));
    // Exactly one row, numbered 1, marked OPEN, for alice, holding the typed amount.
    const auto rows = OpenCloseRepository(testDatabase()).getAllOpenClose();
    ASSERT_EQ(rows.size(), 1);
    EXPECT_EQ(rows[0].id, 1);
    EXPECT_EQ(rows[0].action_1, QStringLiteral("OPEN"));
    EXPECT_EQ(rows[0].username, QStringLiteral("alice"));
    EXPECT_DOUBLE_EQ(rows[0].amount, 1250.95);
}

TEST_F(TillDialogsTest, EmptyAmountIsRefusedAndNothingStored) {
    auto run = testsupport::startTask(showCashWithdrawalDialog(home(), TillSession(*prefs, testDatabase())));
    auto* d = open<TillAmountDialog>();
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(d->windowTitle(), QStringLiteral("Please input the cash to be Withdrawn from the Drawer"));
    auto* field = d->findChild<QLineEdit*>(QStringLiteral("amountField"));
    // The withdrawal field starts at "0.0", unlike the opening's "0.00".
    EXPECT_EQ(field->text(), QStringLiteral("0.0"));
    field->setFocus();
    // Selecting all and deleting leaves the field empty.
    field->selectAll();
    QTest::keyClick(field, Qt::Key_Backspace);
    EXPECT_EQ(field->text(), QString());
    // An empty field shows an error inside the dialog, stores nothing and keeps the dialog open.
    submit(d);
    EXPECT_EQ(d->errorText(), QStringLiteral("Please enter an amount"));
    EXPECT_TRUE(OpenCloseRepository(testDatabase()).getAllOpenClose().isEmpty());
    EXPECT_TRUE(d->isVisible());

    // From empty, 246850 cents reads 2468.50.
    typeAmount(d, QStringLiteral("246850"));
    EXPECT_EQ(field->text(), QStringLiteral("2468.50")); // no grouping separator
    // The keypad Enter submits as well.
    QTest::keyClick(d, Qt::Key_Enter);
    ASSERT_TRUE(waitUntil([&] { return run.finished(); }));
    const auto rows = OpenCloseRepository(testDatabase()).getAllOpenClose();
    ASSERT_EQ(rows.size(), 1);
    EXPECT_EQ(rows[0].action_1, QStringLiteral("WITHDRAWAL"));
    EXPECT_DOUBLE_EQ(rows[0].amount, 2468.5);
}

TEST_F(TillDialogsTest, StoreFailureKeepsTheDialogOpenAndSaysWhy) {
    // With the table gone, the dialog still opens but storing its amount fails.
    QSqlQuery(testDatabase().db()).exec(QStringLiteral("DROP TABLE OpenClose"));
    auto run = testsupport::startTask(showOpenCloseDialog(home(), TillSession(*prefs, testDatabase())));
    auto* d = open<TillAmountDialog>();
    ASSERT_NE(d, nullptr);
    typeAmount(d, QStringLiteral("500"));
    submit(d);
    // Checked straight after the click: the dialog stays, the task still waits, and the bar over
    // the dialog begins with "Error: ".
    EXPECT_TRUE(d->isVisible());
    EXPECT_FALSE(run.finished());
    EXPECT_TRUE(SnackBarHost::of(d).currentMessage().startsWith(QStringLiteral("Error: ")))
        << SnackBarHost::of(d).currentMessage().toStdString();
}

TEST_F(TillDialogsTest, ClosingShowsTheTeamSummaryAndCloseRegisterSignsOut) {
    // Opening 100.00, cash sales of 50 and 20, a PayLater sale of 7.50, a card sale of 12.25, then
    // a 30.00 withdrawal.
    recordThroughDialog(&showOpenCloseDialog, QStringLiteral("10000"));
    addSale(QStringLiteral("CASH"), 50);
    addSale(QStringLiteral("CASH"), 20);
    addSale(QStringLiteral("PayLater"), 7.5);
    addSale(QStringLiteral("CARD"), 12.25);
    recordThroughDialog(&showCashWithdrawalDialog, QStringLiteral("3000"));

    auto run = testsupport::startTask(showClosingBalanceDialog(home(), TillSession(*prefs, testDatabase())));
    auto* closing = open<TillAmountDialog>();
    ASSERT_NE(closing, nullptr);
    EXPECT_EQ(closing->windowTitle(), QStringLiteral("Please input the cash balance in the Drawer"));
    // 14000 cents is a closing count of 140.00, equal to 100 + 70 - 30.
    typeAmount(closing, QStringLiteral("14000"));
    submit(closing);

    // Submitting the closing opens the team summary.
    auto* summary = open<TeamSummaryDialog>();
    ASSERT_NE(summary, nullptr);
    EXPECT_EQ(summary->windowTitle(), QStringLiteral("Team Summary - Today"));
    auto* table = summary->findChild<QTableWidget*>(QStringLiteral("summaryTable"));
    ASSERT_NE(table, nullptr);
    ASSERT_TRUE(table->isVisible());
    // Nine rows, one per label below, and three columns: the label, Total and one column for
    // alice.
    ASSERT_EQ(table->rowCount(), 9);
    ASSERT_EQ(table->columnCount(), 3);
    EXPECT_EQ(table->horizontalHeaderItem(1)->text(), QStringLiteral("Total"));
    EXPECT_EQ(table->horizontalHeaderItem(2)->text(), QStringLiteral("alice"));
    const QStringList labels{
        "OPEN",  "CASH",          "CARD", "PAY LATER", "CASH REFUND", "CARD REFUND", "CASH WITHDRAWAL",
        "CLOSE", "CASH IN DRAWER"};
    // Each total follows from the figures above: cash 50 + 20 = 70.00, card 12.25, pay later 7.50,
    // no refunds, withdrawal 30.00, close 140.00 and 140.00 in the drawer.
    const QStringList totals{"100.00", "70.00", "12.25", "7.50", "0.00", "0.00", "30.00", "140.00", "140.00"};
    for (int r = 0; r < 9; ++r) {
        EXPECT_EQ(cell(table, r, 0), labels[r]);
        EXPECT_EQ(cell(table, r, 1), totals[r]) << labels[r].toStdString();
    }
    // In alice's column the cash in drawer row reads 0.00, while her cash sales read 70.00.
    EXPECT_EQ(cell(table, 8, 2), QStringLiteral("0.00"));
    EXPECT_EQ(cell(table, 1, 2), QStringLiteral("70.00"));
    testsupport::saveScreenshot(summary, QStringLiteral("team-summary.png"));

    // Escape leaves the summary open; only Close Register ends the task.
    QTest::keyClick(summary, Qt::Key_Escape); // not dismissible
    EXPECT_TRUE(summary->isVisible());
    QTest::mouseClick(summary->findChild<QPushButton*>(QStringLiteral("closeRegisterButton")), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return run.finished(); }));

    // Closing the register stores one unsent log for alice: a JSON document with the command
    // posopencloselog and the cash in drawer under param.
    const auto logs = OpenCloseLogRepository(testDatabase()).getUnsentLogs();
    ASSERT_EQ(logs.size(), 1);
    EXPECT_EQ(logs[0].username, QStringLiteral("alice"));
    const auto doc = nlohmann::ordered_json::parse(logs[0].logdata.toStdString());
    EXPECT_EQ(doc["command"], "posopencloselog");
    EXPECT_DOUBLE_EQ(doc["param"]["cashindrawer"].get<double>(), 140.0);
    // In the end the navigator holds only the sign-in screen, so home was replaced rather than
    // covered.
    ASSERT_TRUE(
        waitUntil([&] { return nav.depth() == 1 && nav.top()->objectName() == QStringLiteral("signInScreen"); }));
}

// The day's second closing cannot be stored: the closing dialog stays and says so; no team summary opens, so no
// log with another session's figures is stored. Once the disk works again the same Submit closes the session.
TEST_F(TillDialogsTest, AClosingThatCannotBeStoredSaysSoAndOpensNoSummary) {
    // This session's clock runs 60 seconds behind, so today already holds one opening and one
    // closing of 50 before the dialogs start.
    TillSession firstSession(*prefs, testDatabase(), [] { return QDateTime::currentDateTime().addSecs(-60); });
    firstSession.recordTillAction(QString::fromLatin1(TillAction::Open), 50);
    firstSession.recordTillAction(QString::fromLatin1(TillAction::Close), 50);

    // Then today's second session: opening 100.00, a cash sale of 12.88 and a closing count of
    // 112.88.
    recordThroughDialog(&showOpenCloseDialog, QStringLiteral("10000"));
    addSale(QStringLiteral("CASH"), 12.88);
    auto run = testsupport::startTask(showClosingBalanceDialog(home(), TillSession(*prefs, testDatabase())));
    auto* closing = open<TillAmountDialog>();
    ASSERT_NE(closing, nullptr);
    typeAmount(closing, QStringLiteral("11288"));
    // The fault starts after the dialog is open and the digits are typed, so only the Submit meets
    // it; the unique_ptr allows lifting it before the test ends.
    auto fault = std::make_unique<testsupport::ScopedDiskFault>(testsupport::DiskFault::ReadOnly);
    submit(closing);
    // One pass of the event loop lets the error bar appear.
    QCoreApplication::processEvents();
    EXPECT_EQ(SnackBarHost::of(closing).currentMessage(),
              QStringLiteral("Error: The closing cash was not stored: the till's data file cannot be written to. "
                             "Nothing was saved; try again."));
    EXPECT_TRUE(closing->isVisible());
    EXPECT_FALSE(run.finished());
    for (auto* w : QApplication::topLevelWidgets())
        EXPECT_FALSE(qobject_cast<TeamSummaryDialog*>(w) && w->isVisible()) << "a team summary opened";
    fault->lift();
    // Read after the fault is lifted, the log table shows the failed Submit stored nothing.
    EXPECT_TRUE(OpenCloseLogRepository(testDatabase()).getUnsentLogs().isEmpty());

    submit(closing);
    auto* summary = open<TeamSummaryDialog>();
    ASSERT_NE(summary, nullptr);
    auto* table = summary->findChild<QTableWidget*>(QStringLiteral("summaryTable"));
    ASSERT_NE(table, nullptr);
    // The figures are this session's: opening 100.00, cash 12.88, close 112.88, not the earlier
    // session's 50.
    EXPECT_EQ(cell(table, 0, 1), QStringLiteral("100.00"));
    EXPECT_EQ(cell(table, 1, 1), QStringLiteral("12.88"));
    EXPECT_EQ(cell(table, 7, 1), QStringLiteral("112.88"));
    // Return on the summary closes the register, which stores exactly one log.
    QTest::keyClick(summary, Qt::Key_Return);
    ASSERT_TRUE(waitUntil([&] { return run.finished(); }));
    EXPECT_EQ(OpenCloseLogRepository(testDatabase()).getUnsentLogs().size(), 1);
}

TEST_F(TillDialogsTest, SummaryWithoutAClosingShowsTheErrorAndStoresNoLog) {
    // Only an opening of 50.00 is stored, with no closing.
    recordThroughDialog(&showOpenCloseDialog, QStringLiteral("5000"));
    auto run = testsupport::startTask(showTeamSummaryDialog(home(), TillSession(*prefs, testDatabase())));
    auto* summary = open<TeamSummaryDialog>();
    ASSERT_NE(summary, nullptr);
    // There is no report, and the message label shows an error instead.
    EXPECT_FALSE(summary->report().has_value());
    auto* message = summary->findChild<QLabel*>(QStringLiteral("summaryMessage"));
    EXPECT_TRUE(message->isVisible());
    EXPECT_TRUE(message->text().startsWith(QStringLiteral("Error: "))) << message->text().toStdString();
    QTest::keyClick(summary, Qt::Key_Return); // Enter is Close Register
    ASSERT_TRUE(waitUntil([&] { return run.finished(); }));
    // Nothing is logged, and the navigator still ends on the sign-in screen.
    EXPECT_TRUE(OpenCloseLogRepository(testDatabase()).getUnsentLogs().isEmpty());
    EXPECT_EQ(nav.top()->objectName(), QStringLiteral("signInScreen"));
}

// A summary opened without an opening and a closing of today has nothing to show, and says so.
TEST_F(TillDialogsTest, SummaryWithoutASessionOfTodaySaysThereIsNoData) {
    // A sale exists, but no opening or closing.
    addSale(QStringLiteral("CASH"), 20);
    auto run = testsupport::startTask(showTeamSummaryDialog(home(), TillSession(*prefs, testDatabase())));
    auto* summary = open<TeamSummaryDialog>();
    ASSERT_NE(summary, nullptr);
    auto* message = summary->findChild<QLabel*>(QStringLiteral("summaryMessage"));
    EXPECT_TRUE(message->isVisible());
    EXPECT_EQ(message->text(), QStringLiteral("No data available for today."));
    // The table stays hidden when there is nothing to show.
    EXPECT_FALSE(summary->findChild<QTableWidget*>(QStringLiteral("summaryTable"))->isVisible());
    QTest::keyClick(summary, Qt::Key_Return); // Enter is Close Register
    ASSERT_TRUE(waitUntil([&] { return run.finished(); }));
    EXPECT_EQ(nav.top()->objectName(), QStringLiteral("signInScreen"));
}

} // namespace
