/*
 * Drives the sales log screen against a test database. Helper functions store invoices with a JSON
 * document and a chosen sent state, and a fixture builds a screen over them with receipt printing
 * routed to a fake network printer. Each test stores rows, opens the screen, then acts through the
 * table, the filter radios, the date-range dialog or keys, and checks model cells, snack-bar
 * messages or the printed receipt text. SetUp must run before open(), because the screen takes the
 * PaymentPrinting that SetUp creates. TearDown deletes the screen before waiting for print jobs to
 * drain. A last test saves a picture of a populated log.
 */
#include "../sales/NetworkReceiptPrinter.h"
#include "../sales/SalesFixture.h"

#include "app/BackofficeLink.h"
#include "backoffice/BackgroundTaskService.h"
#include "printing/PaymentPrinting.h"
#include "printing/PrinterTransport.h"
#include "store/InvoiceRepository.h"
#include "support/TestDatabase.h"
#include "ui/common/Navigator.h"
#include "ui/common/SnackBarHost.h"
#include "ui/saleslog/DateRangeDialog.h"
#include "ui/saleslog/SalesLogModel.h"
#include "ui/saleslog/SalesLogScreen.h"

#include <QCalendarWidget>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalSpy>
#include <QTableView>
#include <QTest>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

using namespace salestest;
using testsupport::waitUntil;

namespace {

// Builds a local timestamp the given number of hours before now, to the second, then appends the
// fraction as plain text. With hours 5 and ".508917", the fraction has six digits, which lets a
// test check that the displayed time is cut to 19 characters.
QString isoAgo(int hours, const QString& fraction = QStringLiteral(".123")) {
    return QDateTime::currentDateTime().addSecs(-hours * 3600).toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss")) +
           fraction;
}

// A stored sale of the given lines (stock id, quantity, price) for the customer code.
qint64 storeSale(const QString& number, const QString& time, int isSent,
                 const QList<std::tuple<QString, double, double>>& lines,
                 const QString& custName = QStringLiteral("C001"), const QString& type = QStringLiteral("CASH"),
                 int isRefund = 0, double amount = 0) {
    // Each tuple becomes one order line with price, quantity, a description of "Sold " followed by
    // the stock id, and zero discount. An empty list leaves the array empty, which the filter and
    // refund rows use.
    nlohmann::ordered_json orderlines = nlohmann::ordered_json::array();
    for (const auto& [code, qty, price] : lines)
        orderlines.push_back({{"price", price},
                              {"Qty", qty},
                              {"description", "Sold " + code.toStdString()},
                              {"stockid", code.toStdString()},
                              {"discountAmount", 0.0}});
    // The document has the shape of a makeinvoice command, with the customer code under custName
    // and the sale number as filename. Its payment array is left empty.
    const nlohmann::ordered_json doc{
        {"param", {{{"orderlines", orderlines}, {"custName", custName.toStdString()}, {"notes", ""}}}},
        {"command", "makeinvoice"},
        {"api", nullptr},
        {"username", "alice"},
        {"payment", nlohmann::ordered_json::array()},
        {"filename", number.toStdString()},
        {"tranDateTime", time.toStdString()}};
    InvoiceModel inv;
    inv.transactionNumber = number;
    inv.transactionDateTime = time;
    inv.invoiceData = QString::fromStdString(doc.dump());
    inv.type = type;
    // Only the tendered column that matches the type gets the amount. Any other type, such as
    // PayLater, leaves both tendered columns at zero.
    inv.cashTendered = type == QLatin1String("CASH") ? amount : 0;
    inv.cardTendered = type == QLatin1String("CARD") ? amount : 0;
    inv.invoiceAmount = amount;
    // The row is always added as unsent; a sent or failed state is applied afterwards through the
    // repository.
    inv.isSent = 0;
    inv.username = QStringLiteral("alice");
    inv.isRefund = isRefund;
    InvoiceRepository repo(testDatabase());
    const qint64 id = repo.addInvoice(inv);
    // 1 marks the row sent, and -1 marks it failed with an error body whose message the failed-row
    // test looks for. Any other value, such as 0, leaves it waiting.
    if (isSent == 1)
        repo.markInvoiceAsSent(id);
    else if (isSent == -1)
        repo.markInvoiceAsFailed(id, QStringLiteral("{\"data\":{\"status\":\"error\",\"message\":\"Unknown item\"}}"));
    return id;
}

// Reads the display text of one cell from the screen's table model.
QString cell(const SalesLogScreen& s, int row, int column) {
    return s.tableModel()->index(row, column).data().toString();
}

// Linear search down the transaction-number column. Returns -1 when no row matches.
int rowOf(const SalesLogScreen& s, const QString& number) {
    for (int i = 0; i < s.tableModel()->rowCount(); ++i)
        if (cell(s, i, SalesLogModel::TxnNo) == number)
            return i;
    return -1;
}

class SalesLogScreenTest : public ::testing::Test {
protected:
    void SetUp() override {
        addProducts({product(QStringLiteral("P1"), QStringLiteral("Pen"), 2.5),
                     product(QStringLiteral("P2"), QStringLiteral("Pad"), 4)});
        addCustomer(QStringLiteral("C001"), QStringLiteral("Ann Baker"), true);
        Preferences& prefs = env.ctx->preferences();
        // The preferences' receipt printer is pointed at the fake network printer through this
        // transport before PaymentPrinting is built on the same transport, so reprints land in
        // printer.received.
        useNetworkReceiptPrinter(prefs, transport, printer);
        printing = std::make_unique<PaymentPrinting>(prefs, testDatabase(), transport);
    }
    void TearDown() override {
        // The screen is deleted first. The test then waits for print jobs still in flight, so none
        // outlives the printing object destroyed with the fixture.
        delete screen;
        waitUntil([&] { return printing->jobsInFlight() == 0; });
    }

    // The upload service is passed straight to the screen; the default null gives the screen none.
    void open(BackgroundTaskService* uploads = nullptr) {
        screen = new SalesLogScreen(SalesLog(testDatabase()), printing.get(), uploads);
        screen->resize(1500, 820);
        screen->show();
        // The window must become active so that the key clicks the tests send to the table are
        // delivered.
        screen->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(screen));
    }

    // Members are destroyed in reverse order, so the environment, declared first, outlives the
    // printer, the transport and the printing built on them.
    SalesEnv env;
    printingtest::FakeNetworkPrinter printer;
    PrinterTransport transport;
    std::unique_ptr<PaymentPrinting> printing;
    SalesLogScreen* screen = nullptr;
};

TEST_F(SalesLogScreenTest, ListsTheLastThreeDaysNewestFirstWithTheirColumns) {
    // 80 hours ago falls outside the default window of the last 72 hours that is checked at the
    // end, so only two of the three rows are expected.
    storeSale(QStringLiteral("T-OLD"), isoAgo(80), 1, {{"P1", 1, 2.5}}, "C001", "CASH", 0, 2.5);
    const QString saleTime = isoAgo(5, QStringLiteral(".508917"));
    storeSale(QStringLiteral("T-SALE"), saleTime, 1, {{"P1", 2, 2.5}}, "C001", "CARD", 0, 5);
    // The refund is left unsent, so its action cell offers Retry Sync instead of Reprint, and its
    // type gains the Refund suffix.
    storeSale(QStringLiteral("T-REFUND"), isoAgo(1), 0, {}, "C001", "CASH", 1, 15);
    open();
    const auto* model = screen->tableModel();
    ASSERT_EQ(model->columnCount(), 9);
    QStringList headers;
    for (int c = 0; c < 9; ++c)
        headers << model->headerData(c, Qt::Horizontal).toString();
    EXPECT_EQ(headers, (QStringList{"Txn No.", "Date/Time", "Type", "Amount", "Cash Tendered", "Card Tendered", "Sent",
                                    "Username", "Reprint"}));
    ASSERT_EQ(model->rowCount(), 2);
    // Newest first: the refund from 1 hour ago comes before the card sale from 5 hours ago.
    EXPECT_EQ(cell(*screen, 0, SalesLogModel::TxnNo), QStringLiteral("T-REFUND"));
    EXPECT_EQ(cell(*screen, 0, SalesLogModel::Type), QStringLiteral("CASH (Refund)"));
    EXPECT_EQ(cell(*screen, 0, SalesLogModel::Amount), QStringLiteral("$15.00"));
    EXPECT_EQ(cell(*screen, 0, SalesLogModel::Cash), QStringLiteral("$15.00"));
    EXPECT_EQ(cell(*screen, 0, SalesLogModel::Card), QStringLiteral("$0.00"));
    EXPECT_EQ(cell(*screen, 0, SalesLogModel::Sent), QStringLiteral("\u2718"));
    EXPECT_EQ(cell(*screen, 0, SalesLogModel::Action), QStringLiteral("Retry Sync"));
    EXPECT_EQ(cell(*screen, 1, SalesLogModel::Type), QStringLiteral("CARD"));
    EXPECT_EQ(cell(*screen, 1, SalesLogModel::Sent), QStringLiteral("\u2714"));
    EXPECT_TRUE(cell(*screen, 1, SalesLogModel::Action).endsWith(QStringLiteral("Reprint")));
    EXPECT_EQ(cell(*screen, 1, SalesLogModel::Username), QStringLiteral("alice"));
    // The stored time has a six-digit fraction. The column shows only its first 19 characters, up
    // to the seconds.
    const QString shown = cell(*screen, 1, SalesLogModel::DateTime);
    EXPECT_EQ(shown.size(), 19);
    EXPECT_EQ(shown, saleTime.left(19));

    // The button label gives the range start as the date 72 hours ago and the range end as today.
    const auto* button = screen->findChild<QPushButton*>(QStringLiteral("dateRangeButton"));
    EXPECT_EQ(button->text(), QStringLiteral("Date Range: ") +
                                  QDateTime::currentDateTime().addSecs(-72 * 3600).toString("yyyy-MM-dd") +
                                  QStringLiteral(" - ") + QDate::currentDate().toString("yyyy-MM-dd"));
}

TEST_F(SalesLogScreenTest, ChosenRangeCoversItsLastDayAndShowsTimesToTheSecond) {
    // One sale comes late on the range's last day and one at the midnight that starts the next
    // day. The end bound must take in the whole last day but nothing after it, which leaves
    // exactly one row.
    storeSale(QStringLiteral("T-LATE"), QStringLiteral("2026-12-14T10:15:30.508917"), 1, {}, "C001", "CASH", 0, 1);
    storeSale(QStringLiteral("T-NEXT"), QStringLiteral("2026-12-15T00:00:00.000"), 1, {}, "C001", "CASH", 0, 1);
    open();
    screen->setRange(QDate(2026, 12, 13), QDate(2026, 12, 14));
    ASSERT_EQ(screen->tableModel()->rowCount(), 1);
    EXPECT_EQ(cell(*screen, 0, SalesLogModel::DateTime), QStringLiteral("2026-12-14T10:15:30"));
    EXPECT_EQ(screen->findChild<QPushButton*>(QStringLiteral("dateRangeButton"))->text(),
              QStringLiteral("Date Range: 2026-12-13 - 2026-12-14"));

    // No sales in the range: only the header.
    screen->setRange(QDate(2026, 11, 1), QDate(2026, 11, 2));
    EXPECT_EQ(screen->tableModel()->rowCount(), 0);
    // With no rows in range, the empty-state label is shown.
    EXPECT_TRUE(screen->findChild<QLabel*>(QStringLiteral("emptyLabel"))->isVisible());
}

TEST_F(SalesLogScreenTest, PickerOffersTheLastYearAndCancelChangesNothing) {
    open();
    // Recorded so the test can show that Cancel leaves the range start exactly as it was.
    const QDateTime before = screen->rangeStart();
    // F4 on the table opens the date-range dialog.
    QTest::keyClick(screen->table(), Qt::Key_F4);
    DateRangeDialog* dialog = nullptr;
    ASSERT_TRUE(waitUntil([&] { return (dialog = visibleTopLevel<DateRangeDialog>("dateRangeDialog")); }));
    // The start calendar reaches back 365 days, the end calendar stops at today, and the start
    // calendar opens on the current range start.
    EXPECT_EQ(dialog->startCalendar()->minimumDate(), QDate::currentDate().addDays(-365));
    EXPECT_EQ(dialog->endCalendar()->maximumDate(), QDate::currentDate());
    EXPECT_EQ(dialog->startCalendar()->selectedDate(), before.date());
    // Escape is sent to the focused widget when there is one, and otherwise to the dialog, so the
    // dialog receives it either way.
    QTest::keyClick(dialog->focusWidget() ? dialog->focusWidget() : dialog, Qt::Key_Escape);
    ASSERT_TRUE(waitUntil([&] { return !dialog->isVisible(); }));
    EXPECT_EQ(screen->rangeStart(), before);

    // The dialog took activation, so the screen must be active again before the second F4 can
    // reach the table.
    screen->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(screen));
    QTest::keyClick(screen->table(), Qt::Key_F4);
    ASSERT_TRUE(waitUntil([&] { return (dialog = visibleTopLevel<DateRangeDialog>("dateRangeDialog")); }));
    dialog->startCalendar()->setSelectedDate(QDate::currentDate().addDays(-30));
    dialog->endCalendar()->setSelectedDate(QDate::currentDate().addDays(-20));
    QTest::mouseClick(dialog->findChild<QPushButton*>(QStringLiteral("okButton")), Qt::LeftButton);
    // The OK click applies the range asynchronously, so the test waits for the new start date
    // before checking the end.
    ASSERT_TRUE(waitUntil([&] { return screen->rangeStart().date() == QDate::currentDate().addDays(-30); }));
    // The chosen end day is widened to its last millisecond, 23:59:59.999, so sales made late on
    // that day fall inside the range.
    EXPECT_EQ(screen->rangeEnd(), QDateTime(QDate::currentDate().addDays(-20), QTime(23, 59, 59, 999)));
}

TEST_F(SalesLogScreenTest, FailedRowIsListedUnderAllNotUnderNotSentAndSaysWhy) {
    storeSale(QStringLiteral("T-SENT"), isoAgo(3), 1, {}, "C001", "CASH", 0, 1);
    storeSale(QStringLiteral("T-WAIT"), isoAgo(2), 0, {}, "C001", "CASH", 0, 1);
    // Three rows, one in each state: sent, waiting and failed.
    storeSale(QStringLiteral("T-FAIL"), isoAgo(1), -1, {}, "C001", "CASH", 0, 1);
    open();
    struct Case {
        const char* radio;
        QStringList numbers;
    };
    const QList<Case> cases{
        {"filterSent", {"T-SENT"}}, {"filterNotSent", {"T-WAIT"}}, {"filterAll", {"T-FAIL", "T-WAIT", "T-SENT"}}};
    for (const Case& c : cases) {
        QTest::mouseClick(screen->findChild<QRadioButton*>(QString::fromLatin1(c.radio)), Qt::LeftButton);
        QStringList shown;
        for (int i = 0; i < screen->tableModel()->rowCount(); ++i)
            shown << cell(*screen, i, SalesLogModel::TxnNo);
        EXPECT_EQ(shown, c.numbers) << c.radio;
    }
    // The failed row's reason comes from its stored error body. It is shown as the Sent cell's
    // tooltip and, once the row is selected, in the error detail label.
    const int failed = rowOf(*screen, QStringLiteral("T-FAIL"));
    EXPECT_EQ(cell(*screen, failed, SalesLogModel::Action), QStringLiteral("Retry Sync"));
    EXPECT_TRUE(screen->tableModel()
                    ->index(failed, SalesLogModel::Sent)
                    .data(Qt::ToolTipRole)
                    .toString()
                    .contains(QStringLiteral("Unknown item")));
    screen->table()->selectRow(failed);
    EXPECT_TRUE(screen->findChild<QLabel*>(QStringLiteral("uploadErrorDetail"))
                    ->text()
                    .contains(QStringLiteral("Unknown item")));
}

TEST_F(SalesLogScreenTest, RetrySyncWithoutAnAccountSendsNothingAndSaysSo) {
    storeSale(QStringLiteral("T-FAIL"), isoAgo(1), -1, {}, "C001", "CASH", 0, 1);
    // No API key is stored: the upload posts nothing and leaves the row as it was.
    BackgroundTaskService uploads(backofficeContext(*env.ctx), std::chrono::hours(1));
    open(&uploads);
    QStringList bars;
    // Every snack-bar message shown on the screen's host is collected in order, so the start
    // message and the outcome message can both be checked.
    QObject::connect(&SnackBarHost::of(screen), &SnackBarHost::barShown, [&](const QString& m) { bars << m; });
    QSignalSpy done(screen, &SalesLogScreen::actionFinished);
    // Return on the selected row triggers its action, which for a failed row is Retry Sync.
    screen->table()->setFocus();
    screen->table()->selectRow(0);
    QTest::keyClick(screen->table(), Qt::Key_Return);
    ASSERT_TRUE(waitUntil([&] { return done.count() == 1; }));
    // The action finishes with the row still failed (-1) and still offering Retry Sync.
    EXPECT_EQ(cell(*screen, 0, SalesLogModel::Action), QStringLiteral("Retry Sync"));
    EXPECT_EQ(screen->tableModel()->at(0)->isSent, -1);
    // The outcome message may arrive after actionFinished, so it gets its own wait of up to 20
    // seconds.
    ASSERT_TRUE(waitUntil([&] { return bars.size() >= 2; }, std::chrono::seconds(20)));
    EXPECT_EQ(bars.value(0), QStringLiteral("Retrying sync for invoice..."));
    EXPECT_TRUE(bars.value(1).contains(QStringLiteral("nothing was sent"))) << bars.value(1).toStdString();
}

// A product gone from the catalogue was still sold: its line prints, and the grand total is the stored amount (this
// row predates the priced sales kept beside sales, so its figures come from its document).
TEST_F(SalesLogScreenTest, ReprintOfASaleWhoseProductWasDeletedPrintsEveryLineAndKeepsTheCart) {
    // The stored total is 9, although the lines add up to 2×2.5 + 9.99 + 4 = 18.99. The receipt
    // must show the stored 9.00 rather than the line sum.
    storeSale(QStringLiteral("20261215101010"), isoAgo(1), 1, {{"P1", 2, 2.5}, {"GONE", 1, 9.99}, {"P2", 1, 4}}, "C001",
              "CASH", 0, 9);
    // One cart line is added before the reprint, so the test can check afterwards that the cart
    // still holds exactly that one line.
    env.cart->addToCart(product(QStringLiteral("P2"), QStringLiteral("Pad"), 4));
    open();
    QSignalSpy done(screen, &SalesLogScreen::actionFinished);
    // The click lands at the centre of the Action cell's rectangle, the same path a real click on
    // Reprint takes.
    const QRect action = screen->table()->visualRect(screen->tableModel()->index(0, SalesLogModel::Action));
    QTest::mouseClick(screen->table()->viewport(), Qt::LeftButton, {}, action.center());
    ASSERT_TRUE(waitUntil([&] { return done.count() == 1; }));
    ASSERT_TRUE(printer.waitForJobs(1));
    const QString text = decodePrintableText(printer.received.at(0));
    EXPECT_TRUE(text.contains(QStringLiteral("Tran No: 20261215101010"))) << text.toStdString();
    // The stored customer code is resolved to that customer's name on the receipt.
    EXPECT_TRUE(text.contains(QStringLiteral("Cust Name: Ann Baker")));
    EXPECT_TRUE(text.contains(QStringLiteral("Sold P1")));
    EXPECT_TRUE(text.contains(QStringLiteral("Sold P2")));
    EXPECT_TRUE(text.contains(QStringLiteral("Sold GONE")));
    EXPECT_TRUE(text.contains(QStringLiteral("Total Amount: 9.00")));
    EXPECT_TRUE(text.contains(QStringLiteral("Grand Total: 9.00")));
    // No service charge was stored, so no service charge line may print.
    EXPECT_FALSE(text.contains(QStringLiteral("Service Charge")));
    EXPECT_EQ(env.cart->orderLines().size(), 1);
}

TEST_F(SalesLogScreenTest, ReprintOfASentRefundPrintsTheRefundReceipt) {
    // A newposrefund document with its own field names (ProductName, UnitPrice, Quantity,
    // AmountPaid), so the reprint must read the refund layout rather than the sale layout.
    const nlohmann::ordered_json doc{
        {"param",
         {{"customercode", "C001"},
          {"phoneNo", ""},
          {"email", ""},
          {"customername", "Ann Baker"},
          {"notes", ""},
          {"saleperson", "alice"},
          {"reason", "Expired"},
          {"bankaccountno", "1000"},
          {"AmountPaid", 5.0},
          {"payment", nlohmann::ordered_json::array()},
          {"orderlines", {{{"ProductID", "P1"}, {"ProductName", "Pen"}, {"UnitPrice", 2.5}, {"Quantity", 2.0}}}},
          {"invoiceno", "20261215090000"},
          {"filename", "20261215090000"},
          {"productName", "pos"}}},
        {"command", "newposrefund"},
        {"api", nullptr},
        {"username", "alice"}};
    InvoiceModel inv;
    inv.transactionNumber = QStringLiteral("20261215090000");
    inv.transactionDateTime = isoAgo(1);
    inv.invoiceData = QString::fromStdString(doc.dump());
    inv.type = QStringLiteral("CASH");
    inv.cashTendered = 5;
    inv.invoiceAmount = 5;
    inv.username = QStringLiteral("alice");
    inv.isRefund = 1;
    // Added and marked sent in one statement, so the row's action is Reprint rather than Retry
    // Sync.
    InvoiceRepository(testDatabase()).markInvoiceAsSent(InvoiceRepository(testDatabase()).addInvoice(inv));
    open();
    QSignalSpy done(screen, &SalesLogScreen::actionFinished);
    screen->table()->selectRow(0);
    QTest::keyClick(screen->table(), Qt::Key_Return);
    ASSERT_TRUE(waitUntil([&] { return done.count() == 1; }));
    ASSERT_TRUE(printer.waitForJobs(1));
    const QString text = decodePrintableText(printer.received.at(0));
    EXPECT_TRUE(text.contains(QStringLiteral("=============== Customer Refund ================")))
        << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("Pen")));
    EXPECT_TRUE(text.contains(QStringLiteral("Cash Tendered: 5.00")));
}

TEST_F(SalesLogScreenTest, ReprintWithAnUnknownCustomerCodePrintsNothing) {
    // The customer code NOBODY matches no stored customer.
    storeSale(QStringLiteral("T-NOCUST"), isoAgo(1), 1, {{"P1", 1, 2.5}}, "NOBODY", "CASH", 0, 2.5);
    open();
    QSignalSpy done(screen, &SalesLogScreen::actionFinished);
    screen->table()->selectRow(0);
    // Enter, like Return, triggers the row action.
    QTest::keyClick(screen->table(), Qt::Key_Enter);
    ASSERT_TRUE(waitUntil([&] { return done.count() == 1; }));
    // The action still finishes once, but no print job is started and nothing reaches the printer.
    EXPECT_EQ(printing->jobsInFlight(), 0);
    EXPECT_TRUE(printer.received.empty());
}

TEST_F(SalesLogScreenTest, EscapeGoesBack) {
    Navigator navigator;
    // A placeholder sits under the screen, so Escape has a page to go back to and the depth drops
    // from 2 to 1.
    navigator.push(new QWidget);
    open();
    navigator.push(screen);
    navigator.show();
    QTest::keyClick(screen->table(), Qt::Key_Escape);
    EXPECT_EQ(navigator.depth(), 1);
    screen = nullptr; // deleted by the navigator
    // Flushes deferred deletions, so the popped screen is destroyed within the test and TearDown's
    // delete of a null pointer does nothing.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// The sales log, saved as a picture for the documentation when QUILLMART_SCREENSHOT_DIR names a folder.
TEST(SalesLogScreenshot, ADayOfSales) {
    themeForScreenshots();
    SalesEnv env;
    const QDateTime now = QDateTime::currentDateTime();
    // Each row gets two forms of the same time: CartProvider's stamp, used as the transaction
    // number, and an ISO time with milliseconds.
    auto at = [&](int minutesAgo) {
        const QDateTime t = now.addSecs(-60 * minutesAgo);
        return std::make_pair(CartProvider::formatDateTime(t), t.toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzz")));
    };
    struct Row {
        int minutesAgo;
        const char* type;
        int sent;
        int refund;
        double amount;
    };
    // Nine rows spread over the last 400 minutes, mixing CASH, CARD and PayLater, refunds, and all
    // three sent states.
    const Row rows[] = {{400, "CASH", 1, 0, 23.4}, {350, "CARD", 1, 0, 8.75}, {300, "PayLater", 1, 0, 112.0},
                        {240, "CASH", 1, 1, 15.0}, {180, "CARD", 1, 0, 46.2}, {120, "CASH", -1, 0, 7.35},
                        {60, "CARD", 0, 1, 12.99}, {20, "CASH", 0, 0, 31.5},  {5, "CASH", 0, 0, 4.8}};
    for (const Row& r : rows) {
        const auto [stamp, iso] = at(r.minutesAgo);
        storeSale(stamp, iso, r.sent, {}, "C001", QString::fromLatin1(r.type), r.refund, r.amount);
    }
    // No printing and no upload service, because the picture only needs the rows drawn.
    SalesLogScreen screen(SalesLog(testDatabase()), nullptr, nullptr);
    screen.resize(1500, 820);
    screen.show();
    // One row is selected so that the picture shows a selection.
    screen.table()->selectRow(3);
    // Lets pending layout and paint events run before the grab.
    QCoreApplication::processEvents();
    const QPixmap picture = screen.grab();
    EXPECT_EQ(picture.size(), QSize(1500, 820));
    testsupport::saveScreenshot(picture, QStringLiteral("sales-log.png"));
}

} // namespace
