// horavell-join-group: adds the user who runs it through pkexec, and no one else, to the group
// whose members the package's polkit rule lets set the clock without a password. It takes no
// arguments and reads no name: the user is the one pkexec names in PKEXEC_UID, so that no caller
// can name another. It runs as root only through pkexec and refuses to run in any other way.
// Exit status 0 when the user is in the group (already, or now), 1 when it refused or failed,
// with the reason on stderr.
#include <cerrno>
#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <grp.h>
#include <optional>
#include <pwd.h>
#include <string>
#include <string_view>
#include <unistd.h>

namespace {

constexpr char clockGroup[] = HORAVELL_CLOCK_GROUP;
constexpr char usermod[] = "/usr/sbin/usermod";

int refuse(const std::string& why) {
    std::fprintf(stderr, "horavell-join-group: %s\n", why.c_str());
    return 1;
}

// PKEXEC_UID as a user id: decimal digits only, within the range of uid_t.
std::optional<uid_t> userIdOf(std::string_view text) {
    uid_t id = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), id);
    if (text.empty() || error != std::errc() || end != text.data() + text.size())
        return std::nullopt;
    return id;
}

bool isMember(const passwd& user, const group& clock) {
    if (user.pw_gid == clock.gr_gid)
        return true;
    for (char* const* member = clock.gr_mem; member && *member; ++member)
        if (std::strcmp(*member, user.pw_name) == 0)
            return true;
    return false;
}

} // namespace

int main(int argc, char**) {
    if (argc != 1)
        return refuse("takes no arguments: it adds the user who runs it through pkexec");
    const char* callerText = std::getenv("PKEXEC_UID");
    if (geteuid() != 0 || callerText == nullptr)
        return refuse("runs only through pkexec");
    const std::optional<uid_t> caller = userIdOf(callerText);
    if (!caller)
        return refuse("PKEXEC_UID is no user id");
    if (*caller == 0)
        return refuse("root sets the clock without the group");
    const passwd* user = getpwuid(*caller);
    if (user == nullptr || user->pw_name == nullptr)
        return refuse(std::string("no user has the id ") + callerText);
    const std::string name = user->pw_name;
    const group* clock = getgrnam(clockGroup);
    if (clock == nullptr)
        return refuse(std::string("the group ") + clockGroup +
                      " does not exist: reinstall the package horavell");
    if (isMember(*user, *clock)) {
        std::printf("%s is a member of the group %s already\n", name.c_str(), clockGroup);
        return 0;
    }
    // usermod adds the one user named after "--" to the one group, holding the group files'
    // locks as every other tool of the system does; it runs with an environment of our own.
    std::string group = clockGroup;
    char* const arguments[] = {const_cast<char*>("usermod"),
                               const_cast<char*>("-a"),
                               const_cast<char*>("-G"),
                               group.data(),
                               const_cast<char*>("--"),
                               const_cast<char*>(name.c_str()),
                               nullptr};
    char* const environment[] = {const_cast<char*>("PATH=/usr/sbin:/usr/bin:/sbin:/bin"),
                                 const_cast<char*>("LC_ALL=C"), nullptr};
    execve(usermod, arguments, environment);
    return refuse(std::string("cannot run ") + usermod + ": " + std::strerror(errno));
}
