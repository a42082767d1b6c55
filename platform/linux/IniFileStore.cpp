#include "platform/linux/IniFileStore.h"

#include "platform/linux/IniText.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <dirent.h>
#include <fcntl.h>
#include <random>
#include <string_view>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>
#include <vector>

namespace horavell {

namespace {

constexpr std::size_t MaxValueLength = 1023;
constexpr int MaxLinkHops = 40; // as the kernel's own limit on a path's symbolic links

// Closes a descriptor when it goes out of scope.
class Descriptor {
public:
    explicit Descriptor(int fd) : m_fd(fd) {}
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    ~Descriptor() {
        if (m_fd >= 0) {
            ::close(m_fd);
        }
    }
    int get() const { return m_fd; }
    // Closes now, reporting whether the last buffered writes reached the file system.
    bool close() {
        const int fd = m_fd;
        m_fd = -1;
        return ::close(fd) == 0;
    }

private:
    int m_fd;
};

// The file's text as it stands, or what stops it being read.
struct FileText {
    std::string text;
    int error = 0; // 0, or the errno of the failure (ENOENT for a missing file)
};

// Only a regular file is read: the type is checked before the open, so that no device is
// opened, and the open does not wait, so that a FIFO put there since cannot block it.
FileText readFile(const std::string& path) {
    struct stat status {};
    if (::stat(path.c_str(), &status) != 0) {
        return {{}, errno};
    }
    if (!S_ISREG(status.st_mode)) {
        return {{}, EISDIR};
    }
    Descriptor file(::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
    if (file.get() < 0) {
        return {{}, errno};
    }
    if (::fstat(file.get(), &status) != 0) {
        return {{}, errno};
    }
    if (!S_ISREG(status.st_mode)) {
        return {{}, EISDIR};
    }
    FileText result;
    std::vector<char> buffer(64 * 1024);
    for (;;) {
        const ssize_t count = ::read(file.get(), buffer.data(), buffer.size());
        if (count < 0 && errno == EINTR) {
            continue;
        }
        if (count < 0) {
            return {{}, errno};
        }
        if (count == 0) {
            return result;
        }
        result.text.append(buffer.data(), static_cast<std::size_t>(count));
    }
}

std::string directoryOf(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    if (slash == std::string::npos) {
        return ".";
    }
    return slash == 0 ? "/" : path.substr(0, slash);
}

// The path that symbolic links at `path` lead to, the last one possibly not existing yet;
// nothing for a loop of links or a link that cannot be read.
std::optional<std::string> followLinks(std::string path) {
    for (int hop = 0; hop < MaxLinkHops; ++hop) {
        struct stat status {};
        if (::lstat(path.c_str(), &status) != 0 || !S_ISLNK(status.st_mode)) {
            return path;
        }
        std::vector<char> target(static_cast<std::size_t>(status.st_size) + 2);
        const ssize_t length = ::readlink(path.c_str(), target.data(), target.size());
        if (length < 0 || static_cast<std::size_t>(length) >= target.size()) {
            return std::nullopt;
        }
        std::string next(target.data(), static_cast<std::size_t>(length));
        path = next.front() == '/' ? next : directoryOf(path) + "/" + next;
    }
    return std::nullopt;
}

// mkdir -p, new directories for the owner only.
bool makeDirectories(const std::string& directory) {
    for (std::size_t at = 1; at <= directory.size(); ++at) {
        if (at < directory.size() && directory[at] != '/') {
            continue;
        }
        const std::string prefix = directory.substr(0, at);
        if (::mkdir(prefix.c_str(), 0700) != 0 && errno != EEXIST) {
            return false;
        }
    }
    struct stat status {};
    return ::stat(directory.c_str(), &status) == 0 && S_ISDIR(status.st_mode);
}

bool writeAll(int fd, const std::string& text) {
    std::size_t written = 0;
    while (written < text.size()) {
        const ssize_t count = ::write(fd, text.data() + written, text.size() - written);
        if (count < 0 && errno == EINTR) {
            continue;
        }
        if (count <= 0) {
            return false;
        }
        written += static_cast<std::size_t>(count);
    }
    return true;
}

std::string baseNameOf(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// A save's temporary file is named ".NAME.save-XXXXXX" beside the file NAME (six letters or
// digits) for the moment between its being complete and its rename; the save holds a lock on
// it all the while, so a named temporary file that nobody locks is one whose save has died.
constexpr std::string_view TemporaryMark = ".save-";
constexpr std::size_t TemporaryRandomLength = 6;

std::string temporaryPrefix(const std::string& path) {
    return "." + baseNameOf(path) + std::string(TemporaryMark);
}

std::string randomLetters() {
    static constexpr std::string_view alphabet =
        "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    std::random_device source;
    std::uniform_int_distribution<std::size_t> pick(0, alphabet.size() - 1);
    std::string letters;
    for (std::size_t i = 0; i < TemporaryRandomLength; ++i) {
        letters += alphabet[pick(source)];
    }
    return letters;
}

// A fresh temporary name for a save of `path`, in its directory.
std::string temporaryName(const std::string& path) {
    return directoryOf(path) + "/" + temporaryPrefix(path) + randomLetters();
}

bool isTemporaryName(std::string_view name, std::string_view prefix) {
    if (name.size() != prefix.size() + TemporaryRandomLength || !name.starts_with(prefix)) {
        return false;
    }
    return std::all_of(name.begin() + static_cast<std::ptrdiff_t>(prefix.size()), name.end(),
                       [](char c) { return std::isalnum(static_cast<unsigned char>(c)) != 0; });
}

constexpr int NameAttempts = 100;

// A new file for the save's text, locked as the save's own. It has no name where the file
// system allows that (then a killed save leaves nothing behind); elsewhere it has its temporary
// name from the start.
struct TemporaryFile {
    int fd = -1;
    std::string name; // empty while the file has none
};

TemporaryFile createTemporary(const std::string& path) {
    const std::string directory = directoryOf(path);
    TemporaryFile made;
    made.fd = ::open(directory.c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0600);
    for (int attempt = 0; made.fd < 0 && attempt < NameAttempts; ++attempt) {
        // Only a name that this save created is kept: a failure unlinks it, never another
        // save's file of that name.
        std::string name = temporaryName(path);
        made.fd = ::open(name.c_str(), O_CREAT | O_EXCL | O_WRONLY | O_CLOEXEC, 0600);
        if (made.fd >= 0) {
            made.name = std::move(name);
        } else if (errno != EEXIST) {
            break;
        }
    }
    if (made.fd >= 0 && ::flock(made.fd, LOCK_EX) != 0) {
        ::close(made.fd);
        made.fd = -1;
    }
    if (made.fd < 0 && !made.name.empty()) {
        ::unlink(made.name.c_str());
    }
    return made;
}

// Gives the unnamed file its temporary name, so that it can be renamed into place.
bool nameTemporary(TemporaryFile& file, const std::string& path) {
    const std::string self = "/proc/self/fd/" + std::to_string(file.fd);
    for (int attempt = 0; attempt < NameAttempts; ++attempt) {
        const std::string name = temporaryName(path);
        if (::linkat(AT_FDCWD, self.c_str(), AT_FDCWD, name.c_str(), AT_SYMLINK_FOLLOW) == 0 ||
            ::linkat(file.fd, "", AT_FDCWD, name.c_str(), AT_EMPTY_PATH) == 0) {
            file.name = name;
            return true;
        }
        if (errno != EEXIST) {
            return false;
        }
    }
    return false;
}

// Removes the temporary files beside `path` that saves killed before their rename left behind;
// one whose save still runs holds its lock and stays. Each save does this first, so that what
// the saves before it left goes even when this one is killed too.
void removeDeadTemporaries(const std::string& path) {
    const std::string directory = directoryOf(path);
    const std::string prefix = temporaryPrefix(path);
    DIR* listing = ::opendir(directory.c_str());
    if (listing == nullptr) {
        return;
    }
    std::vector<std::string> candidates;
    while (const dirent* entry = ::readdir(listing)) {
        if (isTemporaryName(entry->d_name, prefix)) {
            candidates.push_back(directory + "/" + entry->d_name);
        }
    }
    ::closedir(listing);
    for (const std::string& candidate : candidates) {
        Descriptor file(
            ::open(candidate.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
        struct stat opened {};
        struct stat named {};
        if (file.get() < 0 || ::fstat(file.get(), &opened) != 0 || !S_ISREG(opened.st_mode) ||
            ::flock(file.get(), LOCK_EX | LOCK_NB) != 0) {
            continue;
        }
        // The name may have been renamed into place, or taken again, since it was listed.
        if (::lstat(candidate.c_str(), &named) == 0 && named.st_dev == opened.st_dev &&
            named.st_ino == opened.st_ino) {
            ::unlink(candidate.c_str());
        }
    }
}

// Replaces the file at `path` by one holding `text`, through a temporary file beside it.
// `previous` is the status of the file being replaced, if there is one.
bool replaceFile(const std::string& path, const std::string& text,
                 const std::optional<struct stat>& previous) {
    removeDeadTemporaries(path);
    TemporaryFile temporary = createTemporary(path);
    Descriptor file(temporary.fd);
    if (file.get() < 0) {
        return false;
    }
    bool written = writeAll(file.get(), text);
    if (written && previous) {
        written = ::fchmod(file.get(), previous->st_mode & 07777) == 0;
        // Keeping the owner works only where the process may give files away; a file that the
        // user owns stays the user's either way.
        [[maybe_unused]] const int ownerKept =
            ::fchown(file.get(), previous->st_uid, previous->st_gid);
    }
    written = written && ::fsync(file.get()) == 0;
    written = written && (!temporary.name.empty() || nameTemporary(temporary, path));
    if (!written || ::rename(temporary.name.c_str(), path.c_str()) != 0) {
        if (!temporary.name.empty()) {
            ::unlink(temporary.name.c_str());
        }
        return false;
    }
    // The file is closed, and its lock let go, only once it is in place. A report of lost
    // writes at the close comes too late to keep the old file, but still fails the save.
    const bool closed = file.close();
    // The rename itself reaches the disk with the directory; the file is whole either way.
    Descriptor parent(::open(directoryOf(path).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (parent.get() >= 0) {
        ::fsync(parent.get());
    }
    return closed;
}

// A file that its owner may not write is read-only, for every user, root included, as the
// read-only attribute is on Windows; so is one that this user may not write.
bool isReadOnly(const std::string& path, const struct stat& status) {
    return (status.st_mode & S_IWUSR) == 0 ||
           ::faccessat(AT_FDCWD, path.c_str(), W_OK, AT_EACCESS) != 0;
}

} // namespace

std::optional<std::string> IniFileStore::readString(const std::string& path,
                                                    const std::string& section,
                                                    const std::string& key) {
    const FileText file = readFile(path);
    if (file.error != 0) {
        return std::nullopt;
    }
    auto value = iniRead(file.text, section, key);
    if (value && value->size() > MaxValueLength) {
        value->resize(MaxValueLength);
    }
    return value;
}

std::vector<ProfileEntry> IniFileStore::readSection(const std::string& path,
                                                    const std::string& section) {
    const FileText file = readFile(path);
    if (file.error != 0) {
        return {};
    }
    std::vector<ProfileEntry> entries = iniSection(file.text, section);
    for (ProfileEntry& entry : entries) {
        if (entry.value.size() > MaxValueLength) {
            entry.value.resize(MaxValueLength);
        }
    }
    return entries;
}

bool IniFileStore::write(const std::string& path, const std::vector<ProfileChange>& changes) {
    const auto target = followLinks(path);
    if (!target || target->empty() || target->back() == '/') {
        return false;
    }
    const FileText file = readFile(*target);
    if (file.error != 0 && file.error != ENOENT) {
        return false;
    }
    const std::optional<std::string> edited = iniApply(file.text, changes);
    if (!edited || !makeDirectories(directoryOf(*target))) {
        return false;
    }
    std::optional<struct stat> previous;
    if (struct stat status{}; ::stat(target->c_str(), &status) == 0) {
        if (isReadOnly(*target, status)) {
            return false;
        }
        previous = status;
    }
    return replaceFile(*target, *edited, previous);
}

} // namespace horavell
