/*
 * Tests the customers screen on the shared test database prepared by SalesEnv. It covers the
 * seven-column table, search by code, name, phone and e-mail, and adding or editing through
 * CustomerFormDialog by mouse and by keyboard. It also covers the upload state each row shows. A
 * customer added or edited on the till shows as not synced and has no code until the repository
 * marks it; only after that mark does the sales picker offer it. A refused upload shows its reason
 * and a Send Again button that clears the error. The last test grabs the list and the form as
 * documentation pictures.
 */
#include "../sales/SalesFixture.h"

#include "store/BaseRepository.h"
#include "support/TestDatabase.h"
#include "ui/common/Feedback.h"
#include "ui/common/Navigator.h"
#include "ui/customers/CustomerFormDialog.h"
#include "ui/customers/CustomerPage.h"
#include "ui/customers/CustomerTableModel.h"
#include "ui/sales/CustomerDialog.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTableView>
#include <QTest>
#include <QToolButton>
#include <gtest/gtest.h>

using namespace salestest;
using testsupport::waitUntil;

namespace {

// The display text of one cell of the page's table model.
QString cell(const CustomerPage& page, int row, int column) {
    return page.tableModel()->index(row, column).data().toString();
}

// The index of the first row whose Name cell equals name exactly, or -1 if there is none.
int rowOf(const CustomerPage& page, const QString& name) {
    for (int i = 0; i < page.tableModel()->rowCount(); ++i)
        if (cell(page, i, CustomerTableModel::Name) == name)
            return i;
    return -1;
}

// The names a new sales CustomerDialog lists for a search text, which is passed as given and is
// empty by default.
QStringList pickerNames(CartProvider& cart, const QString& search = {}) {
    CustomerDialog picker(cart);
    picker.search(search);
    QStringList names;
    for (const CustomerModel& c : picker.listModel()->customers())
        names << c.Cust_name;
    return names;
}

// Reads one column straight from the Customers table for the first row with that exact name. An
// invalid QVariant means no such row, which is how tests check that a row exists.
QVariant column(const QString& name, const char* col) {
    const auto rows =
        BaseRepository(testDatabase(), QStringLiteral("Customers")).query(QStringLiteral("Cust_name = ?"), {name});
    return rows.isEmpty() ? QVariant() : rows.first().value(QString::fromLatin1(col));
}

// Each test starts with two coded customers, one with a phone and an e-mail and one without
// either. The page is pushed above a blank screen so Escape has a screen to go back to. The window
// must be active because several tests drive it by keyboard.
class CustomerPageTest : public ::testing::Test {
protected:
    void SetUp() override {
        addCustomer(QStringLiteral("C001"), QStringLiteral("Ann Baker"), true, QStringLiteral("0711 222"),
                    QStringLiteral("ann@shop.test"));
        addCustomer(QStringLiteral("CASH"), QStringLiteral("Cash Customer"), true);
        navigator.resize(1500, 820);
        navigator.push(new QWidget);
        page = new CustomerPage(CustomerBook(testDatabase()));
        navigator.push(page);
        navigator.show();
        navigator.activateWindow();
        // An ASSERT in SetUp ends the test here if the window never gets focus.
        ASSERT_TRUE(QTest::qWaitForWindowActive(&navigator));
    }

    // The open form, once it has the keyboard.
    CustomerFormDialog* form() {
        // Polls until the form is a visible top-level window; it returns null if none appears, so
        // callers can ASSERT on the result.
        CustomerFormDialog* dialog = nullptr;
        waitUntil([&] { return (dialog = visibleTopLevel<CustomerFormDialog>(QStringLiteral("customerFormDialog"))); });
        if (dialog) {
            // Typed keys only reach the form once it is the active window.
            EXPECT_TRUE(QTest::qWaitForWindowActive(dialog));
        }
        return dialog;
    }
    // A key pressed while the dialog has the keyboard, as the cashier would press it.
    static void pressIn(QDialog* dialog, Qt::Key key) {
        // The key goes to the focused child when there is one, as a real key press would.
        QTest::keyClick(dialog->focusWidget() ? dialog->focusWidget() : dialog, key);
    }
    // The main window has the keyboard again (a desktop gives it back when a dialog closes).
    void backToWindow() {
        // Later key presses on the page need the main window active again after a dialog closes.
        navigator.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&navigator));
    }

    // Opens the form of the customer named from by keyboard, renames it and saves.
    void rename(const QString& from, const QString& to) {
        const int row = rowOf(*page, from);
        ASSERT_GE(row, 0);
        page->table()->setFocus();
        page->table()->selectRow(row);
        // Enter on the selected row opens that row's form.
        QTest::keyClick(page->table(), Qt::Key_Return);
        CustomerFormDialog* dialog = form();
        ASSERT_NE(dialog, nullptr);
        dialog->findChild<QLineEdit*>(QStringLiteral("customerNameField"))->setText(to);
        QSignalSpy closed(page, &CustomerPage::formClosed);
        QTest::mouseClick(dialog->findChild<QPushButton*>(QStringLiteral("saveButton")), Qt::LeftButton);
        // Returns only after the save has closed the form.
        ASSERT_TRUE(waitUntil([&] { return closed.count() == 1; }));
    }

    SalesEnv env;
    Navigator navigator;
    CustomerPage* page = nullptr;
};

TEST_F(CustomerPageTest, TableShowsSevenColumnsAndUploadState) {
    ASSERT_EQ(page->tableModel()->columnCount(), 7);
    QStringList headers;
    for (int c = 0; c < 7; ++c)
        headers << page->tableModel()->headerData(c, Qt::Horizontal).toString();
    // Seven columns, with the row's edit button in the last one.
    EXPECT_EQ(headers, (QStringList{"Code", "Name", "Phone", "Email", "Synced", "Synced At", "Actions"}));
    const int ann = rowOf(*page, QStringLiteral("Ann Baker"));
    ASSERT_GE(ann, 0);
    EXPECT_EQ(cell(*page, ann, CustomerTableModel::Code), QStringLiteral("C001"));
    EXPECT_EQ(cell(*page, ann, CustomerTableModel::Synced), QStringLiteral("Yes"));
    const int cash = rowOf(*page, QStringLiteral("Cash Customer"));
    // The customer without a phone or e-mail shows empty text, not a placeholder.
    EXPECT_EQ(cell(*page, cash, CustomerTableModel::Phone), QString());
    EXPECT_EQ(cell(*page, cash, CustomerTableModel::Email), QString());
}

TEST_F(CustomerPageTest, SearchLooksAtCodeNamePhoneAndEmail) {
    auto* search = page->findChild<QLineEdit*>(QStringLiteral("customerSearchField"));
    ASSERT_NE(search, nullptr);
    EXPECT_EQ(search->placeholderText(), QStringLiteral("Search Customer"));
    // Each search text with the row count it must leave. Matching is by substring and ignores case
    // ("baker" finds the capitalised surname), and an empty search shows both rows.
    const QList<std::pair<QString, int>> cases{{"C00", 1},      {"baker", 1},  {"0711", 1}, {"@shop", 1},
                                               {"Customer", 1}, {"nobody", 0}, {"", 2}};
    for (const auto& [text, expected] : cases) {
        search->setText(text);
        EXPECT_EQ(page->tableModel()->rowCount(), expected) << text.toStdString();
    }
}

TEST_F(CustomerPageTest, NewCustomerWaitsForUploadAndIsNotOfferedByThePickerUntilMarked) {
    QTest::mouseClick(page->findChild<QPushButton*>(QStringLiteral("addCustomerButton")), Qt::LeftButton);
    CustomerFormDialog* dialog = form();
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->windowTitle(), QStringLiteral("Add Customer"));
    // The code cannot be typed in; a new customer gets its code from the upload.
    EXPECT_TRUE(dialog->findChild<QLineEdit*>(QStringLiteral("customerCodeField"))->isReadOnly());
    QTest::keyClicks(dialog->findChild<QLineEdit*>(QStringLiteral("customerNameField")), QStringLiteral("Bo Chen"));
    QTest::keyClicks(dialog->findChild<QLineEdit*>(QStringLiteral("addressField")), QStringLiteral("1 Mill Lane"));
    dialog->findChild<QCheckBox*>(QStringLiteral("taxExemptCheck"))->setChecked(true);
    QSignalSpy closed(page, &CustomerPage::formClosed);
    QTest::mouseClick(dialog->findChild<QPushButton*>(QStringLiteral("saveButton")), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return closed.count() == 1; }));

    const int bo = rowOf(*page, QStringLiteral("Bo Chen"));
    ASSERT_GE(bo, 0);
    // Not uploaded yet: empty code, Synced "No", SyncedAt "Never".
    EXPECT_EQ(cell(*page, bo, CustomerTableModel::Code), QString());
    EXPECT_EQ(cell(*page, bo, CustomerTableModel::Synced), QStringLiteral("No"));
    EXPECT_EQ(cell(*page, bo, CustomerTableModel::SyncedAt), QStringLiteral("Never"));
    EXPECT_EQ(column(QStringLiteral("Bo Chen"), "isTaxExempt").toInt(), 1);
    EXPECT_EQ(column(QStringLiteral("Bo Chen"), "Cust_address").toString(), QStringLiteral("1 Mill Lane"));
    // The picker leaves the customer out while it waits for upload.
    EXPECT_FALSE(pickerNames(*env.cart).contains(QStringLiteral("Bo Chen")));

    // The upload marks the row it sent (found by its row id: Bo has no e-mail address).
    CustomerRepository(testDatabase())
        .markCustomerAsSyncedById(page->tableModel()->at(bo)->rowid, QStringLiteral("C777"));
    // Once marked, the customer is found by its new code.
    EXPECT_TRUE(pickerNames(*env.cart, QStringLiteral("C77")).contains(QStringLiteral("Bo Chen")));
    // The page shows the mark only after it is reloaded.
    page->reload();
    const int synced = rowOf(*page, QStringLiteral("Bo Chen"));
    EXPECT_EQ(cell(*page, synced, CustomerTableModel::Code), QStringLiteral("C777"));
    EXPECT_EQ(cell(*page, synced, CustomerTableModel::Synced), QStringLiteral("Yes"));
    EXPECT_EQ(cell(*page, synced, CustomerTableModel::SyncedAt).size(), 19);
}

TEST_F(CustomerPageTest, EditingASyncedCustomerKeepsItsCodeAndMakesItWaitAgain) {
    const int ann = rowOf(*page, QStringLiteral("Ann Baker"));
    // Marking with the code it already has stamps a sync time, so the edit below can be seen to
    // clear it.
    CustomerRepository(testDatabase())
        .markCustomerAsSyncedById(page->tableModel()->at(ann)->rowid, QStringLiteral("C001"));
    page->reload();
    ASSERT_NE(cell(*page, ann, CustomerTableModel::SyncedAt), QStringLiteral("Never"));

    // The row's edit button sits in the Actions column.
    QTableView* table = page->table();
    const QRect editCell = table->visualRect(page->tableModel()->index(ann, CustomerTableModel::Actions));
    QTest::mouseClick(table->viewport(), Qt::LeftButton, {}, editCell.center());
    CustomerFormDialog* dialog = form();
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->windowTitle(), QStringLiteral("Edit Customer"));
    EXPECT_EQ(dialog->findChild<QLineEdit*>(QStringLiteral("customerCodeField"))->text(), QStringLiteral("C001"));
    EXPECT_EQ(dialog->findChild<QLineEdit*>(QStringLiteral("phoneField"))->text(), QStringLiteral("0711 222"));
    auto* name = dialog->findChild<QLineEdit*>(QStringLiteral("customerNameField"));
    name->setText(QStringLiteral("Ann Baker-Hill"));
    QSignalSpy closed(page, &CustomerPage::formClosed);
    QTest::keyClick(name, Qt::Key_Return); // Enter saves
    ASSERT_TRUE(waitUntil([&] { return closed.count() == 1; }));

    const int edited = rowOf(*page, QStringLiteral("Ann Baker-Hill"));
    ASSERT_GE(edited, 0);
    // The code survives the edit, but the row waits for upload again.
    EXPECT_EQ(cell(*page, edited, CustomerTableModel::Code), QStringLiteral("C001"));
    EXPECT_EQ(cell(*page, edited, CustomerTableModel::Synced), QStringLiteral("No"));
    EXPECT_EQ(cell(*page, edited, CustomerTableModel::SyncedAt), QStringLiteral("Never"));
    // Edited in place: still two rows, with no copy added.
    EXPECT_EQ(page->tableModel()->rowCount(), 2);
}

TEST_F(CustomerPageTest, TwoNewCustomersWithoutCodeAreEditedApart) {
    // Two customers without codes, so the form must tell the row being edited apart by something
    // other than the code. Renaming one must leave the other as it was.
    addCustomer(QString(), QStringLiteral("First New"), false);
    addCustomer(QString(), QStringLiteral("Second New"), false);
    page->reload();
    rename(QStringLiteral("First New"), QStringLiteral("First Renamed"));
    EXPECT_TRUE(column(QStringLiteral("Second New"), "Cust_name").isValid());
    EXPECT_TRUE(column(QStringLiteral("First Renamed"), "Cust_name").isValid());
}

TEST_F(CustomerPageTest, EmptyNameShowsRequiredAndWritesNothing) {
    page->setFocus();
    // Insert opens the Add form.
    QTest::keyClick(page, Qt::Key_Insert);
    CustomerFormDialog* dialog = form();
    ASSERT_NE(dialog, nullptr);
    auto* name = dialog->findChild<QLineEdit*>(QStringLiteral("customerNameField"));
    // A name of spaces only counts as empty, even with an e-mail filled in.
    QTest::keyClicks(name, QStringLiteral("   "));
    QTest::keyClicks(dialog->findChild<QLineEdit*>(QStringLiteral("emailField")), QStringLiteral("x@y.test"));
    QTest::mouseClick(dialog->findChild<QPushButton*>(QStringLiteral("saveButton")), Qt::LeftButton);
    auto* required = dialog->findChild<QLabel*>(QStringLiteral("customerNameError"));
    EXPECT_TRUE(required->isVisible());
    EXPECT_EQ(required->text(), QStringLiteral("Required"));
    EXPECT_TRUE(dialog->isVisible());
    // Still only the two seeded rows: nothing was written.
    EXPECT_EQ(BaseRepository(testDatabase(), QStringLiteral("Customers")).query().size(), 2);
    QSignalSpy closed(page, &CustomerPage::formClosed);
    pressIn(dialog, Qt::Key_Escape); // Escape cancels
    ASSERT_TRUE(waitUntil([&] { return closed.count() == 1; }));
    // Cancelling writes nothing either.
    EXPECT_EQ(BaseRepository(testDatabase(), QStringLiteral("Customers")).query().size(), 2);
}

TEST_F(CustomerPageTest, RefusedUploadShowsWhyAndCanBeSentAgain) {
    addCustomer(QString(), QStringLiteral("Dee Refused"), false);
    page->reload();
    const int dee = rowOf(*page, QStringLiteral("Dee Refused"));
    const qint64 rowid = page->tableModel()->at(dee)->rowid;
    CustomerRepository(testDatabase()).markCustomerSyncFailedById(rowid, QStringLiteral("Duplicate phone number"));
    page->reload();
    EXPECT_EQ(cell(*page, dee, CustomerTableModel::Synced), QStringLiteral("No"));
    // The reason shows as the Synced cell's tool tip, in the form plainToolTip gives.
    EXPECT_EQ(page->tableModel()->index(dee, CustomerTableModel::Synced).data(Qt::ToolTipRole).toString(),
              plainToolTip(QStringLiteral("Upload failed: Duplicate phone number")));

    // Selecting the refused row shows its reason and the Send Again button.
    page->table()->selectRow(dee);
    auto* detail = page->findChild<QLabel*>(QStringLiteral("uploadErrorDetail"));
    auto* again = page->findChild<QPushButton*>(QStringLiteral("sendAgainButton"));
    EXPECT_TRUE(detail->text().contains(QStringLiteral("Duplicate phone number")));
    ASSERT_TRUE(again->isVisible());
    QTest::mouseClick(again, Qt::LeftButton);
    // Sending again clears the error but leaves the row unsynced. It becomes the only customer
    // waiting for upload, and the button hides.
    EXPECT_EQ(column(QStringLiteral("Dee Refused"), "isSynced").toInt(), 0);
    EXPECT_TRUE(column(QStringLiteral("Dee Refused"), "errorMessage").isNull());
    EXPECT_FALSE(again->isVisible());
    ASSERT_EQ(CustomerRepository(testDatabase()).getUnSyncedCustomers().size(), 1);
}

TEST_F(CustomerPageTest, KeyboardAloneAddsACustomerAndEscapeGoesBack) {
    page->setFocus();
    // Waits until focus has settled, so Insert goes where the cashier's key press would.
    ASSERT_TRUE(waitUntil([&] { return QApplication::focusWidget() != nullptr; }));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Insert);
    CustomerFormDialog* dialog = form();
    ASSERT_NE(dialog, nullptr);
    // The form starts in the name field, and Tab moves to the phone field, as the stored 555
    // shows.
    ASSERT_TRUE(waitUntil([&] {
        return QApplication::focusWidget() &&
               QApplication::focusWidget()->objectName() == QStringLiteral("customerNameField");
    }));
    QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("Eve Key"));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("555"));
    QSignalSpy closed(page, &CustomerPage::formClosed);
    // Enter saves from any field.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    ASSERT_TRUE(waitUntil([&] { return closed.count() == 1; }));
    EXPECT_EQ(column(QStringLiteral("Eve Key"), "Cust_phone").toString(), QStringLiteral("555"));
    backToWindow();

    // Down from the search field reaches the list; Enter on a row opens its form.
    auto* search = page->findChild<QLineEdit*>(QStringLiteral("customerSearchField"));
    search->setFocus();
    QTest::keyClick(search, Qt::Key_Down);
    EXPECT_TRUE(page->table()->hasFocus());
    QTest::keyClick(page->table(), Qt::Key_Return);
    CustomerFormDialog* edit = form();
    ASSERT_NE(edit, nullptr);
    EXPECT_EQ(edit->windowTitle(), QStringLiteral("Edit Customer"));
    pressIn(edit, Qt::Key_Escape);
    // The same spy counts the second close.
    ASSERT_TRUE(waitUntil([&] { return closed.count() == 2; }));
    backToWindow();

    // Escape on the list pops the customers screen, leaving only the blank screen below it.
    QTest::keyClick(page->table(), Qt::Key_Escape);
    EXPECT_EQ(navigator.depth(), 1);
}

// The customers screen and its form, saved as pictures for the documentation when QUILLMART_SCREENSHOT_DIR names
// a folder; otherwise it checks that both draw at the till's window size.
TEST(CustomerPageScreenshot, ListAndForm) {
    // Applies the theme the pictures are drawn with.
    themeForScreenshots();
    SalesEnv env;
    addCustomer(QStringLiteral("CASH"), QStringLiteral("Cash Customer"), true);
    addCustomer(QStringLiteral("C1001"), QStringLiteral("Ann Baker"), true, QStringLiteral("0711 222 345"),
                QStringLiteral("ann.baker@example.com"));
    addCustomer(QStringLiteral("C1002"), QStringLiteral("Corner Cafe Ltd"), true, QStringLiteral("0711 987 654"),
                QStringLiteral("orders@cornercafe.example"));
    addCustomer(QString(), QStringLiteral("Bo Chen"), false, QStringLiteral("0799 555 010"));
    addCustomer(QString(), QStringLiteral("Dee Walker"), false, QString(), QStringLiteral("dee@example.com"));
    CustomerRepository repo(testDatabase());
    // Customers coded C1… and the cash customer are marked synced under their own codes. One
    // uncoded customer gets a refusal so the picture shows an error detail; the other stays
    // waiting.
    for (const QVariantMap& row : repo.getContacts(QString())) {
        const CustomerModel c = CustomerModel::fromTableMap(row);
        if (c.Cust_code.startsWith(QLatin1String("C1")) || c.Cust_code == QLatin1String("CASH"))
            repo.markCustomerAsSyncedById(*c.rowid, c.Cust_code);
        if (c.Cust_name == QLatin1String("Dee Walker"))
            repo.markCustomerSyncFailedById(*c.rowid, QStringLiteral("Customer already exists with this e-mail"));
    }
    Navigator navigator;
    navigator.resize(1500, 820);
    auto* page = new CustomerPage(CustomerBook(testDatabase()));
    navigator.push(page);
    navigator.show();
    // A row is selected before the grab, so the list picture shows a selection.
    page->table()->selectRow(4);
    // Lets the selection and layout settle before the grab.
    QCoreApplication::processEvents();
    const QPixmap list = navigator.grab();
    EXPECT_EQ(list.size(), QSize(1500, 820));

    page->table()->selectRow(1);
    QSignalSpy closed(page, &CustomerPage::formClosed);
    // Enter on row 1 opens its edit form for the second picture.
    QTest::keyClick(page->table(), Qt::Key_Return);
    CustomerFormDialog* form = nullptr;
    ASSERT_TRUE(waitUntil([&] { return (form = visibleTopLevel<CustomerFormDialog>("customerFormDialog")); }));
    QCoreApplication::processEvents();
    const QPixmap formPicture = form->grab();
    EXPECT_FALSE(formPicture.isNull());
    // Saved only after both grabs; saveScreenshot fails the test if a folder is named and a
    // picture cannot be written there.
    testsupport::saveScreenshot(list, QStringLiteral("customers.png"));
    testsupport::saveScreenshot(formPicture, QStringLiteral("customer-form.png"));
    // Closing by reject also emits formClosed, which the wait below relies on.
    form->reject();
    ASSERT_TRUE(waitUntil([&] { return closed.count() == 1; }));
}

} // namespace
