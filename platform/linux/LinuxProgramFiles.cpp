#include "platform/linux/LinuxProgramFiles.h"

#include <cstdlib>
#include <pwd.h>
#include <sys/types.h>
#include <unistd.h>
#include <vector>

namespace horavell {

namespace {

constexpr char ProgramFolder[] = "horavell/";

// The variable's value when it is an absolute path.
std::string absoluteVariable(const char* name) {
    const char* value = std::getenv(name);
    return value != nullptr && value[0] == '/' ? value : "";
}

std::string homeDirectory() {
    if (std::string home = absoluteVariable("HOME"); !home.empty()) {
        return home;
    }
    const long size = ::sysconf(_SC_GETPW_R_SIZE_MAX);
    std::vector<char> buffer(size > 0 ? static_cast<std::size_t>(size) : 16384);
    struct passwd entry {};
    struct passwd* found = nullptr;
    if (::getpwuid_r(::geteuid(), &entry, buffer.data(), buffer.size(), &found) == 0 &&
        found != nullptr && found->pw_dir != nullptr && found->pw_dir[0] == '/') {
        return found->pw_dir;
    }
    return "";
}

std::string withoutTrailingSlashes(std::string path) {
    while (!path.empty() && path.back() == '/') {
        path.pop_back();
    }
    return path;
}

} // namespace

std::string LinuxProgramFiles::programFilePath() {
    std::vector<char> buffer(4096);
    for (;;) {
        const ssize_t length = ::readlink("/proc/self/exe", buffer.data(), buffer.size());
        if (length < 0) {
            return "";
        }
        if (static_cast<std::size_t>(length) < buffer.size()) {
            return std::string(buffer.data(), static_cast<std::size_t>(length));
        }
        buffer.resize(buffer.size() * 2);
    }
}

std::string LinuxProgramFiles::directorySeparators() {
    return "/";
}

std::string LinuxProgramFiles::settingsDirectory(const std::string& programDir) {
    if (const std::string config = absoluteVariable("XDG_CONFIG_HOME"); !config.empty()) {
        return withoutTrailingSlashes(config) + "/" + ProgramFolder;
    }
    if (const std::string home = homeDirectory(); !home.empty()) {
        return withoutTrailingSlashes(home) + "/.config/" + ProgramFolder;
    }
    return programDir;
}

} // namespace horavell
