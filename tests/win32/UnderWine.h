#pragma once

#include <windows.h>

namespace horavell::test {

// The tests run under Wine, which leaves some of Windows' behaviour out; a case that rests on it
// skips there, saying which.
inline bool underWine() {
    const HMODULE ntdll = GetModuleHandleA("ntdll.dll");
    return ntdll && GetProcAddress(ntdll, "wine_get_version");
}

} // namespace horavell::test
