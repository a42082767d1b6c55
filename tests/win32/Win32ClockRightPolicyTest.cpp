#include "platform/win32/Win32ClockRight.h"
#include "tests/win32/UnderWine.h"

#include <gtest/gtest.h>
#include <windows.h>

namespace horavell {
namespace {

// An account of the test's own, so that no real account's rights change: granted once, a
// second grant changes nothing; revoked once, a second revoke changes nothing.
TEST(Win32ClockRight, GrantAndRevokeChangeTheAccountOnce) {
    // Wine's local security policy takes every change and keeps none of them (its
    // LsaAddAccountRights and LsaEnumerateAccountRights are stubs).
    if (test::underWine())
        GTEST_SKIP() << "Wine's local security policy keeps no rights";
    const std::string account = "S-1-5-21-1111111111-2222222222-3333333333-4242";
    const Win32ClockRight::Outcome cleared = Win32ClockRight::revoke(account);
    if (!cleared.done && cleared.error == ERROR_ACCESS_DENIED)
        GTEST_SKIP() << "the local security policy cannot be changed from this token";
    ASSERT_TRUE(cleared.done) << cleared.error;

    const Win32ClockRight::Outcome granted = Win32ClockRight::grant(account);
    ASSERT_TRUE(granted.done) << granted.error;
    EXPECT_TRUE(granted.changed);
    // The policy kept it: a second grant finds it there.
    const Win32ClockRight::Outcome again = Win32ClockRight::grant(account);
    EXPECT_TRUE(again.done);
    EXPECT_FALSE(again.changed);

    const Win32ClockRight::Outcome revoked = Win32ClockRight::revoke(account);
    EXPECT_TRUE(revoked.done);
    EXPECT_TRUE(revoked.changed);
    const Win32ClockRight::Outcome revokedAgain = Win32ClockRight::revoke(account);
    EXPECT_TRUE(revokedAgain.done);
    EXPECT_FALSE(revokedAgain.changed);
}

} // namespace
} // namespace horavell
