// The checks behind the PIN dialog and the offline sign-in, called as the screens call them, on a real database and
// preference file.
#include "app/CashierChecks.h"

#include "backoffice/OnlineSignIn.h"
#include "store/Preferences.h"
#include "store/SaveOrderRepository.h"

#include "../../ui/common/TestContext.h"

#include <gtest/gtest.h>

using Outcome = EntryCheck::Outcome;
using std::chrono::seconds;

namespace {

// Each Till is a fresh TestContext. It holds anna with PIN 4321, nopin with an empty PIN, and
// gone, who has a PIN but is blocked ("1"), so only the blocked flag can refuse gone.
struct Till : TestContext {
    Till() {
        addUser(QStringLiteral("anna"), QStringLiteral("4321"));
        addUser(QStringLiteral("nopin"), QString());
        UserModel blocked;
        blocked.username = QStringLiteral("gone");
        blocked.blocked = QStringLiteral("1");
        blocked.pin = QStringLiteral("5555");
        UserRepository(testDatabase()).addUser(blocked);
    }
};

} // namespace

// Empty PINs are refused, even for a user without one, and " 4321" is refused because the PIN is
// not trimmed.
TEST(CashierChecks, APinApprovesOnlyForAnUnblockedUsersOwnPin) {
    const struct {
        const char* username;
        const char* pin;
        Outcome outcome;
    } cases[] = {
        {"anna", "4321", Outcome::Accepted}, {"anna", "1234", Outcome::Refused}, {"zoe", "4321", Outcome::Refused},
        {"gone", "5555", Outcome::Refused},  {"nopin", "", Outcome::Refused},    {"anna", "", Outcome::Refused},
        {"anna", " 4321", Outcome::Refused},
    };
    for (const auto& c : cases) {
        // A new Till for each case keeps the refusals from adding up. Six of the seven cases are
        // refusals, and a fifth refusal on a shared till would start the wait.
        Till t;
        const EntryCheck check = checkPinEntry(*t.ctx, QString::fromLatin1(c.username), QString::fromLatin1(c.pin));
        EXPECT_EQ(check.outcome, c.outcome) << c.username << " / '" << c.pin << "'";
        EXPECT_EQ(check.wait, seconds(0)) << c.username;
        EXPECT_EQ(check.message, QString()) << "a single wrong PIN closes the dialog without a message";
    }
}

// The first four wrong PINs leave the wait at zero. The fifth starts a 30-second wait, shown as
// "0:30".
TEST(CashierChecks, TheFifthWrongPinStartsAWaitDuringWhichEvenTheRightPinIsNotChecked) {
    Till t;
    for (int i = 1; i <= 4; ++i)
        EXPECT_EQ(checkPinEntry(*t.ctx, QStringLiteral("anna"), QStringLiteral("0000")).wait, seconds(0)) << i;
    EXPECT_EQ(pinEntryWait(*t.ctx), seconds(0));
    const EntryCheck fifth = checkPinEntry(*t.ctx, QStringLiteral("anna"), QStringLiteral("0000"));
    EXPECT_EQ(fifth.outcome, Outcome::Refused);
    EXPECT_EQ(fifth.wait, seconds(30));
    EXPECT_EQ(fifth.message, QStringLiteral("Too many wrong PINs: try again in 0:30"));

    // During the wait the right PIN gives Waiting, not Accepted. Time may have passed, so only the
    // "0:" prefix is checked.
    const EntryCheck right = checkPinEntry(*t.ctx, QStringLiteral("anna"), QStringLiteral("4321"));
    EXPECT_EQ(right.outcome, Outcome::Waiting);
    EXPECT_GT(right.wait, seconds(0));
    EXPECT_TRUE(right.message.startsWith(QStringLiteral("Too many wrong PINs: try again in 0:")))
        << right.message.toStdString();
    EXPECT_GT(pinEntryWait(*t.ctx), seconds(0));

    // The offline sign-in counts its own wrong entries: the PIN's wait does not hold it up.
    t.setOfflinePassword(QStringLiteral("2468"));
    EXPECT_EQ(signInOffline(*t.ctx, QStringLiteral("anna"), QStringLiteral("2468")).outcome, Outcome::Accepted);
}

// A blocked user gets the same message as an unknown one. A wrong password, the user's PIN and an
// unset offline password all get the same message. The comparison is exact, so the trailing space
// in the user-not-found text counts.
TEST(CashierChecks, OfflineSignInNeedsAKnownUnblockedUserAndTheTillsOfflinePassword) {
    const struct {
        const char* username;
        const char* password;
        bool withPassword;
        Outcome outcome;
        const char* message;
    } cases[] = {
        {"anna", "2468", true, Outcome::Accepted, ""},
        {"zoe", "2468", true, Outcome::Refused, "Authentication Failed because user not found "},
        {"gone", "2468", true, Outcome::Refused, "Authentication Failed because user not found "}, // blocked
        {"anna", "1357", true, Outcome::Refused, "Authentication Failed setting not found"},
        {"anna", "4321", true, Outcome::Refused, "Authentication Failed setting not found"}, // the PIN is no password
        {"anna", "2468", false, Outcome::Refused, "Authentication Failed setting not found"},
    };
    for (const auto& c : cases) {
        Till t;
        if (c.withPassword)
            t.setOfflinePassword(QStringLiteral("2468"));
        const EntryCheck check =
            signInOffline(*t.ctx, QString::fromLatin1(c.username), QString::fromLatin1(c.password));
        EXPECT_EQ(check.outcome, c.outcome) << c.username << " / " << c.password;
        EXPECT_EQ(check.message, QString::fromLatin1(c.message)) << c.username << " / " << c.password;
        // Even an accepted offline sign-in leaves the username preference unset.
        EXPECT_FALSE(t.ctx->preferences().contains(QStringLiteral("username"))) << "offline writes no user";
    }
}

// The four failures are by an unknown user and the fifth by anna, so the count belongs to the
// till, not to a user. The fifth message joins the reason and the wait.
TEST(CashierChecks, TheFifthFailedOfflineSignInSaysHowLongTheNextTryWaits) {
    Till t;
    t.setOfflinePassword(QStringLiteral("2468"));
    for (int i = 1; i <= 4; ++i)
        signInOffline(*t.ctx, QStringLiteral("zoe"), QStringLiteral("2468"));
    const EntryCheck fifth = signInOffline(*t.ctx, QStringLiteral("anna"), QStringLiteral("1357"));
    EXPECT_EQ(fifth.outcome, Outcome::Refused);
    EXPECT_EQ(fifth.message,
              QStringLiteral("Authentication Failed setting not found. Too many failed sign-ins: try again in 0:30"));
    const EntryCheck right = signInOffline(*t.ctx, QStringLiteral("anna"), QStringLiteral("2468"));
    EXPECT_EQ(right.outcome, Outcome::Waiting);
    EXPECT_TRUE(right.message.startsWith(QStringLiteral("Too many failed sign-ins: try again in 0:")));
}

// Empty until the username preference is written, then that name.
TEST(CashierChecks, ThePinDialogStartsWithTheSignedInUser) {
    Till t;
    EXPECT_EQ(signedInUsername(*t.ctx), QString());
    t.ctx->preferences().setString(QString::fromLatin1(PrefKeys::username), QStringLiteral("anna"));
    EXPECT_EQ(signedInUsername(*t.ctx), QStringLiteral("anna"));
}

// With no saved orders the question is the plain text alone. One order and two orders add the
// singular and the plural sentence.
TEST(CashierChecks, TheAccountChangeQuestionNamesTheSavedOrdersItDeletes) {
    Till t;
    const QString plain = QString::fromLatin1(apiKeyChangeText);
    EXPECT_EQ(apiKeyChangeQuestion(*t.ctx), plain);
    auto save = [] {
        SaveOrderModel order;
        order.transactionDateTime = QStringLiteral("2026-12-16T08:00:00");
        order.saveOrderData = QStringLiteral("{}");
        order.paymenttype = QStringLiteral("CASH");
        SaveOrderRepository(testDatabase()).addSaveOrder(order, {});
    };
    save();
    EXPECT_EQ(apiKeyChangeQuestion(*t.ctx),
              plain + QStringLiteral("\n\nThis till holds 1 saved order; it will be deleted too."));
    save();
    EXPECT_EQ(apiKeyChangeQuestion(*t.ctx),
              plain + QStringLiteral("\n\nThis till holds 2 saved orders; they will be deleted too."));
}
