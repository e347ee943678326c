#include "backoffice/BackgroundTaskService.h"
#include "backoffice/CatalogueDownload.h"

#include <gtest/gtest.h>

using nlohmann::ordered_json;

namespace {

struct AcceptCase {
    const char* name;
    const char* reply;
    bool accepted;
};

class AcceptRuleTest : public ::testing::TestWithParam<AcceptCase> {};

TEST_P(AcceptRuleTest, DecidesWhetherTheBackOfficeTookTheRow) {
    EXPECT_EQ(BackgroundTaskService::isAccepted(ordered_json::parse(GetParam().reply)), GetParam().accepted);
}

INSTANTIATE_TEST_SUITE_P(
    Replies, AcceptRuleTest,
    ::testing::Values(AcceptCase{"lower", R"({"data":{"status":"success"}})", true},
                      AcceptCase{"capitals", R"({"data":{"status":"SUCCESS"}})", true},
                      AcceptCase{"mixedWithMore", R"({"data":{"status":"Success","invoiceno":"1"},"message":"x"})",
                                 true},
                      AcceptCase{"quotedInstatus", R"({"data":{"status":"success","\"instatus":"duplicate"}})", false},
                      AcceptCase{"plainInstatus", R"({"data":{"status":"success","instatus":"duplicate"}})", false},
                      AcceptCase{"error", R"({"data":{"status":"error","message":"Invalid API key"}})", false},
                      AcceptCase{"noStatus", R"({"data":{"message":"success"}})", false},
                      AcceptCase{"topLevelStatusOnly", R"({"status":"success"})", false},
                      AcceptCase{"dataIsAList", R"({"data":[{"status":"success"}]})", false},
                      AcceptCase{"replyIsAList", R"([{"data":{"status":"success"}}])", false},
                      AcceptCase{"statusIsANumber", R"({"data":{"status":1}})", false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(CatalogueProgress, ShowsOneDecimal) {
    EXPECT_EQ(catalogueProgressText(0), QStringLiteral("Fetching products 0.0%"));
    EXPECT_EQ(catalogueProgressText(40), QStringLiteral("Fetching products 40.0%"));
    EXPECT_EQ(catalogueProgressText(100), QStringLiteral("Fetching products 100.0%"));
}

} // namespace
