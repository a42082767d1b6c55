#pragma once

#include "ports/ProfileStore.h"

namespace horavell {

// The settings file on Linux: a text file of the Windows profile-file layout (see
// platform/linux/IniText.h for how its lines are read), read afresh by every call.
//
// Only a regular file (or a symbolic link to one) is read or replaced; a FIFO, a device, a socket
// or a directory at the path reads as an unreadable file and fails every write, and no read or
// write ever waits on one.
//
// A write reads the file, makes all the changes of its save in memory and replaces it whole, once:
// the new text goes to a new file in the same directory, is flushed to the disk and renamed over
// the old one, so that a crash or a full disk leaves either the old file or the new one, never a
// part of either. The new file has no name while it is written where the file system allows that,
// and a name of its own
// (".Horavell.ini.save-XXXXXX", locked by its save) only until the rename; a save removes any such
// file beside the settings file that no running save holds, so a save that was killed leaves
// nothing behind for long.
// The replacement keeps the old file's permission bits and, where the process may set them, its
// owner and group; a new file is readable and writable by its owner only. Missing directories
// are created, readable, writable and searchable by the owner only. A settings file that is a
// symbolic link is written through: the file it leads to is replaced and the link stays, as an
// editor would treat it. A write fails, returning false and leaving the file as it was (none of
// its changes made), when a change cannot be written (see platform/linux/IniText.h), the
// existing file cannot be read, is read-only (its owner may not write it, whoever runs the
// program, root included, as the read-only attribute on Windows; or this user may not write it),
// the directory cannot be created or written, or the disk is full.
class IniFileStore : public ProfileStore {
public:
    std::optional<std::string> readString(const std::string& path, const std::string& section,
                                          const std::string& key) override;
    std::vector<ProfileEntry> readSection(const std::string& path,
                                          const std::string& section) override;
    bool write(const std::string& path, const std::vector<ProfileChange>& changes) override;
};

} // namespace horavell
