#include "platform/linux/LinuxInstance.h"

#include <cerrno>
#include <chrono>
#include <fcntl.h>
#include <string_view>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <thread>
#include <unistd.h>

#include <QSocketNotifier>

namespace horavell {

namespace {

// How long a later start tries to reach the copy that holds the lock: it may have taken the
// lock a moment ago and not be listening yet.
constexpr int ConnectAttempts = 40;
constexpr std::chrono::milliseconds ConnectPause{50};

std::string lockPathOf(const std::string& settingsPath) {
    const std::size_t slash = settingsPath.rfind('/');
    const std::string directory =
        slash == std::string::npos ? "." : settingsPath.substr(0, slash == 0 ? 1 : slash);
    const std::string name =
        slash == std::string::npos ? settingsPath : settingsPath.substr(slash + 1);
    return (directory == "/" ? "" : directory) + "/." + name + ".lock";
}

// mkdir -p, new directories for the owner only, as the settings store makes them.
void makeDirectories(const std::string& file) {
    for (std::size_t at = file.find('/', 1); at != std::string::npos; at = file.find('/', at + 1))
        ::mkdir(file.substr(0, at).c_str(), 0700);
}

// The abstract socket address of the copy that holds the lock file open on `lock`.
sockaddr_un addressOf(int lock, socklen_t& length) {
    struct stat status {};
    ::fstat(lock, &status);
    const std::string name = "horavell-" + std::to_string(::getuid()) + "-" +
                             std::to_string(status.st_dev) + "-" + std::to_string(status.st_ino);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    // A leading zero byte puts the name in the abstract namespace: no file, gone with the socket.
    name.copy(address.sun_path + 1, sizeof address.sun_path - 2);
    length = static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + 1 + name.size());
    return address;
}

// Asks the copy that holds the lock to come up; a copy that cannot be reached in time is left
// as it is.
void askToComeUp(int lock) {
    socklen_t length = 0;
    const sockaddr_un address = addressOf(lock, length);
    for (int attempt = 0; attempt < ConnectAttempts; ++attempt) {
        // Never waits: a copy that has stopped taking calls (its queue full) is left alone.
        const int connection = ::socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
        if (connection < 0)
            return;
        const int result =
            ::connect(connection, reinterpret_cast<const sockaddr*>(&address), length);
        ::close(connection);
        if (result == 0 || (errno != ECONNREFUSED && errno != ENOENT))
            return;
        std::this_thread::sleep_for(ConnectPause);
    }
}

} // namespace

LinuxInstance::LinuxInstance() = default;

LinuxInstance::~LinuxInstance() {
    m_requests.reset();
    if (m_listener >= 0)
        ::close(m_listener);
    if (m_lock >= 0)
        ::close(m_lock);
}

bool LinuxInstance::claim(const std::string& settingsPath, std::function<void()> showRequested) {
    const std::string lockPath = lockPathOf(settingsPath);
    makeDirectories(lockPath);
    const int lock = ::open(
        lockPath.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC, 0600);
    struct stat status {};
    if (lock < 0 || ::fstat(lock, &status) != 0 || !S_ISREG(status.st_mode)) {
        if (lock >= 0)
            ::close(lock);
        return true;
    }
    if (::flock(lock, LOCK_EX | LOCK_NB) != 0) {
        const bool held = errno == EWOULDBLOCK;
        if (held)
            askToComeUp(lock);
        ::close(lock);
        return !held;
    }
    m_lock = lock;
    m_showRequested = std::move(showRequested);

    socklen_t length = 0;
    const sockaddr_un address = addressOf(lock, length);
    m_listener = ::socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (m_listener >= 0 &&
        (::bind(m_listener, reinterpret_cast<const sockaddr*>(&address), length) != 0 ||
         ::listen(m_listener, 4) != 0)) {
        // Someone else holds the name: this copy runs guarded, but cannot be called up.
        ::close(m_listener);
        m_listener = -1;
    }
    if (m_listener >= 0) {
        m_requests = std::make_unique<QSocketNotifier>(m_listener, QSocketNotifier::Read);
        QObject::connect(m_requests.get(), &QSocketNotifier::activated,
                         [this] { acceptRequest(); });
    }
    return true;
}

void LinuxInstance::acceptRequest() {
    for (;;) {
        const int connection = ::accept4(m_listener, nullptr, nullptr, SOCK_CLOEXEC);
        if (connection < 0)
            return;
        ucred peer{};
        socklen_t size = sizeof peer;
        const bool sameUser =
            ::getsockopt(connection, SOL_SOCKET, SO_PEERCRED, &peer, &size) == 0 &&
            peer.uid == ::getuid();
        ::close(connection);
        if (sameUser && m_showRequested)
            m_showRequested();
    }
}

} // namespace horavell
