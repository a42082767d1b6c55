// The clock service's access list and its trimmed rights, read back by the system's own parsers.
// Wine reads both but enforces neither: only Windows shows them at work.
#include "service/PipeServer.h"
#include "service/ServiceSetup.h"

#include <gtest/gtest.h>

// <sddl.h> needs the types of <windows.h> before it.
// clang-format off
#include <windows.h>
#include <sddl.h>
// clang-format on

#include <string>
#include <vector>

namespace horavell {
namespace {

struct Entry {
    BYTE type;
    ACCESS_MASK mask;
    std::string sid;
};

std::vector<Entry> entries(const char* sddl, BOOL& protectedList) {
    PSECURITY_DESCRIPTOR descriptor = nullptr;
    EXPECT_TRUE(ConvertStringSecurityDescriptorToSecurityDescriptorA(sddl, SDDL_REVISION_1,
                                                                     &descriptor, nullptr));
    BOOL present = FALSE;
    BOOL defaulted = FALSE;
    PACL acl = nullptr;
    GetSecurityDescriptorDacl(descriptor, &present, &acl, &defaulted);
    SECURITY_DESCRIPTOR_CONTROL control = 0;
    DWORD revision = 0;
    GetSecurityDescriptorControl(descriptor, &control, &revision);
    protectedList = (control & SE_DACL_PROTECTED) != 0;
    std::vector<Entry> found;
    for (DWORD i = 0; present && acl && i < acl->AceCount; ++i) {
        void* ace = nullptr;
        GetAce(acl, i, &ace);
        const auto* allowed = static_cast<ACCESS_ALLOWED_ACE*>(ace);
        char* sid = nullptr;
        ConvertSidToStringSidA(const_cast<DWORD*>(&allowed->SidStart), &sid);
        found.push_back({allowed->Header.AceType, allowed->Mask, sid ? sid : ""});
        LocalFree(sid);
    }
    LocalFree(descriptor);
    return found;
}

TEST(ClockServiceSetup, ThePipeAdmitsLocalInteractiveUsersAndSystemOnly) {
    BOOL protectedList = FALSE;
    const std::vector<Entry> found = entries(clockPipeAccess, protectedList);
    EXPECT_TRUE(protectedList) << "no entries inherited";
    ASSERT_EQ(found.size(), 3u);
    EXPECT_EQ(found[0].type, ACCESS_DENIED_ACE_TYPE);
    EXPECT_EQ(found[0].sid, "S-1-5-2") << "network logons";
    EXPECT_EQ(found[1].type, ACCESS_ALLOWED_ACE_TYPE);
    EXPECT_EQ(found[1].sid, "S-1-5-18") << "SYSTEM";
    EXPECT_EQ(found[2].type, ACCESS_ALLOWED_ACE_TYPE);
    EXPECT_EQ(found[2].sid, "S-1-5-4") << "interactive users";
    const ACCESS_MASK users = found[2].mask;
    EXPECT_EQ(users & FILE_GENERIC_READ, FILE_GENERIC_READ);
    EXPECT_TRUE(users & FILE_WRITE_DATA);
    EXPECT_TRUE(users & FILE_WRITE_ATTRIBUTES) << "a client sets the pipe's read mode";
    EXPECT_FALSE(users & FILE_CREATE_PIPE_INSTANCE) << "no user may add an instance of the pipe";
    EXPECT_FALSE(users & (WRITE_DAC | WRITE_OWNER | DELETE | GENERIC_ALL | GENERIC_WRITE));
}

TEST(ClockServiceSetup, TheServiceKeepsTheRightToSetTheClockAndToTraverseOnly) {
    std::vector<std::wstring> names;
    for (const wchar_t* name = clockServicePrivileges; *name; name += wcslen(name) + 1)
        names.emplace_back(name);
    EXPECT_EQ(names,
              (std::vector<std::wstring>{L"SeSystemtimePrivilege", L"SeChangeNotifyPrivilege"}));
    for (const std::wstring& name : names) {
        LUID luid{};
        EXPECT_TRUE(LookupPrivilegeValueW(nullptr, name.c_str(), &luid)) << "a right Windows knows";
    }
}

} // namespace
} // namespace horavell
