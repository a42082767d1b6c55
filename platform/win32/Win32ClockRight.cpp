#include "platform/win32/Win32ClockRight.h"

// <ntsecapi.h> and <sddl.h> need the types of <windows.h> before them.
// clang-format off
#include <windows.h>
#include <ntsecapi.h>
#include <sddl.h>
// clang-format on

#include <memory>
#include <optional>
#include <string_view>

namespace horavell {

namespace {

constexpr NTSTATUS statusObjectNameNotFound = static_cast<NTSTATUS>(0xC0000034L);

wchar_t clockRightName[] = L"SeSystemtimePrivilege";

LSA_UNICODE_STRING clockRight() {
    LSA_UNICODE_STRING right{};
    right.Buffer = clockRightName;
    right.Length = static_cast<USHORT>((sizeof clockRightName) - sizeof(wchar_t));
    right.MaximumLength = static_cast<USHORT>(sizeof clockRightName);
    return right;
}

struct LocalFreer {
    void operator()(void* memory) const { LocalFree(memory); }
};
using Sid = std::unique_ptr<void, LocalFreer>;

Sid sidFromText(const std::string& text) {
    PSID sid = nullptr;
    if (text.empty() || !ConvertStringSidToSidA(text.c_str(), &sid))
        return nullptr;
    return Sid(sid);
}

struct PolicyCloser {
    void operator()(void* policy) const { LsaClose(policy); }
};
using Policy = std::unique_ptr<void, PolicyCloser>;

// The local policy, opened to read and change the rights of accounts.
Policy openPolicy(std::uint32_t& error) {
    LSA_OBJECT_ATTRIBUTES attributes{};
    LSA_HANDLE policy = nullptr;
    const NTSTATUS status =
        LsaOpenPolicy(nullptr, &attributes, POLICY_LOOKUP_NAMES | POLICY_CREATE_ACCOUNT, &policy);
    if (status != 0) {
        error = LsaNtStatusToWinError(status);
        return nullptr;
    }
    return Policy(policy);
}

// Whether the account is assigned the right; nothing when the policy could not say.
std::optional<bool> assigned(LSA_HANDLE policy, PSID sid, std::uint32_t& error) {
    PLSA_UNICODE_STRING rights = nullptr;
    ULONG count = 0;
    const NTSTATUS status = LsaEnumerateAccountRights(policy, sid, &rights, &count);
    // An account that holds no right at all is not in the policy.
    if (status == statusObjectNameNotFound)
        return false;
    if (status != 0) {
        error = LsaNtStatusToWinError(status);
        return std::nullopt;
    }
    bool found = false;
    const LSA_UNICODE_STRING wanted = clockRight();
    const std::wstring_view name(wanted.Buffer, wanted.Length / sizeof(wchar_t));
    for (ULONG i = 0; i < count; ++i)
        if (std::wstring_view(rights[i].Buffer, rights[i].Length / sizeof(wchar_t)) == name)
            found = true;
    LsaFreeMemory(rights);
    return found;
}

Win32ClockRight::Outcome change(const std::string& sidText, bool grant) {
    Win32ClockRight::Outcome outcome;
    const Sid sid = sidFromText(sidText);
    if (!sid) {
        outcome.error = ERROR_INVALID_SID;
        return outcome;
    }
    const Policy policy = openPolicy(outcome.error);
    if (!policy)
        return outcome;
    const std::optional<bool> before = assigned(policy.get(), sid.get(), outcome.error);
    if (!before)
        return outcome;
    if (*before == grant) {
        outcome.done = true;
        return outcome;
    }
    LSA_UNICODE_STRING right = clockRight();
    const NTSTATUS status = grant
                                ? LsaAddAccountRights(policy.get(), sid.get(), &right, 1)
                                : LsaRemoveAccountRights(policy.get(), sid.get(), FALSE, &right, 1);
    if (status != 0) {
        outcome.error = LsaNtStatusToWinError(status);
        return outcome;
    }
    outcome.done = outcome.changed = true;
    return outcome;
}

} // namespace

Win32ClockRight::Outcome Win32ClockRight::grant(const std::string& sid) {
    return change(sid, true);
}

Win32ClockRight::Outcome Win32ClockRight::revoke(const std::string& sid) {
    return change(sid, false);
}

} // namespace horavell
