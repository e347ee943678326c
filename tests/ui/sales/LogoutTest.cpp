// Logout of the app layer, as the sales screen's drawer runs it.
#include "SalesFixture.h"

#include "app/Logout.h"
#include "store/InvoiceRepository.h"
#include "support/TestDatabase.h"
#include "till/TillSession.h"

#include <QCoroTask>
#include <gtest/gtest.h>

using namespace salestest;

namespace {

// One run of the logout test: name labels the instance, and keyStoreFails makes the secret store
// refuse calls during logout.
struct LogoutCase {
    const char* name;
    bool keyStoreFails;
};

// Lets googletest print a failing case by its name instead of its raw bytes.
void PrintTo(const LogoutCase& c, std::ostream* os) {
    *os << c.name;
}

class Logout : public ::testing::TestWithParam<LogoutCase> {};

} // namespace

TEST_P(Logout, ClearsTheAccountAndKeepsTheStoredSales) {
    SalesEnv env;
    Preferences& prefs = env.ctx->preferences();
    prefs.setString(QStringLiteral("printerName"), QStringLiteral("Front"));
    // Opens the till first so the later isTillOpen check shows that logout closed it.
    TillSession(prefs, testDatabase()).recordTillAction(QString::fromLatin1(TillAction::Open), 100);
    auto& secrets = static_cast<InMemorySecretStore&>(env.ctx->secrets());
    QCoro::waitFor(secrets.write(QString::fromLatin1(PrefKeys::apikey), QStringLiteral("key-1")));
    addUnsentSale();
    // The failure is set only after the key was written, so only logout's calls to the store fail.
    if (GetParam().keyStoreFails)
        secrets.failWith(QStringLiteral("locked"));

    QCoro::waitFor(logout(*env.ctx));

    // Cleared in memory and on disk, whether or not the key store could remove the key.
    for (const QString& key : {QString::fromLatin1(PrefKeys::username), QStringLiteral("printerName")})
        EXPECT_FALSE(prefs.contains(key)) << key.toStdString();
    EXPECT_FALSE(TillSession(prefs, testDatabase()).isTillOpen());
    // A fresh Preferences read from the same file proves the removals reached disk, not just
    // memory.
    Preferences reopened(env.data.file(QStringLiteral("preferences.ini")));
    EXPECT_FALSE(reopened.contains(QString::fromLatin1(PrefKeys::username)));
    EXPECT_FALSE(reopened.contains(QStringLiteral("printerName")));
    // Reading needs the store working again; the key should survive only when removal failed.
    secrets.clearFailure();
    const std::optional<QString> key = QCoro::waitFor(secrets.read(QString::fromLatin1(PrefKeys::apikey)));
    EXPECT_EQ(key.has_value(), GetParam().keyStoreFails);
    // The sale waits for the next account's upload.
    EXPECT_EQ(InvoiceRepository(testDatabase()).countUnsentInvoices(), 1);
}

// Names each instance by its case, giving test names ending in Works and Fails.
INSTANTIATE_TEST_SUITE_P(KeyStore, Logout, ::testing::Values(LogoutCase{"Works", false}, LogoutCase{"Fails", true}),
                         [](const auto& info) { return std::string(info.param.name); });
