// Online sign-in against the simulator with the platform's credential store itself (a real Secret Service: the
// test runs under scripts/with-keyring.sh). The API key must survive in the keyring for the next start, and never
// reach a file of the till.
#include "BackofficeFixture.h"
#include "backoffice/OnlineSignIn.h"
#include "store/Preferences.h"

#include <QDirIterator>
#include <QFile>

namespace {

class QuietView : public SignInView {
public:
    void showProcessing() override {}
    void hideProcessing() override {}
    QCoro::Task<bool> confirmApiKeyChange() override { co_return true; }
    bool isShown() const override { return true; }
    void showMessage(const QString& message) override { messages << message; }
    void openHome() override { ++homeOpened; }
    QStringList messages;
    int homeOpened = 0;
};

// Every file of the data folder that holds `secret`.
QStringList filesHolding(const QString& folder, const QByteArray& secret) {
    QStringList found;
    QDirIterator it(folder, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        QFile file(it.next());
        if (file.open(QIODevice::ReadOnly) && file.readAll().contains(secret))
            found << file.fileName();
    }
    return found;
}

} // namespace

class KeyringSignInTest : public BackofficeTest {};

TEST_F(KeyringSignInTest, TheKeyIsKeptInTheKeyringForTheNextStart) {
    const QString service = QStringLiteral("QuillmartKeyringTest");
    const QString apikey = QString::fromLatin1(PrefKeys::apikey);
    {
        KeychainSecretStore keyring(service);
        awaitTask(keyring.remove(apikey));
        prefs_->clear();
        auto view = std::make_shared<QuietView>();
        awaitTask(signInOnline(BackofficeContext{config_, *prefs_, keyring, testDatabase()}, QStringLiteral("demo"),
                               QStringLiteral("demo1234"), view));
        ASSERT_EQ(view->messages, QStringList{QStringLiteral("Login Successfull ! demo")});
        EXPECT_EQ(view->homeOpened, 1);
    }
    // A new store object, as after a restart, finds the key; no file of the till holds it.
    KeychainSecretStore afterRestart(service);
    EXPECT_EQ(awaitTask(afterRestart.read(apikey)), sim().apiKey());
    EXPECT_EQ(filesHolding(dataDir_.path(), sim().apiKey().toUtf8()), QStringList{});

    awaitTask(afterRestart.remove(apikey));
    EXPECT_FALSE(awaitTask(KeychainSecretStore(service).read(apikey)).has_value());
}
