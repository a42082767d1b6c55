#include "platform/linux/LinuxTimeServer.h"

#include "core/Errors.h"
#include "core/ServerName.h"
#include "platform/linux/NtpServersConfig.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <netdb.h>
#include <sys/eventfd.h>
#include <sys/random.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <thread>
#include <time.h>
#include <unistd.h>

namespace horavell {
namespace {

constexpr std::size_t largestConfigFile = 1 << 20;
constexpr std::size_t largestDatagram = 1024; // an NTP answer with extension fields fits

double unixMs(const timespec& t) {
    return t.tv_sec * 1000.0 + t.tv_nsec / 1e6;
}

double realtimeNowMs() {
    timespec now{};
    clock_gettime(CLOCK_REALTIME, &now);
    return unixMs(now);
}

// A configuration file's text; nothing when it is missing or not a plain file (never waits on
// a FIFO or a device).
std::string readConfig(const std::filesystem::path& path) {
    const int fd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0)
        return {};
    std::string text;
    struct stat info {};
    if (fstat(fd, &info) == 0 && S_ISREG(info.st_mode)) {
        char buffer[4096];
        ssize_t got = 0;
        while (text.size() < largestConfigFile && (got = read(fd, buffer, sizeof buffer)) > 0)
            text.append(buffer, static_cast<std::size_t>(got));
    }
    close(fd);
    return text;
}

// The files of `folder` whose names end in `suffix`, by name.
std::vector<std::filesystem::path> dropIns(const std::filesystem::path& folder,
                                           std::string_view suffix) {
    std::vector<std::filesystem::path> files;
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator(folder, error))
        if (entry.path().filename().string().ends_with(suffix))
            files.push_back(entry.path());
    std::sort(files.begin(), files.end(),
              [](const auto& a, const auto& b) { return a.filename() < b.filename(); });
    return files;
}

std::string errnoText(int error) {
    return std::strerror(error);
}

// What the resolver's thread hands over: it may outlive the exchange that started it.
struct Lookup {
    int ready = -1; // an eventfd, written once the lookup is over
    std::atomic<bool> done = false;
    int status = 0; // getaddrinfo's
    addrinfo* addresses = nullptr;

    ~Lookup() {
        if (addresses)
            freeaddrinfo(addresses);
        if (ready >= 0)
            close(ready);
    }
};

class LinuxExchange final : public LookupThenAnswer {
public:
    LinuxExchange(const ServerName& server, std::span<const std::uint8_t> request)
        : m_name(server.text), m_request(request.begin(), request.end()),
          m_lookup(std::make_shared<Lookup>()) {
        m_lookup->ready = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
        if (m_lookup->ready < 0)
            throw serverUnreachable(m_name, errnoText(errno));
        std::thread([lookup = m_lookup, host = server.host, port = server.port] {
            addrinfo hints{};
            hints.ai_family = AF_UNSPEC;
            hints.ai_socktype = SOCK_DGRAM;
            lookup->status = getaddrinfo(host.c_str(), port.c_str(), &hints, &lookup->addresses);
            lookup->done = true;
            const std::uint64_t one = 1;
            [[maybe_unused]] const ssize_t written = write(lookup->ready, &one, sizeof one);
        }).detach();
    }
    ~LinuxExchange() override {
        if (m_socket >= 0)
            close(m_socket);
    }

    WaitHandle handle() const override { return m_socket >= 0 ? m_socket : m_lookup->ready; }

private:
    [[noreturn]] void fail(const std::string& why) const { throw serverUnreachable(m_name, why); }

    bool lookedUp() const override { return m_lookup->done; }
    bool sent() const override { return m_socket >= 0; }

    void send() override {
        if (m_lookup->status != 0)
            throw serverNotFound(m_name, gai_strerror(m_lookup->status));
        const addrinfo* address = m_lookup->addresses;
        m_socket = socket(address->ai_family, SOCK_DGRAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
        if (m_socket < 0)
            fail(errnoText(errno));
        const int on = 1;
        setsockopt(m_socket, SOL_SOCKET, SO_TIMESTAMPNS, &on, sizeof on);
        if (connect(m_socket, address->ai_addr, address->ai_addrlen) != 0)
            fail(errnoText(errno));
        m_sentMs = realtimeNowMs();
        if (::send(m_socket, m_request.data(), m_request.size(), 0) < 0)
            fail(errnoText(errno));
    }

    std::optional<TimeServerReply> received() override {
        std::vector<std::uint8_t> datagram(largestDatagram);
        iovec part{datagram.data(), datagram.size()};
        alignas(cmsghdr) char control[CMSG_SPACE(sizeof(timespec))];
        msghdr message{};
        message.msg_iov = &part;
        message.msg_iovlen = 1;
        message.msg_control = control;
        message.msg_controllen = sizeof control;
        const ssize_t got = recvmsg(m_socket, &message, MSG_DONTWAIT);
        if (got < 0) {
            if (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR)
                return std::nullopt;
            fail(errnoText(errno));
        }
        double receivedMs = realtimeNowMs();
        for (cmsghdr* item = CMSG_FIRSTHDR(&message); item; item = CMSG_NXTHDR(&message, item))
            if (item->cmsg_level == SOL_SOCKET && item->cmsg_type == SCM_TIMESTAMPNS) {
                timespec stamp{};
                std::memcpy(&stamp, CMSG_DATA(item), sizeof stamp);
                receivedMs = unixMs(stamp);
            }
        datagram.resize(static_cast<std::size_t>(got));
        return TimeServerReply{std::move(datagram), m_sentMs, receivedMs};
    }

    std::string m_name;
    std::vector<std::uint8_t> m_request;
    std::shared_ptr<Lookup> m_lookup;
    int m_socket = -1;
    double m_sentMs = 0.0;
};

} // namespace

LinuxTimeServer::LinuxTimeServer(std::string root) : m_root(std::move(root)) {}

std::vector<std::string> LinuxTimeServer::configuredServers() {
    const std::filesystem::path root = m_root;
    std::vector<std::string> timesyncd{readConfig(root / "etc/systemd/timesyncd.conf")};
    for (const char* folder : {"usr/lib/systemd/timesyncd.conf.d", "run/systemd/timesyncd.conf.d",
                               "etc/systemd/timesyncd.conf.d"})
        for (const auto& file : dropIns(root / folder, ".conf"))
            timesyncd.push_back(readConfig(file));
    std::vector<std::string> servers = timesyncdServers(timesyncd);

    std::vector<std::filesystem::path> others{root / "etc/chrony/chrony.conf",
                                              root / "etc/chrony.conf"};
    for (const auto& file : dropIns(root / "etc/chrony/sources.d", ".sources"))
        others.push_back(file);
    others.push_back(root / "etc/ntpsec/ntp.conf");
    others.push_back(root / "etc/ntp.conf");
    for (const auto& file : others)
        for (std::string& server : serverLines(readConfig(file)))
            if (std::find(servers.begin(), servers.end(), server) == servers.end())
                servers.push_back(std::move(server));
    return servers;
}

std::unique_ptr<TimeServerExchange> LinuxTimeServer::ask(const std::string& server,
                                                         std::span<const std::uint8_t> request) {
    return std::make_unique<LinuxExchange>(parseServerName(server), request);
}

std::array<std::uint8_t, 8> LinuxTimeServer::randomBytes() {
    std::array<std::uint8_t, 8> bytes{};
    if (getrandom(bytes.data(), bytes.size(), 0) != static_cast<ssize_t>(bytes.size()))
        throw noServerCheck(errnoText(errno));
    return bytes;
}

} // namespace horavell
