/*
 * Drives the cash and card checkout dialogs as a user would, clicking buttons, typing into fields
 * and pressing keys found by object name, then checks labels, cart fields and stored invoices.
 * Most tests pass a PaymentProbe runner in place of the real payment; it counts calls and can hold
 * on a Gate or throw, which shows double presses and failed payments. The runCashCheckout and
 * runCardCheckout flows are wrapped in keepResult, which fills an optional once the flow ends, and
 * the test waits for it with waitUntil. Two tests run the real cash payment without a receipt
 * printer and read the invoice it stored.
 */
#include "CheckoutFixture.h"
#include "support/Screenshot.h"
#include "support/TestSupport.h"

#include "selling/CartProvider.h"
#include "store/AppDatabase.h"
#include "store/InvoiceRepository.h"
#include "store/Preferences.h"
#include "ui/checkout/CardCheckoutDialog.h"
#include "ui/checkout/CardPaymentApprovalDialog.h"
#include "ui/checkout/Checkout.h"
#include "ui/checkout/CheckoutDialog.h"

#include "support/TestDatabase.h"
#include "ui/common/Theme.h"

#include <QApplication>
#include <QCoro/QCoroSignal>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>
#include <memory>
#include <nlohmann/json.hpp>
#include <stdexcept>

using checkouttest::keepResult;
using testsupport::waitUntil;

namespace {

// Holds a payment "in flight" until released, so a test can press Pay again while the first one runs.
class Gate : public QObject {
    Q_OBJECT
public:
    // Emitting released resumes any runner suspended on it, which lets its payment finish.
    void release() { emit released(); }
signals:
    void released();
};

struct PaymentProbe {
    int calls = 0;
    Gate gate;
    bool hold = false;
    bool fail = false;

    // Each run counts itself first, so a press is counted even when it is then held or fails; a
    // held run throws, when fail is set, only after the gate opens.
    PaymentRunner runner() {
        // The coroutine captures this, so the probe must outlive every run; as a fixture member it
        // lives for the whole test.
        return [this]() -> QCoro::Task<void> {
            ++calls;
            if (hold)
                co_await qCoro(&gate, &Gate::released);
            if (fail)
                throw std::runtime_error("disk full");
        };
    }
};

class CheckoutDialogsTest : public checkouttest::CheckoutFixture<::testing::Test> {
protected:
    void SetUp() override {
        // The dark theme is applied only when pictures are being saved, and before the fixture's
        // own setup.
        if (!testsupport::screenshotDir().isEmpty())
            applyDarkTheme(*qApp);
        CheckoutFixture::SetUp();
    }

    void addLine(const QString& code, double price) {
        ProductModel p;
        p.p_code = code;
        p.p_name = code;
        p.p_price = price;
        cart->addToCart(p);
    }

    // EXPECT rather than ASSERT, so a missing control is reported by name and the test goes on
    // with a null pointer.
    template <typename T> T* child(QWidget* in, const char* name) {
        auto* w = in->findChild<T*>(QString::fromLatin1(name));
        EXPECT_NE(w, nullptr) << name;
        return w;
    }
    // A label is tried first, then a line edit, then a push button; the first control with that
    // object name supplies the text.
    QString text(QWidget* in, const char* name) {
        if (auto* l = in->findChild<QLabel*>(QString::fromLatin1(name)))
            return l->text();
        if (auto* e = in->findChild<QLineEdit*>(QString::fromLatin1(name)))
            return e->text();
        if (auto* b = in->findChild<QPushButton*>(QString::fromLatin1(name)))
            return b->text();
        ADD_FAILURE() << "no control " << name;
        return {};
    }
    void click(QWidget* in, const char* name) { QTest::mouseClick(child<QPushButton>(in, name), Qt::LeftButton); }
    // The four cash suggestion tiles, named suggestion0 to suggestion3, read left to right.
    QStringList tiles(QWidget* dialog) {
        QStringList out;
        for (int i = 0; i < 4; ++i)
            out << text(dialog, QStringLiteral("suggestion%1").arg(i).toLatin1().constData());
        return out;
    }
    // The alert is looked up afresh each time among the parent's children, so it reads null once
    // the box has been closed and removed.
    QMessageBox* alert() { return parent.findChild<QMessageBox*>(QStringLiteral("checkoutAlert")); }

    PaymentProbe probe;
};

TEST_F(CheckoutDialogsTest, CashTilesAndBalanceFollowTheTenderedAmount) {
    addLine(QStringLiteral("A"), 7.35);
    CheckoutDialog dialog(*cart, probe.runner(), &parent);
    dialog.show();

    EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Checkout"));
    // For 7.35 due the tiles are the exact amount, the next whole unit, then 10 and 20; nothing
    // tendered yet, so the balance is the whole due.
    EXPECT_EQ(tiles(&dialog), (QStringList{"7.35", "8.00", "10.00", "20.00"}));
    EXPECT_EQ(text(&dialog, "tenderedField"), QStringLiteral("0.00"));
    EXPECT_EQ(text(&dialog, "balanceLabel"), QStringLiteral("7.35"));

    // Tile 10.00 fills the field and the cart: balance 10.00 - 7.35 = 2.65, and nothing is put on
    // card.
    click(&dialog, "suggestion2");
    EXPECT_EQ(text(&dialog, "tenderedField"), QStringLiteral("10.00"));
    EXPECT_EQ(text(&dialog, "balanceLabel"), QStringLiteral("2.65"));
    EXPECT_DOUBLE_EQ(cart->cashTendered, 10.0);
    EXPECT_DOUBLE_EQ(cart->cardTendered, 0.0);
}

TEST_F(CheckoutDialogsTest, KeypadAndKeyboardEnterCentsFromTheRight) {
    addLine(QStringLiteral("A"), 20);
    CheckoutDialog dialog(*cart, probe.runner(), &parent);
    dialog.show();
    auto* field = child<QLineEdit>(&dialog, "tenderedField");

    const struct {
        const char* key;
        const char* shown;
    } steps[] = {{"keypad_1", "0.01"},  {"keypad_2", "0.12"},    {"keypad_5", "1.25"},
                 {"keypad_0", "12.50"}, {"keypad_back", "1.25"}, {"keypad_C", ""}};
    for (const auto& s : steps) {
        click(&dialog, s.key);
        EXPECT_EQ(field->text(), QString::fromLatin1(s.shown)) << s.key;
    }
    EXPECT_EQ(text(&dialog, "balanceLabel"), QStringLiteral("20.00")); // empty tendered counts as 0

    click(&dialog, "keypad_1");
    // Removing the only digit leaves the field empty, not 0.00.
    click(&dialog, "keypad_back");
    EXPECT_EQ(field->text(), QString());

    // Typing in the field behaves like the keypad, and so do digit keys pressed anywhere in the dialog.
    field->setFocus();
    // Typed digits follow the keypad rule: 2550 reads 25.50, which against 20.00 due leaves a
    // balance of 5.50.
    QTest::keyClicks(field, QStringLiteral("2550"));
    EXPECT_EQ(field->text(), QStringLiteral("25.50"));
    EXPECT_EQ(text(&dialog, "balanceLabel"), QStringLiteral("5.50"));
    QTest::keyClick(field, Qt::Key_Backspace);
    EXPECT_EQ(field->text(), QStringLiteral("2.55"));
    // A digit sent to the dialog itself still lands in the field: 2.55 followed by 7 gives 25.57.
    QTest::keyClicks(&dialog, QStringLiteral("7"));
    EXPECT_EQ(field->text(), QStringLiteral("25.57"));
}

TEST_F(CheckoutDialogsTest, ServiceChargeRaisesTheDueAndRejectsBadInput) {
    addLine(QStringLiteral("A"), 50);
    CheckoutDialog dialog(*cart, probe.runner(), &parent);
    dialog.show();
    auto* charge = child<QLineEdit>(&dialog, "serviceChargeField");
    EXPECT_FALSE(charge->isVisible()); // the section starts folded
    EXPECT_TRUE(child<QLineEdit>(&dialog, "notesField")->isVisible());

    // The charge is read as a percentage: 10 on 50.00 makes 55.00, and the tiles move to 55, 56,
    // 60 and 100.
    QTest::keyClicks(charge, QStringLiteral("10"));
    EXPECT_DOUBLE_EQ(cart->serviceCharge(), 10.0);
    EXPECT_EQ(text(&dialog, "totalLabel"), QStringLiteral("55.00"));
    EXPECT_EQ(tiles(&dialog), (QStringList{"55.00", "56.00", "60.00", "100.00"}));
    EXPECT_EQ(text(&dialog, "balanceLabel"), QStringLiteral("55.00"));

    // Appending a letter to 10 does not merely reject the key: the whole field is emptied and the
    // charge drops back to 0.
    QTest::keyClicks(charge, QStringLiteral("a"));
    EXPECT_EQ(charge->text(), QString());
    EXPECT_DOUBLE_EQ(cart->serviceCharge(), 0.0);
    EXPECT_EQ(text(&dialog, "totalLabel"), QStringLiteral("50.00"));

    QTest::keyClicks(child<QLineEdit>(&dialog, "tipField"), QStringLiteral("1.234"));
    EXPECT_EQ(text(&dialog, "tipField"), QString()); // a third decimal breaks the rule: emptied
    QTest::keyClicks(child<QLineEdit>(&dialog, "notesField"), QStringLiteral("no onions"));
    EXPECT_EQ(cart->orderNotes(), QStringLiteral("no onions"));
}

TEST_F(CheckoutDialogsTest, PayRefusesLessThanDueThenStoresOnce) {
    addLine(QStringLiteral("A"), 7.35);
    std::optional<bool> result;
    // run keeps the flow alive while the test drives it; result stays empty until the flow ends.
    auto run = keepResult(runCashCheckout(&parent, *cart, probe.runner()), &result);
    auto* dialog = parent.findChild<CheckoutDialog*>();
    ASSERT_NE(dialog, nullptr);

    click(dialog, "suggestion0");
    // Tile 7.35, then back drops its last digit, leaving 0.73, which is below the amount due.
    click(dialog, "keypad_back"); // 0.73
    click(dialog, "payButton");
    ASSERT_TRUE(waitUntil([&] { return alert() != nullptr; }));
    EXPECT_EQ(alert()->windowTitle(), QStringLiteral("Checkout"));
    EXPECT_EQ(alert()->text(), QStringLiteral("Please Enter a Valid amount to pay"));
    // Dismissing the alert returns to the dialog: no payment ran and it stays open.
    QTest::mouseClick(alert()->findChild<QPushButton*>(QStringLiteral("checkoutAlertOk")), Qt::LeftButton);
    EXPECT_TRUE(waitUntil([&] { return alert() == nullptr; }));
    EXPECT_EQ(probe.calls, 0);
    EXPECT_TRUE(dialog->isVisible());

    click(dialog, "keypad_C");
    click(dialog, "payButton"); // empty tendered text is refused too
    ASSERT_TRUE(waitUntil([&] { return alert() != nullptr; }));
    alert()->close();
    EXPECT_TRUE(waitUntil([&] { return alert() == nullptr; }));

    // Tendering exactly the due amount is accepted, and Return here starts the payment just as Pay
    // does.
    click(dialog, "suggestion0"); // exactly the amount due: balance 0.00 and accepted
    EXPECT_EQ(text(dialog, "balanceLabel"), QStringLiteral("0.00"));
    QTest::keyClick(dialog, Qt::Key_Return);
    ASSERT_TRUE(waitUntil([&] { return result.has_value(); }));
    EXPECT_TRUE(*result);
    EXPECT_EQ(probe.calls, 1);
}

TEST_F(CheckoutDialogsTest, SecondPayWhilePaymentRunsDoesNothing) {
    addLine(QStringLiteral("A"), 5);
    // The first payment is held on the gate, so the checks that follow run while it is still in
    // flight.
    probe.hold = true;
    CheckoutDialog dialog(*cart, probe.runner(), &parent);
    dialog.show();
    click(&dialog, "suggestion1");
    auto* pay = child<QPushButton>(&dialog, "payButton");
    click(&dialog, "payButton");
    EXPECT_EQ(probe.calls, 1);
    EXPECT_TRUE(dialog.isPaying());
    EXPECT_FALSE(pay->isEnabled());
    // Neither Return nor a programmatic click while paying starts a second run: calls stays at 1.
    QTest::keyClick(&dialog, Qt::Key_Return);
    QMetaObject::invokeMethod(pay, "click");
    EXPECT_EQ(probe.calls, 1);

    // Opening the gate lets the held payment finish; the dialog then accepts and hides.
    probe.gate.release();
    EXPECT_TRUE(waitUntil([&] { return !dialog.isVisible(); }));
    EXPECT_TRUE(dialog.paid());
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
}

TEST_F(CheckoutDialogsTest, FailedPaymentKeepsTheDialogOpenForAnotherTry) {
    addLine(QStringLiteral("A"), 5);
    // The runner throws after being called once; the dialog stays open, leaves the paying state
    // and enables Pay again.
    probe.fail = true;
    CheckoutDialog dialog(*cart, probe.runner(), &parent);
    dialog.show();
    click(&dialog, "suggestion0");
    click(&dialog, "payButton");
    EXPECT_EQ(probe.calls, 1);
    EXPECT_TRUE(dialog.isVisible());
    EXPECT_FALSE(dialog.isPaying());
    EXPECT_TRUE(child<QPushButton>(&dialog, "payButton")->isEnabled());
}

TEST_F(CheckoutDialogsTest, EscapeCancelsAndKeepsWhatWasWritten) {
    addLine(QStringLiteral("A"), 5);
    std::optional<bool> result;
    auto run = keepResult(runCashCheckout(&parent, *cart, probe.runner()), &result);
    auto* dialog = parent.findChild<CheckoutDialog*>();
    ASSERT_NE(dialog, nullptr);
    // Tiles for 5.00 due are 5, 6, 10 and 20, so tile 2 tenders 10.00.
    click(dialog, "suggestion2"); // 5.00, 6.00, 10.00, 20.00
    // Escape cancels the flow with false, without running the payment; the tendered cash and the
    // cart line stay.
    QTest::keyClick(dialog, Qt::Key_Escape);
    ASSERT_TRUE(waitUntil([&] { return result.has_value(); }));
    EXPECT_FALSE(*result);
    EXPECT_EQ(probe.calls, 0);
    EXPECT_DOUBLE_EQ(cart->cashTendered, 10.0);
    EXPECT_EQ(cart->orderLines().size(), 1);
}

TEST_F(CheckoutDialogsTest, CardAmountUsesTheCardFormatter) {
    cart->SetselectedPaymentType(QStringLiteral("CARD"));
    addLine(QStringLiteral("A"), 0.5);
    CardCheckoutDialog dialog(*cart, probe.runner(), &parent);
    dialog.show();
    // The card formatter writes 0.5 as .50 with no leading zero, and the balance as 0.0; opening
    // the card dialog puts the whole due on card.
    EXPECT_EQ(text(&dialog, "cardAmountLabel"), QStringLiteral(".50"));
    EXPECT_EQ(text(&dialog, "balanceLabel"), QStringLiteral("0.0"));
    EXPECT_DOUBLE_EQ(cart->cardTendered, 0.5);
    EXPECT_DOUBLE_EQ(cart->cashTendered, 0.0);

    click(&dialog, "payButton");
    // Pay opens the approval dialog rather than paying; it shows the same amount as the card
    // dialog.
    auto* approval = dialog.approvalDialog();
    ASSERT_NE(approval, nullptr);
    EXPECT_EQ(text(approval, "approvalAmountLabel"), QStringLiteral(".50"));
}

TEST_F(CheckoutDialogsTest, CardServiceChargeChangesTheCardAmount) {
    cart->SetselectedPaymentType(QStringLiteral("CARD"));
    addLine(QStringLiteral("A"), 20);
    CardCheckoutDialog dialog(*cart, probe.runner(), &parent);
    dialog.show();
    EXPECT_EQ(text(&dialog, "cardAmountLabel"), QStringLiteral("20.00"));
    // 10% on 20.00 makes the card amount 22.00, written straight into the cart's card tender.
    QTest::keyClicks(child<QLineEdit>(&dialog, "serviceChargeField"), QStringLiteral("10"));
    EXPECT_EQ(text(&dialog, "cardAmountLabel"), QStringLiteral("22.00"));
    EXPECT_DOUBLE_EQ(cart->cardTendered, 22.0);
}

TEST_F(CheckoutDialogsTest, ApprovalNeedsFourDigitsThenClosesBothDialogs) {
    cart->SetselectedPaymentType(QStringLiteral("CARD"));
    addLine(QStringLiteral("A"), 12.5);
    probe.hold = true;
    std::optional<bool> result;
    auto run = keepResult(runCardCheckout(&parent, *cart, probe.runner()), &result);
    auto* card = parent.findChild<CardCheckoutDialog*>();
    ASSERT_NE(card, nullptr);
    // Return acts as Pay and opens the approval dialog.
    QTest::keyClick(card, Qt::Key_Return); // Enter is Pay
    // Held in a QPointer because the approval dialog may be deleted while the flow finishes.
    QPointer<CardPaymentApprovalDialog> approval = card->approvalDialog();
    ASSERT_NE(approval, nullptr);
    auto* number = child<QLineEdit>(approval, "cardNumberField");

    // An empty number, two digits and digits with letters each bring the same alert and start no
    // payment.
    for (const char* typed : {"", "12", "12ab"}) {
        number->clear();
        QTest::keyClicks(number, QString::fromLatin1(typed));
        click(approval, "approveButton");
        ASSERT_TRUE(waitUntil([&] { return alert() != nullptr; })) << typed;
        EXPECT_EQ(alert()->text(), QStringLiteral("Please Enter last four digits for card number"));
        alert()->close();
        EXPECT_TRUE(waitUntil([&] { return alert() == nullptr; }));
    }
    EXPECT_EQ(probe.calls, 0);

    number->clear();
    QTest::keyClicks(number, QStringLiteral("424242"));
    // The field keeps only the first four of the six digits typed, and its counter reads 4/4.
    EXPECT_EQ(number->text(), QStringLiteral("4242")); // at most four characters
    EXPECT_EQ(text(approval, "cardNumberCount"), QStringLiteral("4/4"));
    click(approval, "approveButton");
    // The first Approve holds on the gate, so this second press arrives while it runs.
    click(approval, "approveButton"); // a second Approve while the first runs does nothing
    EXPECT_EQ(probe.calls, 1);
    // The card number is already in the cart while the payment is still held.
    EXPECT_EQ(cart->cardNumber(), QStringLiteral("4242"));

    probe.gate.release();
    ASSERT_TRUE(waitUntil([&] { return result.has_value(); }));
    EXPECT_TRUE(*result);
}

TEST_F(CheckoutDialogsTest, CancelInApprovalClosesBothWithoutASale) {
    cart->SetselectedPaymentType(QStringLiteral("CARD"));
    addLine(QStringLiteral("A"), 9);
    std::optional<bool> result;
    auto run = keepResult(runCardCheckout(&parent, *cart, probe.runner()), &result);
    auto* card = parent.findChild<CardCheckoutDialog*>();
    ASSERT_NE(card, nullptr);
    click(card, "payButton");
    auto* approval = card->approvalDialog();
    ASSERT_NE(approval, nullptr);
    // Cancelling in the approval dialog ends the whole flow with false, runs no payment and leaves
    // the cart line.
    click(approval, "approvalCancelButton");
    ASSERT_TRUE(waitUntil([&] { return result.has_value(); }));
    EXPECT_FALSE(*result);
    EXPECT_EQ(probe.calls, 0);
    EXPECT_EQ(cart->orderLines().size(), 1);
}

TEST_F(CheckoutDialogsTest, RealPaymentStoresTheCashSale) {
    CustomerModel walkIn;
    walkIn.Cust_code = QStringLiteral("C1");
    walkIn.Cust_name = QStringLiteral("Walk-in");
    cart->setSelectedCustomer(walkIn);
    addLine(QStringLiteral("A"), 7.35);
    std::optional<bool> result;
    // A null receipt printer, cast so that the overload taking a printer is chosen: the real
    // payment runs and stores the sale.
    auto run = keepResult(runCashCheckout(&parent, *cart, static_cast<ReceiptPrinter*>(nullptr)), &result);
    auto* dialog = parent.findChild<CheckoutDialog*>();
    ASSERT_NE(dialog, nullptr);
    click(dialog, "suggestion2");
    click(dialog, "payButton");
    ASSERT_TRUE(waitUntil([&] { return result.has_value(); }));
    EXPECT_TRUE(*result);

    const auto rows = InvoiceRepository(testDatabase()).getUnsentInvoices();
    ASSERT_EQ(rows.size(), 1);
    EXPECT_EQ(rows[0].type, QStringLiteral("CASH"));
    EXPECT_DOUBLE_EQ(rows[0].cashTendered, 10.0);
    EXPECT_DOUBLE_EQ(rows[0].cardTendered, 0.0);
    // EXPECT_NEAR, since 7.35 comes back as a stored double.
    EXPECT_NEAR(rows[0].invoiceAmount, 7.35, 1e-9);
    EXPECT_TRUE(cart->orderLines().isEmpty());
}

// Service charge, tip and notes belong to one sale: after it is stored the next sale starts without them, and the
// dialogs always show what the total uses.
TEST_F(CheckoutDialogsTest, ChargeAndNotesBelongToOneSaleAndTheDialogShowsWhatTheTotalUses) {
    CustomerModel walkIn;
    walkIn.Cust_code = QStringLiteral("C1");
    walkIn.Cust_name = QStringLiteral("Walk-in");
    cart->setSelectedCustomer(walkIn);
    addLine(QStringLiteral("A"), 20);
    std::optional<bool> result;
    auto run = keepResult(runCashCheckout(&parent, *cart, static_cast<ReceiptPrinter*>(nullptr)), &result);
    auto* dialog = parent.findChild<CheckoutDialog*>();
    ASSERT_NE(dialog, nullptr);
    // 10% on 20.00 makes the total 22.00, so tile 0 pays exactly that.
    QTest::keyClicks(child<QLineEdit>(dialog, "serviceChargeField"), QStringLiteral("10"));
    QTest::keyClicks(child<QLineEdit>(dialog, "notesField"), QStringLiteral("table 4"));
    EXPECT_EQ(text(dialog, "totalLabel"), QStringLiteral("22.00"));
    click(dialog, "suggestion0");
    click(dialog, "payButton");
    ASSERT_TRUE(waitUntil([&] { return result.has_value(); }));

    // The next customer: nothing of the last sale's charge or notes.
    addLine(QStringLiteral("B"), 5);
    // Once the sale is stored, the charge and notes are gone, so the next total is the bare 5.00.
    EXPECT_EQ(cart->serviceCharge(), 0.0);
    EXPECT_EQ(cart->orderNotes(), QString());
    EXPECT_DOUBLE_EQ(cart->cartTotalAmount(), 5.0);
    {
        // Each dialog lives in its own scope and is destroyed before the next one is built on the
        // same cart.
        CheckoutDialog next(*cart, probe.runner(), &parent);
        EXPECT_EQ(text(&next, "totalLabel"), QStringLiteral("5.00"));
        EXPECT_EQ(text(&next, "serviceChargeField"), QString());
        EXPECT_EQ(text(&next, "notesField"), QString());
    }
    // A charge already in the cart (entered, then the dialog cancelled) is shown when it opens again.
    cart->setServiceCharge(12.5);
    // Charge and notes set on the cart directly, as a cancelled dialog would leave them.
    cart->setOrderNotes(QStringLiteral("no onions"));
    {
        CheckoutDialog again(*cart, probe.runner(), &parent);
        EXPECT_EQ(text(&again, "serviceChargeField"), QStringLiteral("12.5"));
        EXPECT_EQ(text(&again, "notesField"), QStringLiteral("no onions"));
        // 12.5% of 5.00 is 0.625, so 5.625, rounded half away from zero to 5.63.
        EXPECT_EQ(text(&again, "totalLabel"), QStringLiteral("5.63")); // 5.625, half away from zero
    }
    {
        CardCheckoutDialog card(*cart, probe.runner(), &parent);
        EXPECT_EQ(text(&card, "serviceChargeField"), QStringLiteral("12.5"));
        EXPECT_EQ(text(&card, "notesField"), QStringLiteral("no onions"));
    }

    const auto rows = InvoiceRepository(testDatabase()).getUnsentInvoices();
    ASSERT_EQ(rows.size(), 1);
    // The stored amount includes the 10% charge: 22.00.
    EXPECT_DOUBLE_EQ(rows[0].invoiceAmount, 22.0);
    const auto doc = nlohmann::ordered_json::parse(rows[0].invoiceData.toStdString());
    // The notes are stored in the invoice document under the first param entry.
    EXPECT_EQ(doc["param"][0]["notes"], "table 4");
}

} // namespace

#include "CheckoutDialogsTest.moc"
