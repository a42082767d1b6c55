#include "platform/linux/IniFileStore.h"

#include "platform/linux/IniText.h"

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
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

FileText readFile(const std::string& path) {
    Descriptor file(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
    if (file.get() < 0) {
        return {{}, errno};
    }
    struct stat status {};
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

// Replaces the file at `path` by one holding `text`, through a temporary file beside it.
// `previous` is the status of the file being replaced, if there is one.
bool replaceFile(const std::string& path, const std::string& text,
                 const std::optional<struct stat>& previous) {
    const std::string directory = directoryOf(path);
    std::string temporary = path + ".XXXXXX";
    std::vector<char> name(temporary.begin(), temporary.end());
    name.push_back('\0');
    Descriptor file(::mkostemp(name.data(), O_CLOEXEC));
    if (file.get() < 0) {
        return false;
    }
    temporary = name.data();
    bool written = writeAll(file.get(), text);
    if (written && previous) {
        written = ::fchmod(file.get(), previous->st_mode & 07777) == 0;
        // Keeping the owner works only where the process may give files away; a file that the
        // user owns stays the user's either way.
        [[maybe_unused]] const int ownerKept =
            ::fchown(file.get(), previous->st_uid, previous->st_gid);
    }
    written = written && ::fsync(file.get()) == 0;
    written = file.close() && written;
    if (!written || ::rename(temporary.c_str(), path.c_str()) != 0) {
        ::unlink(temporary.c_str());
        return false;
    }
    // The rename itself reaches the disk with the directory; the file is whole either way.
    Descriptor parent(::open(directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (parent.get() >= 0) {
        ::fsync(parent.get());
    }
    return true;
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

bool IniFileStore::writeString(const std::string& path, const std::string& section,
                               const std::string& key, const std::string& value) {
    const auto target = followLinks(path);
    if (!target || target->empty() || target->back() == '/') {
        return false;
    }
    const FileText file = readFile(*target);
    if (file.error != 0 && file.error != ENOENT) {
        return false;
    }
    const auto edited = iniWrite(file.text, section, key, value);
    if (!edited || !makeDirectories(directoryOf(*target))) {
        return false;
    }
    std::optional<struct stat> previous;
    if (struct stat status{}; ::stat(target->c_str(), &status) == 0) {
        previous = status;
    }
    return replaceFile(*target, *edited, previous);
}

} // namespace horavell
