/*
 * Drives the PIN authentication and confirmation dialogs as a user would, by typing, clicking and
 * pressing keys, and reads each answer from the coroutine that opened the dialog. Each check
 * starts the dialog through a small coroutine that stores the awaited answer in an optional. The
 * dialog can be found under its window as soon as that coroutine has started, and the answer
 * appears only once the dialog closes. The PIN tests cover who may approve, empty and blocked
 * accounts, the digits-only field, and the wait after five wrong entries, which carries over to a
 * dialog opened afterwards.
 */
#include "ui/common/AuthenticateDialog.h"
#include "ui/common/ConfirmDialog.h"

#include "TestContext.h"
#include "store/UserRepository.h"
#include "support/TestDatabase.h"

#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>
#include <optional>

namespace {

// One attempt: the name to enter, the PIN to type, how to close the dialog, and the answer
// expected.
struct PinCase {
    const char* name;
    const char* username; // nullptr: keep the pre-filled name
    const char* pin;
    const char* button; // nullptr: press Escape
    bool expected;
};

} // namespace

TEST(AuthenticateDialog, AnswersYesOnlyForAUsersOwnPin) {
    // Approval rests on the name entered and that user's own PIN, not on who is signed in. So ben
    // with 9999 approves, while ben with anna's 4321 does not. Cancel and Escape answer no even
    // with the right PIN.
    const PinCase cases[] = {
        {"own pin", nullptr, "4321", "submitButton", true},
        {"wrong pin", nullptr, "1111", "submitButton", false},
        {"other user's pin", "ben", "4321", "submitButton", false},
        {"other user with own pin", "ben", "9999", "submitButton", true},
        {"unknown user", "zoe", "4321", "submitButton", false},
        {"cancel", nullptr, "4321", "cancelButton", false},
        {"escape", nullptr, "4321", nullptr, false},
    };
    TestContext t;
    t.addUser(QStringLiteral("anna"), QStringLiteral("4321"));
    t.addUser(QStringLiteral("ben"), QStringLiteral("9999"));
    // This name is what the dialog pre-fills; every case checks it.
    t.ctx->preferences().setString(QStringLiteral("username"), QStringLiteral("anna"));

    for (const auto& c : cases) {
        // Each case uses a fresh window and dialog, and finds the dialog as a child of its window.
        QMainWindow window;
        window.show();
        std::optional<bool> answer;
        auto ask = [&]() -> QCoro::Task<void> { answer = co_await showAuthenticateDialog(&window, *t.ctx); };
        // Starting the coroutine opens the dialog; the answer is stored only when the dialog
        // closes.
        auto task = ask();

        auto* dialog = window.findChild<AuthenticateDialog*>();
        ASSERT_NE(dialog, nullptr) << c.name;
        EXPECT_EQ(dialog->windowTitle(), QStringLiteral("Authenticate"));
        auto* username = dialog->findChild<QLineEdit*>(QStringLiteral("usernameField"));
        auto* pin = dialog->findChild<QLineEdit*>(QStringLiteral("pinField"));
        EXPECT_EQ(username->text(), QStringLiteral("anna")) << "pre-filled from the preferences";
        EXPECT_EQ(pin->echoMode(), QLineEdit::Password);
        if (c.username)
            username->setText(QString::fromLatin1(c.username));
        QTest::keyClicks(pin, QString::fromLatin1(c.pin));
        if (c.button)
            QTest::mouseClick(dialog->findChild<QPushButton*>(QString::fromLatin1(c.button)), Qt::LeftButton);
        else
            QTest::keyClick(dialog, Qt::Key_Escape);

        // A false return from waitUntil means no answer came, and the case fails under its name.
        ASSERT_TRUE(testsupport::waitUntil([&] { return answer.has_value(); })) << c.name;
        EXPECT_EQ(*answer, c.expected) << c.name;
    }
}

// A user whose PIN came as "" has none; an empty entry is no answer, and a blocked user never approves.
TEST(AuthenticateDialog, AnEmptyPinOrABlockedUserNeverApproves) {
    TestContext t;
    // One user with a null PIN and one with a blank PIN; the blank one is stored as null, as
    // checked below.
    t.addUser(QStringLiteral("nopin"), QString());
    t.addUser(QStringLiteral("blank"), QStringLiteral("  "));
    UserModel blocked;
    blocked.username = QStringLiteral("gone");
    blocked.blocked = QStringLiteral("1");
    blocked.pin = QStringLiteral("5555");
    // The blocked user is added through the repository with blocked set to "1" and a PIN of its
    // own.
    UserRepository(testDatabase()).addUser(blocked);

    QMainWindow window;
    window.show();
    std::optional<bool> answer;
    auto ask = [&]() -> QCoro::Task<void> { answer = co_await showAuthenticateDialog(&window, *t.ctx); };
    auto task = ask();
    auto* dialog = window.findChild<AuthenticateDialog*>();
    ASSERT_NE(dialog, nullptr);
    auto* username = dialog->findChild<QLineEdit*>(QStringLiteral("usernameField"));
    auto* pin = dialog->findChild<QLineEdit*>(QStringLiteral("pinField"));
    auto* submit = dialog->findChild<QPushButton*>(QStringLiteral("submitButton"));
    // For each user without a PIN, an empty field keeps Submit disabled, and neither Return nor a
    // click closes the dialog.
    for (const char* user : {"nopin", "blank"}) {
        username->setText(QString::fromLatin1(user));
        pin->clear();
        EXPECT_FALSE(submit->isEnabled()) << user;
        QTest::keyClick(pin, Qt::Key_Return);
        QTest::mouseClick(submit, Qt::LeftButton);
        // Lets any queued close take effect before checking that no answer came.
        QCoreApplication::processEvents();
        EXPECT_FALSE(answer.has_value()) << user << ": an empty entry must not close the dialog";
        // The repository itself matches neither an empty nor a blank entry for these users.
        EXPECT_TRUE(UserRepository(testDatabase()).checkPin(QString::fromLatin1(user), QString()).isEmpty());
        EXPECT_TRUE(UserRepository(testDatabase()).checkPin(QString::fromLatin1(user), QStringLiteral("  ")).isEmpty());
    }
    EXPECT_TRUE(UserRepository(testDatabase())
                    .getUserByUsername(QStringLiteral("blank"))
                    .first()
                    .value(QStringLiteral("pin"))
                    .isNull());

    // The blocked user's correct PIN enables Submit, yet the answer is still no.
    username->setText(QStringLiteral("gone"));
    QTest::keyClicks(pin, QStringLiteral("5555"));
    EXPECT_TRUE(submit->isEnabled());
    QTest::mouseClick(submit, Qt::LeftButton);
    ASSERT_TRUE(testsupport::waitUntil([&] { return answer.has_value(); }));
    EXPECT_FALSE(*answer);
}

TEST(AuthenticateDialog, PinFieldTakesDigitsOnly) {
    TestContext t;
    QMainWindow window;
    window.show();
    // Opened with no coroutine around it; the Escape at the end closes it.
    auto task = showAuthenticateDialog(&window, *t.ctx);
    auto* pin = window.findChild<QLineEdit*>(QStringLiteral("pinField"));
    QTest::keyClicks(pin, QStringLiteral("12ab34"));
    // Letters typed into the field are dropped and only the digits are kept.
    EXPECT_EQ(pin->text(), QStringLiteral("1234"));
    QTest::keyClick(window.findChild<AuthenticateDialog*>(), Qt::Key_Escape);
}

TEST(ConfirmDialog, OkIsYesAndCancelOrEscapeIsNo) {
    // A null button stands for pressing Escape; only OK answers yes.
    const struct {
        const char* button;
        bool expected;
    } cases[] = {{"okButton", true}, {"cancelButton", false}, {nullptr, false}};
    for (const auto& c : cases) {
        QMainWindow window;
        window.show();
        std::optional<bool> answer;
        auto ask = [&]() -> QCoro::Task<void> {
            answer = co_await showConfirmDialog(&window, QStringLiteral("Confirmation"), QStringLiteral("Proceed?"));
        };
        auto task = ask();
        auto* dialog = window.findChild<QDialog*>(QStringLiteral("confirmDialog"));
        ASSERT_NE(dialog, nullptr);
        if (c.button)
            QTest::mouseClick(dialog->findChild<QPushButton*>(QString::fromLatin1(c.button)), Qt::LeftButton);
        else
            QTest::keyClick(dialog, Qt::Key_Escape);
        ASSERT_TRUE(testsupport::waitUntil([&] { return answer.has_value(); }));
        EXPECT_EQ(*answer, c.expected);
    }
}

// A keyboard that types PIN after PIN: the fifth wrong one keeps the dialog open with the wait shown and Submit off;
// while it waits even the right PIN is not taken, and the dialog opened again shows the wait too. The wait is
// written to the log once.
TEST(AuthenticateDialog, FiveWrongPinsMakeTheNextTryWaitAndSayHowLong) {
    TestContext t;
    t.addUser(QStringLiteral("anna"), QStringLiteral("4321"));
    t.ctx->preferences().setString(QStringLiteral("username"), QStringLiteral("anna"));
    // Collects the log lines written during the test, so the wait message can be counted at the
    // end.
    testsupport::CapturedDiagnostics diagnostics;

    // Each wrong PIN goes into its own window and dialog, so the count of wrong entries outlives
    // any single dialog.
    for (int attempt = 1; attempt <= 5; ++attempt) {
        QMainWindow window;
        window.show();
        std::optional<bool> answer;
        auto ask = [&]() -> QCoro::Task<void> { answer = co_await showAuthenticateDialog(&window, *t.ctx); };
        auto task = ask();
        QPointer<AuthenticateDialog> dialog = window.findChild<AuthenticateDialog*>();
        ASSERT_TRUE(dialog);
        auto* wait = dialog->findChild<QLabel*>(QStringLiteral("pinWaitLabel"));
        // The wait label is hidden on every opening up to and including the fifth, before its PIN
        // is typed.
        EXPECT_FALSE(wait->isVisible()) << attempt;
        QTest::keyClicks(dialog->findChild<QLineEdit*>(QStringLiteral("pinField")),
                         QStringLiteral("000%1").arg(attempt));
        QTest::mouseClick(dialog->findChild<QPushButton*>(QStringLiteral("submitButton")), Qt::LeftButton);
        // The first four wrong PINs close the dialog with a no.
        if (attempt < 5) {
            ASSERT_TRUE(testsupport::waitUntil([&] { return answer.has_value(); })) << attempt;
            EXPECT_FALSE(*answer);
            continue;
        }
        // The fifth: no answer yet, the wait is shown and nothing can be submitted.
        EXPECT_FALSE(answer.has_value());
        EXPECT_TRUE(wait->isVisible());
        EXPECT_TRUE(wait->text().startsWith(QStringLiteral("Too many wrong PINs: try again in 0:")))
            << wait->text().toStdString();
        auto* pin = dialog->findChild<QLineEdit*>(QStringLiteral("pinField"));
        QTest::keyClicks(pin, QStringLiteral("4321"));
        // The correct PIN, typed during the wait, leaves Submit disabled, and Return brings no
        // answer either.
        EXPECT_FALSE(dialog->findChild<QPushButton*>(QStringLiteral("submitButton"))->isEnabled());
        QTest::keyClick(pin, Qt::Key_Return);
        EXPECT_FALSE(answer.has_value()) << "the right PIN is not taken while the wait runs";
        // Cancel still works during the wait and answers no.
        QTest::mouseClick(dialog->findChild<QPushButton*>(QStringLiteral("cancelButton")), Qt::LeftButton);
        ASSERT_TRUE(testsupport::waitUntil([&] { return answer.has_value(); }));
        EXPECT_FALSE(*answer);
    }

    QMainWindow window;
    window.show();
    std::optional<bool> answer;
    auto ask = [&]() -> QCoro::Task<void> { answer = co_await showAuthenticateDialog(&window, *t.ctx); };
    auto task = ask();
    // Here the test waits for the new dialog to appear instead of expecting it at once; it shows
    // the wait from the start.
    ASSERT_TRUE(testsupport::waitUntil([&] { return window.findChild<AuthenticateDialog*>() != nullptr; }));
    auto* again = window.findChild<AuthenticateDialog*>();
    EXPECT_TRUE(again->findChild<QLabel*>(QStringLiteral("pinWaitLabel"))->isVisible());
    QTest::keyClick(again, Qt::Key_Escape);
    ASSERT_TRUE(testsupport::waitUntil([&] { return answer.has_value(); }));
    // The wait message is logged exactly once, across both the fifth attempt and the reopening.
    EXPECT_EQ(diagnostics.lines.filter(QStringLiteral("PIN entry: 5 wrong entries in a row")).size(), 1)
        << diagnostics.lines.join(QLatin1Char('\n')).toStdString();
}
