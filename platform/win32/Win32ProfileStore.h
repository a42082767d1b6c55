#pragma once

#include "ports/ProfileStore.h"

namespace horavell {

// The settings file through the Windows profile-string functions (GetPrivateProfileStringA,
// WritePrivateProfileStringA, WritePrivateProfileSectionA), which also decide how names match
// and how a value is trimmed: names without regard to case, blanks around a value and one pair
// of quotes enclosing it dropped.
//
// A save's key changes are written one by one, so a failed one leaves those before it written. A
// section replaced whole is written in one WritePrivateProfileSectionA, which the system makes
// atomic, while its text fits the function's 65,535 bytes; a larger one is written key by key
// in its order, after which the keys beyond it stay in the file.
class Win32ProfileStore : public ProfileStore {
public:
    std::optional<std::string> readString(const std::string& path, const std::string& section,
                                          const std::string& key) override;
    std::vector<ProfileEntry> readSection(const std::string& path,
                                          const std::string& section) override;
    bool write(const std::string& path, const std::vector<ProfileChange>& changes) override;
};

} // namespace horavell
