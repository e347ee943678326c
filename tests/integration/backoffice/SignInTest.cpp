#include "BackofficeFixture.h"
#include "backoffice/OnlineSignIn.h"
#include "store/AppDatabase.h"
#include "store/BaseRepository.h"
#include "store/LocationRepository.h"

#include <QCoroTask>

using nlohmann::ordered_json;

namespace {

// The screen as the sign-in sees it: records what it is asked to show and answers the confirmation by script.
class RecordingView : public SignInView {
public:
    void showProcessing() override { ++processingShown; }
    void hideProcessing() override { ++processingHidden; }
    QCoro::Task<bool> confirmApiKeyChange() override {
        ++questions;
        co_return answer;
    }
    bool isShown() const override { return shown; }
    void showMessage(const QString& message) override { messages << message; }
    void openHome() override { ++homeOpened; }

    bool answer = false;
    bool shown = true;
    int questions = 0;
    int processingShown = 0;
    int processingHidden = 0;
    int homeOpened = 0;
    QStringList messages;
};

class SignInTest : public BackofficeTest {
protected:
    void SetUp() override {
        BackofficeTest::SetUp();
        // A till that is not signed in yet.
        awaitTask(secrets_.remove(QString::fromLatin1(PrefKeys::apikey)));
        prefs_->clear();
        view_ = std::make_shared<RecordingView>();
    }
    void signIn(const char* user = "demo", const char* password = "demo1234") {
        awaitTask(signInOnline(context(), QString::fromLatin1(user), QString::fromLatin1(password), view_));
    }
    std::optional<QString> storedKey() { return awaitTask(secrets_.read(QString::fromLatin1(PrefKeys::apikey))); }
    // Data of the previous account that a key change clears.
    static void addPreviousAccountData() {
        LocationRepository().addLocation(Row{{QStringLiteral("locatCode"), QStringLiteral("OLD")},
                                             {QStringLiteral("locatName"), QStringLiteral("Old shop")}});
    }
    static int locationCount() { return LocationRepository().getAllLocations().size(); }

    std::shared_ptr<RecordingView> view_;
};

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
    QFile file(prefs_->path());
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_FALSE(file.readAll().contains(sim().apiKey().toUtf8()));
}

TEST_F(SignInTest, ARefusalIsShownAndNothingStored) {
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
    sim().stop();
    signIn();
    ASSERT_EQ(view_->messages.size(), 1);
    EXPECT_TRUE(view_->messages.first().startsWith(QStringLiteral("Authentication Failed ---# ")));
    EXPECT_TRUE(view_->messages.first().contains(QStringLiteral("SocketException")));
    EXPECT_EQ(view_->processingHidden, 1);
}

TEST_F(SignInTest, TheSameKeyAsBeforeAsksNothingAndClearsNothing) {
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
    view_->answer = true;
    signIn();
    EXPECT_EQ(view_->questions, 1);
    EXPECT_EQ(storedKey(), sim().apiKey());
    EXPECT_EQ(locationCount(), 0);
    // Till logs are not part of the account's data.
    EXPECT_EQ(column("OpenCloselog", "isSent", log).toInt(), 0);
    EXPECT_EQ(view_->messages, QStringList{QStringLiteral("Login Successfull ! demo")});
    EXPECT_EQ(view_->homeOpened, 1);
}

TEST_F(SignInTest, AScreenClosedDuringTheQuestionStops) {
    awaitTask(secrets_.write(QString::fromLatin1(PrefKeys::apikey), QStringLiteral("previous-key")));
    view_->answer = true;
    view_->shown = false;
    signIn();
    EXPECT_EQ(storedKey(), QStringLiteral("previous-key"));
    EXPECT_EQ(view_->homeOpened, 0);
}

TEST_F(SignInTest, WithoutSecureStorageNothingIsStored) {
    secrets_.failWith(QStringLiteral("no keyring"));
    signIn();
    ASSERT_EQ(view_->messages.size(), 1);
    EXPECT_TRUE(view_->messages.first().startsWith(QStringLiteral("Secure storage is not available: ")));
    EXPECT_EQ(view_->homeOpened, 0);
    EXPECT_FALSE(prefs_->contains(QStringLiteral("username")));
}

TEST_F(SignInTest, AnApprovalWithoutTheAccountTextsStoresNothing) {
    sim().setFaults({{"body", R"({"status":"approved","message":"success","api":"k","username":7})"}});
    signIn();
    ASSERT_EQ(view_->messages.size(), 1);
    EXPECT_TRUE(view_->messages.first().startsWith(QStringLiteral("Authentication Exception ")));
    EXPECT_FALSE(storedKey().has_value());
    EXPECT_EQ(view_->homeOpened, 0);
}

} // namespace
