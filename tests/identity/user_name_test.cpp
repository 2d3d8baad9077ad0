// getUserName through the account stand-in and its test hook.
#include <gtest/gtest.h>

#include <cerrno>
#include <string>

#include "identity/user_name.h"
#include "platform/last_error.h"
#include "platform/user_account.h"
#include "support/test_env.h"

namespace {

using q7::identity::getUserName;
namespace user = q7::platform::user;

bool accentedName(std::string& out) {
    out = "J\xC3\xBCrgen";  // UTF-8
    return true;
}
bool noAccount(std::string&) {
    q7::platform::setLastError(ENOENT);
    return false;
}

class UserName : public ::testing::Test {
  protected:
    void TearDown() override { user::setUserNameSourceForTesting(nullptr); }
    q7test::ThrowawayHome home;
};

TEST_F(UserName, ComesAsAWideText) {
    user::setUserNameSourceForTesting(accentedName);
    NativeString name;
    ASSERT_TRUE(getUserName(name));
    EXPECT_EQ(name, u"J\u00fcrgen");
}

TEST_F(UserName, FailureKeepsTheOutputAndTheErrorCode) {
    user::setUserNameSourceForTesting(noAccount);
    NativeString name = u"unchanged";
    EXPECT_FALSE(getUserName(name));
    EXPECT_EQ(name, u"unchanged");
    EXPECT_EQ(q7::platform::lastError(), ENOENT);
}

TEST_F(UserName, TheAccountLookupNamesTheEffectiveUser) {
    NativeString name;
    ASSERT_TRUE(getUserName(name));
    EXPECT_FALSE(name.empty());
    if (q7test::runningAsRoot()) {
        EXPECT_EQ(name, u"root");
    }
}

}  // namespace
