/*
 * Integration tests of online sign-in against the simulated back office, run against the fixture's
 * secret store, preferences and test database. Each test starts from a till with no key and empty
 * preferences, awaits signInOnline through a RecordingView, then checks what the view recorded
 * (processing shown and hidden, key-change questions, messages, home opened) and what ended up in
 * the secret store, preferences and tables. A key that differs from the stored one, or from the
 * account fingerprint kept across sign-out, leads to a question and an all-or-nothing clear.
 * Waiting uploads of the previous account block the switch instead.
 */
#include "BackofficeFixture.h"
#include "backoffice/BackgroundTaskService.h"
#include "backoffice/OnlineSignIn.h"
#include "store/AccountBinding.h"
#include "store/AppDatabase.h"
#include "store/BaseRepository.h"
#include "store/LocationRepository.h"
#include "store/OpenCloseLogRepository.h"
#include "support/Simulator.h"
#include "support/TestDatabase.h"

#include <QCoroTask>

using nlohmann::ordered_json;

namespace {

// Tests share one RecordingView per sign-in. A test that signs in again replaces view_, so each
// set of counters belongs to one attempt.
class SignInTest : public BackofficeTest {
protected:
    // The base SetUp runs first because it provides secrets_, prefs_ and the simulator that the
    // lines below depend on.
    void SetUp() override {
        BackofficeTest::SetUp();
        // A till that is not signed in yet.
        awaitTask(secrets_.remove(QString::fromLatin1(PrefKeys::apikey)));
        prefs_->clear();
        view_ = std::make_shared<RecordingView>();
    }
    // Awaits the whole sign-in coroutine, so every view callback and every write to the stores has
    // happened before the test checks them.
    void signIn(const char* user = "demo", const char* password = "demo1234") {
        awaitTask(signInOnline(context(), QString::fromLatin1(user), QString::fromLatin1(password), view_));
    }
    // Empty when no key is stored, which is how the tests tell that a sign-in left nothing behind.
    std::optional<QString> storedKey() { return awaitTask(secrets_.read(QString::fromLatin1(PrefKeys::apikey))); }
    // Data of the previous account that a key change clears.
    static void addPreviousAccountData() {
        // Adds exactly one location, so locationCount reads 1 while the previous account's data
        // survives and 0 after a clear.
        LocationRepository(testDatabase())
            .addLocation(Row{{QStringLiteral("locatCode"), QStringLiteral("OLD")},
                             {QStringLiteral("locatName"), QStringLiteral("Old shop")}});
    }
    static int locationCount() { return LocationRepository(testDatabase()).getAllLocations().size(); }

    std::shared_ptr<RecordingView> view_;
};

// With no stored key and no fingerprint there is nothing to compare, so no question is asked
// (questions stays 0).
TEST_F(SignInTest, SuccessOnAFreshTillStoresTheAccount) {
    signIn();
    EXPECT_EQ(view_->processingShown, 1);
    EXPECT_EQ(view_->processingHidden, 1);
    EXPECT_EQ(view_->questions, 0);
    EXPECT_EQ(view_->messages, QStringList{QStringLiteral("Login Successfull ! demo")});
    EXPECT_EQ(view_->homeOpened, 1);
    EXPECT_EQ(storedKey(), sim().apiKey());
    EXPECT_EQ(prefs_->getString(QStringLiteral("username")), QStringLiteral("demo"));
    EXPECT_EQ(prefs_->getString(QStringLiteral("useremail")), QStringLiteral("demo@pennywell.test"));
    EXPECT_EQ(prefs_->getString(QStringLiteral("companyemail")), QStringLiteral("hello@pennywell.test"));
    EXPECT_EQ(prefs_->getString(QStringLiteral("expensemodule")), QStringLiteral("1"));
    EXPECT_EQ(prefs_->getString(QStringLiteral("expensecreditlimit")), QStringLiteral("500"));
    // The key lives only in the protected store.
    EXPECT_FALSE(prefs_->contains(QStringLiteral("apikey")));
    // The preferences file is read as raw bytes, so the key cannot hide under another preference
    // name.
    QFile file(prefs_->path());
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_FALSE(file.readAll().contains(sim().apiKey().toUtf8()));
}

TEST_F(SignInTest, ARefusalIsShownAndNothingStored) {
    // A wrong password still hides the processing indicator once and leaves both stores untouched.
    signIn("demo", "wrong");
    ASSERT_EQ(view_->messages.size(), 1);
    EXPECT_TRUE(view_->messages.first().startsWith(QStringLiteral("Authentication Failed ---# ")));
    EXPECT_TRUE(view_->messages.first().contains(QStringLiteral("Invalid username or password")));
    EXPECT_TRUE(view_->messages.first().endsWith(QStringLiteral(" #---")));
    EXPECT_EQ(view_->homeOpened, 0);
    EXPECT_EQ(view_->processingHidden, 1);
    EXPECT_FALSE(storedKey().has_value());
    EXPECT_FALSE(prefs_->contains(QStringLiteral("username")));
}

TEST_F(SignInTest, AnUnreachableServiceIsAnAuthenticationFailure) {
    // With the simulator stopped, the transport failure is reported inside the same
    // "Authentication Failed" frame as a refusal.
    sim().stop();
    signIn();
    ASSERT_EQ(view_->messages.size(), 1);
    EXPECT_TRUE(view_->messages.first().startsWith(QStringLiteral("Authentication Failed ---# ")));
    EXPECT_TRUE(view_->messages.first().contains(QStringLiteral("SocketException")));
    EXPECT_EQ(view_->processingHidden, 1);
}

TEST_F(SignInTest, TheSameKeyAsBeforeAsksNothingAndClearsNothing) {
    // The stored key equals the one the simulator hands out, so the sign-in matches and neither
    // asks nor clears.
    awaitTask(secrets_.write(QString::fromLatin1(PrefKeys::apikey), sim().apiKey()));
    addPreviousAccountData();
    signIn();
    EXPECT_EQ(view_->questions, 0);
    EXPECT_EQ(locationCount(), 1);
    EXPECT_EQ(view_->homeOpened, 1);
}

TEST_F(SignInTest, ANewKeyWithCancelLeavesEverythingAsItWas) {
    awaitTask(secrets_.write(QString::fromLatin1(PrefKeys::apikey), QStringLiteral("previous-key")));
    prefs_->setString(QStringLiteral("username"), QStringLiteral("previous-user"));
    addPreviousAccountData();
    // The view declines the key-change question. Key, username and the location stay as they were,
    // useremail is never written and no message is shown.
    view_->answer = false;
    signIn();
    EXPECT_EQ(view_->questions, 1);
    EXPECT_EQ(storedKey(), QStringLiteral("previous-key"));
    EXPECT_EQ(prefs_->getString(QStringLiteral("username")), QStringLiteral("previous-user"));
    EXPECT_FALSE(prefs_->contains(QStringLiteral("useremail")));
    EXPECT_EQ(locationCount(), 1);
    EXPECT_TRUE(view_->messages.isEmpty());
    EXPECT_EQ(view_->homeOpened, 0);
}

TEST_F(SignInTest, ANewKeyWithOkClearsTheDataAndStoresTheAccount) {
    awaitTask(secrets_.write(QString::fromLatin1(PrefKeys::apikey), QStringLiteral("previous-key")));
    addPreviousAccountData();
    const qint64 log = addTillLog(QStringLiteral("2025-03-07 18:00:00"));
    OpenCloseLogRepository(testDatabase()).markLogAsSentById(log);
    // The view accepts the question. The new key is stored, its fingerprint goes into preferences
    // and the location is cleared. The till log already marked sent stays marked.
    view_->answer = true;
    signIn();
    EXPECT_EQ(view_->questions, 1);
    EXPECT_EQ(storedKey(), sim().apiKey());
    EXPECT_EQ(prefs_->getString(QString::fromLatin1(accountbinding::fingerprintKey)),
              accountbinding::fingerprint(sim().apiKey()));
    EXPECT_EQ(locationCount(), 0);
    // Till logs are not part of the account's data.
    EXPECT_EQ(column("OpenCloselog", "isSent", log).toInt(), 1);
    EXPECT_EQ(view_->messages, QStringList{QStringLiteral("Login Successfull ! demo")});
    EXPECT_EQ(view_->homeOpened, 1);
}

// The clear is all or nothing, and the new key is stored only after it: a failing clear keeps the old account.
TEST_F(SignInTest, AFailedClearKeepsThePreviousAccountAndItsData) {
    awaitTask(secrets_.write(QString::fromLatin1(PrefKeys::apikey), QStringLiteral("previous-key")));
    addPreviousAccountData();
    // Dropping Users makes the clear fail partway. The old key still being stored shows that the
    // key is written only after a successful clear.
    BaseRepository(testDatabase(), QStringLiteral("Users")).rawQuery(QStringLiteral("DROP TABLE Users"));
    view_->answer = true;
    signIn();
    ASSERT_EQ(view_->messages.size(), 1);
    EXPECT_TRUE(view_->messages.first().startsWith(QStringLiteral("Authentication Exception ")))
        << view_->messages.first().toStdString();
    EXPECT_EQ(storedKey(), QStringLiteral("previous-key"));
    EXPECT_EQ(locationCount(), 1);
    EXPECT_EQ(view_->homeOpened, 0);
}

// Sign-out removes the key but not the record of whose data the till holds: another account signing in next is
// recognised. While that data still holds sales or till logs waiting for upload, the change is refused (clearing
// would lose them, keeping them would send them with the new account's key); once they are sent, the change asks
// and clears.
TEST_F(SignInTest, AnotherAccountAfterSignOutIsRecognisedAndWaitingSalesAreKept) {
    simtesting::SimOptions options = testsupport::sampleCatalogueSimulator();
    // A second simulator with a different key stands in for another account, so its fingerprint
    // differs from the one kept after sign-out.
    options.apiKey = QStringLiteral("second-account-key");
    simtesting::SimProcess second(options);
    ASSERT_TRUE(second.start()) << second.lastError().toStdString();

    signIn();
    addPreviousAccountData();
    const qint64 sale = addInvoice(QStringLiteral("20250307140001"));
    addTillLog(QStringLiteral("2025-03-07 14:00:02"));
    awaitTask(signOut(context()));
    EXPECT_FALSE(storedKey().has_value());
    EXPECT_FALSE(prefs_->contains(QStringLiteral("username")));

    useSimulator(second);
    view_ = std::make_shared<RecordingView>();
    view_->answer = true;
    // Refused before any question (questions 0), because one sale and one till log are still
    // unsent. The message gives both counts.
    signIn();
    EXPECT_EQ(view_->questions, 0);
    EXPECT_EQ(view_->homeOpened, 0);
    ASSERT_EQ(view_->messages.size(), 1);
    EXPECT_EQ(view_->messages.first(),
              QStringLiteral("This till still holds 1 sale and 1 till log of the previous account waiting for upload. "
                             "Sign in with that account until they are sent, then change the account."));
    EXPECT_FALSE(storedKey().has_value());
    EXPECT_EQ(locationCount(), 1);
    EXPECT_EQ(column("Invoices", "isSent", sale).toInt(), 0);

    // The previous account signs in again (no question) and its rows go to its own back office with its own key.
    useSimulator(sim());
    view_ = std::make_shared<RecordingView>();
    signIn();
    EXPECT_EQ(view_->questions, 0);
    EXPECT_EQ(view_->homeOpened, 1);
    // One awaited tick posts the waiting sale to the first back office only.
    BackgroundTaskService uploads(context());
    awaitTask(uploads.executeTask());
    EXPECT_EQ(column("Invoices", "isSent", sale).toInt(), 1);
    EXPECT_EQ(sim().postCount(QStringLiteral("20250307140001")), 1);
    EXPECT_EQ(second.postCount(QStringLiteral("20250307140001")), 0);

    // Nothing waits any more: the other account may take the till, after the question.
    awaitTask(signOut(context()));
    // Nothing waits any more, so this sign-in reaches the question. Accepting it stores the second
    // key and clears the location.
    useSimulator(second);
    view_ = std::make_shared<RecordingView>();
    view_->answer = true;
    signIn();
    EXPECT_EQ(view_->questions, 1);
    EXPECT_EQ(view_->homeOpened, 1);
    EXPECT_EQ(storedKey(), second.apiKey());
    EXPECT_EQ(locationCount(), 0);
    // The second simulator saw only the refused sign-in and the accepted one; no upload ever went
    // to it.
    EXPECT_EQ(second.stats().value("requests", 0), 2); // the two sign-ins, nothing else
}

TEST_F(SignInTest, AScreenClosedDuringTheQuestionStops) {
    awaitTask(secrets_.write(QString::fromLatin1(PrefKeys::apikey), QStringLiteral("previous-key")));
    view_->answer = true;
    // The screen reports itself closed while the question is open, so the accepted answer is
    // ignored and the previous key stays.
    view_->shown = false;
    signIn();
    EXPECT_EQ(storedKey(), QStringLiteral("previous-key"));
    EXPECT_EQ(view_->homeOpened, 0);
}

TEST_F(SignInTest, WithoutSecureStorageNothingIsStored) {
    // Makes every secret store call fail. The sign-in stops with the secure-storage message and
    // writes no preferences.
    secrets_.failWith(QStringLiteral("no keyring"));
    signIn();
    ASSERT_EQ(view_->messages.size(), 1);
    EXPECT_TRUE(view_->messages.first().startsWith(QStringLiteral("Secure storage is not available: ")));
    EXPECT_EQ(view_->homeOpened, 0);
    EXPECT_FALSE(prefs_->contains(QStringLiteral("username")));
}

TEST_F(SignInTest, AnApprovalWithoutTheAccountTextsStoresNothing) {
    // An approval whose username is a number rather than a text is treated as an exception, and no
    // key is stored.
    sim().setFaults({{"body", R"({"status":"approved","message":"success","api":"k","username":7})"}});
    signIn();
    ASSERT_EQ(view_->messages.size(), 1);
    EXPECT_TRUE(view_->messages.first().startsWith(QStringLiteral("Authentication Exception ")));
    EXPECT_FALSE(storedKey().has_value());
    EXPECT_EQ(view_->homeOpened, 0);
}

} // namespace
