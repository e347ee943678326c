/*
 * Tests how a sign-in reply is judged and read. isApproved needs an object whose status and
 * message say approved and success, and isRefused recognises an error reply, which leaves a third
 * case where a reply is neither. readAccount copies the account texts out and throws when one is
 * absent or not a string, while the optional expense fields keep only integers, as decimal text,
 * and strings.
 */
#include "backoffice/OnlineSignIn.h"

#include <gtest/gtest.h>

using nlohmann::ordered_json;

namespace {

// A reply that isApproved approves and readAccount reads without error. Each test starts from it
// and changes one member.
ordered_json approvedReply() {
    return ordered_json{{"status", "Approved"}, {"message", "SUCCESS"},       {"api", "key-1"},
                        {"username", "anna"},   {"useremail", "a@shop.test"}, {"companyemail", "office@shop.test"}};
}

TEST(SignInReply, ApprovalAndRefusalIgnoreCase) {
    EXPECT_TRUE(signin::isApproved(approvedReply()));
    ordered_json refused{{"status", "ERROR"}, {"message", "Invalid username or password"}};
    EXPECT_FALSE(signin::isApproved(refused));
    EXPECT_TRUE(signin::isRefused(refused));
    ordered_json approvedWithoutSuccess = approvedReply();
    approvedWithoutSuccess["message"] = "pending";
    EXPECT_FALSE(signin::isApproved(approvedWithoutSuccess));
    // An approved status with any other message is neither approved nor refused.
    EXPECT_FALSE(signin::isRefused(approvedWithoutSuccess));
    // The same object wrapped in an array is not approved: only an object reply counts.
    EXPECT_FALSE(signin::isApproved(ordered_json::array({approvedReply()})));
}

struct ExpenseCase {
    const char* name;
    ordered_json value;
    std::optional<QString> stored;
};

class ExpenseValueTest : public ::testing::TestWithParam<ExpenseCase> {};

// An integer is stored as its decimal text, a text as it is, anything else not at all.
TEST_P(ExpenseValueTest, StoresIntegersAndTextsOnly) {
    ordered_json reply = approvedReply();
    // Both expense members get the same value, so one case checks both fields; note that the reply
    // key is spelled "expensescreditlimit" while the field is expensecreditlimit.
    reply["expensemodule"] = GetParam().value;
    reply["expensescreditlimit"] = GetParam().value;
    const signin::Account account = signin::readAccount(reply);
    EXPECT_EQ(account.expensemodule, GetParam().stored);
    EXPECT_EQ(account.expensecreditlimit, GetParam().stored);
}

// The boolean and 1.5 cases show that true is not read as an integer and a fraction is not
// rounded: both end as no value, as null does.
INSTANTIATE_TEST_SUITE_P(Values, ExpenseValueTest,
                         ::testing::Values(ExpenseCase{"integer", 1, QStringLiteral("1")},
                                           ExpenseCase{"negative", -250, QStringLiteral("-250")},
                                           ExpenseCase{"text", "yes", QStringLiteral("yes")},
                                           ExpenseCase{"boolean", true, std::nullopt},
                                           ExpenseCase{"fraction", 1.5, std::nullopt},
                                           ExpenseCase{"null", nullptr, std::nullopt}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(SignInReply, AccountMembersMustBeTexts) {
    for (const char* key : {"api", "username", "useremail", "companyemail"}) {
        ordered_json reply = approvedReply();
        // Each required member is first given a number and then removed, and both times
        // readAccount must throw std::runtime_error.
        reply[key] = 42;
        EXPECT_THROW(signin::readAccount(reply), std::runtime_error) << key;
        reply.erase(key);
        EXPECT_THROW(signin::readAccount(reply), std::runtime_error) << key;
    }
    const signin::Account account = signin::readAccount(approvedReply());
    EXPECT_EQ(account.api, QStringLiteral("key-1"));
    // When the reply has no expensemodule, the field stays unset rather than becoming an empty
    // string.
    EXPECT_FALSE(account.expensemodule.has_value());
}

} // namespace
