/*
 * Tests AppConfig loading from INI text written into a scoped data folder. loadFile reads one
 * given file, while load picks the file from the command line, then the QUILLMART_CONFIG variable,
 * then the data folder. Values that fail its checks are left empty and described in problems. A
 * missing file yields defaults with an empty sourcePath. EnvGuard puts the environment variable
 * back afterwards so other tests see it as before.
 */
#include "store/AppConfig.h"
#include "support/TestSupport.h"

#include <QFile>
#include <gtest/gtest.h>

namespace {

// ASSERT_TRUE in a void helper only returns from the helper, so a failed open leaves the file
// absent and later assertions fail. The QFile closes when f leaves scope, so the text is on disk
// before loadFile reads it.
void writeFile(const QString& path, const QByteArray& text) {
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(text);
}

// Remembers whether the variable was set and its value at construction. The destructor restores
// it, unsetting it when it had been absent, since an unset variable and an empty one are different
// states.
class EnvGuard {
public:
    explicit EnvGuard(const char* name) : name_(name), had_(qEnvironmentVariableIsSet(name)), old_(qgetenv(name)) {}
    ~EnvGuard() {
        if (had_)
            qputenv(name_, old_);
        else
            qunsetenv(name_);
    }

private:
    const char* name_;
    bool had_;
    QByteArray old_;
};

} // namespace

// The posUrl line shows that a trailing "; comment" and a trailing slash are both dropped, and
// that caFile is resolved against the folder of the ini file. The quoted backup password keeps its
// commas, semicolon, space and equals sign.
TEST(AppConfig, ReadsEveryKeyLiterally) {
    testsupport::ScopedDataDir dir;
    const QString path = dir.file(QStringLiteral("till.ini"));
    writeFile(path, "[backoffice]\n"
                    "posUrl=https://pos.example.com/   ; POS API host\n"
                    "authUrl=https://auth.example.com:8443\n"
                    "caFile=certs/ca.pem\n"
                    "[update]\nsiteUrl=https://www.example.com\n"
                    "[offline]\npassword=0427\n"
                    "[backup]\npassword=\"a,b;c d=e\"\n");
    const AppConfig c = AppConfig::loadFile(path);
    EXPECT_EQ(c.posUrl, "https://pos.example.com");
    EXPECT_EQ(c.authUrl, "https://auth.example.com:8443");
    EXPECT_EQ(c.caFile, dir.file(QStringLiteral("certs/ca.pem")));
    EXPECT_EQ(c.updateSiteUrl, "https://www.example.com");
    EXPECT_EQ(c.offlinePassword, "0427");
    EXPECT_EQ(c.backupPassword, "a,b;c d=e");
}

// Three bad values give three problems in file order: a posUrl that is no URL, an ftp authUrl and
// an offline password of 12345, which the expectations show is refused and never echoed.
TEST(AppConfig, UnreadableValuesFallBackToDefaults) {
    testsupport::ScopedDataDir dir;
    const QString path = dir.file(QStringLiteral("till.ini"));
    writeFile(path, "[backoffice]\nposUrl=not a url\nauthUrl=ftp://auth.example.com\n"
                    "[offline]\npassword=12345\n");
    const AppConfig c = AppConfig::loadFile(path);
    EXPECT_EQ(c.posUrl, "");
    EXPECT_EQ(c.authUrl, "");
    EXPECT_EQ(c.offlinePassword, "");
    // Each problem is kept for the diagnostic log (written once the log is open), the password itself never.
    ASSERT_EQ(c.problems.size(), 3) << c.problems.join(QLatin1Char('\n')).toStdString();
    EXPECT_TRUE(c.problems[0].contains(QStringLiteral("posurl")));
    EXPECT_TRUE(c.problems[2].contains(QStringLiteral("offline/password")));
    EXPECT_FALSE(c.problems.join(QString()).contains(QStringLiteral("12345")));
    EXPECT_EQ(c.caFile, AppConfig::defaultCaFile());
    EXPECT_TRUE(c.caFile.endsWith(QStringLiteral("/assets/godaddy_ca.pem")));

    // The API key travels in every back-office command: a plain http:// back-office address is refused.
    writeFile(path, "[backoffice]\nposUrl=http://pos.example.com\n[update]\nsiteUrl=http://www.example.com\n");
    // Only the back-office address must be https; the update site accepts plain http, so this file
    // yields exactly one problem.
    const AppConfig plain = AppConfig::loadFile(path);
    EXPECT_EQ(plain.posUrl, "");
    EXPECT_EQ(plain.updateSiteUrl, "http://www.example.com");
    ASSERT_EQ(plain.problems.size(), 1);
    EXPECT_TRUE(plain.problems[0].contains(QStringLiteral("must be an https:// address")))
        << plain.problems[0].toStdString();

    // A file that does not exist adds no problem: posUrl stays empty, caFile takes the default and
    // sourcePath stays empty.
    const AppConfig missing = AppConfig::loadFile(dir.file(QStringLiteral("absent.ini")));
    EXPECT_EQ(missing.posUrl, "");
    EXPECT_EQ(missing.sourcePath, "");
    EXPECT_EQ(missing.caFile, AppConfig::defaultCaFile());
}

TEST(AppConfig, CommandLineThenEnvironmentThenDataFolder) {
    testsupport::ScopedDataDir dir;
    EnvGuard guard("QUILLMART_CONFIG");
    const QString argFile = dir.file(QStringLiteral("arg.ini"));
    const QString envFile = dir.file(QStringLiteral("env.ini"));
    const QString dataFile = dir.file(QStringLiteral("quillmart.ini"));
    writeFile(argFile, "[backoffice]\nposUrl=https://arg.example.com\n");
    writeFile(envFile, "[backoffice]\nposUrl=https://env.example.com\n");
    writeFile(dataFile, "[backoffice]\nposUrl=https://data.example.com\n");

    // With the variable set, both --config forms still win over it. Once it is unset, load falls
    // back to quillmart.ini in the data folder, and sourcePath names that file.
    qputenv("QUILLMART_CONFIG", envFile.toUtf8());
    EXPECT_EQ(AppConfig::load({"quillmart", "--config", argFile}).posUrl, "https://arg.example.com");
    EXPECT_EQ(AppConfig::load({"quillmart", "--config=" + argFile}).posUrl, "https://arg.example.com");
    EXPECT_EQ(AppConfig::load({"quillmart"}).posUrl, "https://env.example.com");
    qunsetenv("QUILLMART_CONFIG");
    const AppConfig fromData = AppConfig::load({"quillmart"});
    EXPECT_EQ(fromData.posUrl, "https://data.example.com");
    EXPECT_EQ(fromData.sourcePath, dataFile);
}
