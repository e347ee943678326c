// Replies a hostile or broken back office could send: nested far deeper than any reply of the back office, or
// without end. Each is refused with a clear error before it is parsed or held whole, the till goes on, nothing of it
// is stored and no log line carries it.
#include "BackofficeFixture.h"
#include "backoffice/CatalogueDownload.h"
#include "backoffice/OnlineSignIn.h"
#include "store/BaseRepository.h"
#include "support/TestDatabase.h"

#include <QCoroTask>

using nlohmann::ordered_json;
using testsupport::CapturedDiagnostics;

namespace {

std::string nestedArrays(int depth) {
    return std::string(size_t(depth), '[') + std::string(size_t(depth), ']');
}

class ReplyLimitsTest : public BackofficeTest {
protected:
    static qsizetype longestLine(const QStringList& lines) {
        qsizetype longest = 0;
        for (const QString& line : lines)
            longest = std::max(longest, line.size());
        return longest;
    }
    static QString products() {
        QStringList codes;
        for (const QVariantMap& row : BaseRepository(testDatabase(), QStringLiteral("Products")).query())
            codes << row.value(QStringLiteral("p_code")).toString();
        return codes.join(QLatin1Char(','));
    }
};

// The refusal of the fault report: a sign-in answered with arrays nested 300,000 deep (a 600 KB body), as a
// refusal (HTTP 401) and as an answer (HTTP 200).
TEST_F(ReplyLimitsTest, ADeeplyNestedSignInReplyIsRefusedAndNothingIsStored) {
    awaitTask(secrets_.remove(QString::fromLatin1(PrefKeys::apikey)));
    prefs_->clear();
    const std::string body = R"({"status":"error","message":)" + nestedArrays(300000) + "}";
    for (const int status : {401, 200}) {
        SCOPED_TRACE(status);
        sim().setFaults({{"status", status}, {"body", body}, {"commands", {"authenticate"}}});
        auto view = std::make_shared<RecordingView>();
        CapturedDiagnostics diagnostics;
        awaitTask(signInOnline(context(), QStringLiteral("demo"), QStringLiteral("demo1234"), view));
        ASSERT_EQ(view->messages.size(), 1);
        const QString shown = view->messages.first();
        EXPECT_TRUE(shown.startsWith(QStringLiteral("Authentication Failed ---# "))) << shown.toStdString();
        if (status == 200)
            EXPECT_TRUE(shown.contains(QStringLiteral("deeper than 64 levels"))) << shown.toStdString();
        else
            EXPECT_TRUE(shown.contains(QStringLiteral("HTTP 401"))) << shown.toStdString();
        EXPECT_LT(shown.size(), 1000);
        EXPECT_EQ(view->homeOpened, 0);
        EXPECT_FALSE(awaitTask(secrets_.read(QString::fromLatin1(PrefKeys::apikey))).has_value());
        EXPECT_FALSE(prefs_->contains(QString::fromLatin1(PrefKeys::username)));
        EXPECT_LT(longestLine(diagnostics.lines), 2000) << "no reply is written into the log whole";
    }
    // The till is alive and signs in once the back office answers properly.
    sim().clearFaults();
    auto view = std::make_shared<RecordingView>();
    awaitTask(signInOnline(context(), QStringLiteral("demo"), QStringLiteral("demo1234"), view));
    EXPECT_EQ(view->homeOpened, 1);
}

// A catalogue page that is too deep, and one that never ends (the till stops it at 64 MiB): the download fails with
// the reason and the catalogue on the till stays as it was.
TEST_F(ReplyLimitsTest, AnOversizedOrTooDeepCataloguePageChangesNothing) {
    auto ctx = context();
    RecordingProgress progress;
    awaitTask(downloadCatalogue(ctx, progress));
    const QString before = products();
    ASSERT_FALSE(before.isEmpty());

    const struct {
        const char* name;
        ordered_json faults;
        const char* reason;
    } cases[] = {
        {"endless", {{"endless", true}, {"commands", {"listitemsbylimit"}}}, "larger than 64 MiB"},
        {"tooDeep",
         {{"body", R"({"data":{"numberofproducts":1,"items":[{"p_code":)" + nestedArrays(100000) + "}]}}"},
          {"commands", {"listitemsbylimit"}}},
         "deeper than 64 levels"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        sim().setFaults(c.faults);
        CapturedDiagnostics diagnostics;
        try {
            awaitTask(downloadCatalogue(ctx, progress));
            ADD_FAILURE() << "the download succeeded";
        } catch (const DownloadError& e) {
            EXPECT_TRUE(e.text().contains(QString::fromLatin1(c.reason))) << e.text().toStdString();
        }
        EXPECT_EQ(products(), before);
        EXPECT_LT(longestLine(diagnostics.lines), 2000);
    }
    sim().clearFaults();
    EXPECT_NO_THROW(awaitTask(downloadCatalogue(ctx, progress)));
}

} // namespace
