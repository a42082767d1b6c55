#pragma once

#include "ports/ProfileStore.h"

namespace horavell {

// The settings file through the Windows profile-string functions (GetPrivateProfileStringA,
// WritePrivateProfileStringA), which also decide how names match and how a value is trimmed:
// names without regard to case, blanks around a value and one pair of quotes enclosing it
// dropped.
class Win32ProfileStore : public ProfileStore {
public:
    std::optional<std::string> readString(const std::string& path, const std::string& section,
                                          const std::string& key) override;
    bool writeString(const std::string& path, const std::string& section, const std::string& key,
                     const std::string& value) override;
};

} // namespace horavell
