#include "platform/win32/Win32TimeServer.h"

#include "core/Errors.h"
#include "core/ServerName.h"
#include "platform/win32/PreciseNow.h"

#include <cstring>
#include <string_view>
#include <winsock2.h>
#include <ws2tcpip.h>

namespace horavell {
namespace {

// 1 January 1601 to 1 January 1970, in FILETIME units.
constexpr FileTime unixEpoch = 116'444'736'000'000'000ULL;
constexpr int largestDatagram = 1024;

double unixNowMs() {
    return static_cast<double>(preciseNow() - unixEpoch) / static_cast<double>(fileTimeUnitsPerMs);
}

template <class Function>
Function lookUp(HMODULE module, const char* name) {
    const FARPROC found = module ? GetProcAddress(module, name) : nullptr;
    // void (*)() converts to and from every function pointer type without a warning.
    return reinterpret_cast<Function>(reinterpret_cast<void (*)()>(found));
}

std::string systemMessage(DWORD code) {
    char text[512] = {};
    if (!FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, code,
                        0, text, sizeof text, nullptr))
        return "error " + std::to_string(code);
    std::string message = text;
    while (!message.empty() && (message.back() == '\n' || message.back() == '\r'))
        message.pop_back();
    return message;
}

// Winsock 2's calls, loaded once.
struct Winsock {
    decltype(&::WSAStartup) startup = nullptr;
    decltype(&::WSAGetLastError) lastError = nullptr;
    decltype(&::socket) socket = nullptr;
    decltype(&::connect) connect = nullptr;
    decltype(&::send) send = nullptr;
    decltype(&::recv) recv = nullptr;
    decltype(&::closesocket) closesocket = nullptr;
    decltype(&::WSAEventSelect) eventSelect = nullptr;
    decltype(&::gethostbyname) gethostbyname = nullptr;
    decltype(&::getaddrinfo) getaddrinfo = nullptr; // Windows XP and later
    decltype(&::freeaddrinfo) freeaddrinfo = nullptr;
    bool ready = false;

    static const Winsock& get() {
        static const Winsock winsock = [] {
            Winsock calls;
            const HMODULE module = LoadLibraryA("ws2_32.dll");
            calls.startup = lookUp<decltype(calls.startup)>(module, "WSAStartup");
            calls.lastError = lookUp<decltype(calls.lastError)>(module, "WSAGetLastError");
            calls.socket = lookUp<decltype(calls.socket)>(module, "socket");
            calls.connect = lookUp<decltype(calls.connect)>(module, "connect");
            calls.send = lookUp<decltype(calls.send)>(module, "send");
            calls.recv = lookUp<decltype(calls.recv)>(module, "recv");
            calls.closesocket = lookUp<decltype(calls.closesocket)>(module, "closesocket");
            calls.eventSelect = lookUp<decltype(calls.eventSelect)>(module, "WSAEventSelect");
            calls.gethostbyname = lookUp<decltype(calls.gethostbyname)>(module, "gethostbyname");
            calls.getaddrinfo = lookUp<decltype(calls.getaddrinfo)>(module, "getaddrinfo");
            calls.freeaddrinfo = lookUp<decltype(calls.freeaddrinfo)>(module, "freeaddrinfo");
            WSADATA data{};
            calls.ready = calls.startup && calls.lastError && calls.socket && calls.connect &&
                          calls.send && calls.recv && calls.closesocket && calls.eventSelect &&
                          calls.gethostbyname && calls.startup(MAKEWORD(2, 2), &data) == 0;
            return calls;
        }();
        return winsock;
    }
};

// What the resolver's thread hands over; it may outlive the exchange that started it.
struct Lookup {
    std::string host;
    std::string port;
    HANDLE done = nullptr; // set once the lookup is over
    bool found = false;
    std::string failure;
    sockaddr_storage address{};
    int addressLength = 0;

    ~Lookup() {
        if (done)
            CloseHandle(done);
    }

    void resolve() {
        const Winsock& winsock = Winsock::get();
        if (winsock.getaddrinfo && winsock.freeaddrinfo) {
            addrinfo hints{};
            hints.ai_family = AF_UNSPEC;
            hints.ai_socktype = SOCK_DGRAM;
            addrinfo* addresses = nullptr;
            const int status = winsock.getaddrinfo(host.c_str(), port.c_str(), &hints, &addresses);
            if (status != 0) {
                failure = systemMessage(static_cast<DWORD>(status));
                return;
            }
            std::memcpy(&address, addresses->ai_addr, addresses->ai_addrlen);
            addressLength = static_cast<int>(addresses->ai_addrlen);
            winsock.freeaddrinfo(addresses);
        } else {
            const hostent* entry = winsock.gethostbyname(host.c_str());
            if (!entry || entry->h_addrtype != AF_INET) {
                failure = systemMessage(static_cast<DWORD>(winsock.lastError()));
                return;
            }
            sockaddr_in ipv4{};
            ipv4.sin_family = AF_INET;
            const auto number = static_cast<unsigned short>(std::stoi(port));
            ipv4.sin_port = static_cast<unsigned short>(number >> 8 | (number & 0xff) << 8);
            std::memcpy(&ipv4.sin_addr, entry->h_addr_list[0], sizeof ipv4.sin_addr);
            std::memcpy(&address, &ipv4, sizeof ipv4);
            addressLength = sizeof ipv4;
        }
        found = true;
    }

    static DWORD WINAPI run(void* parameter) {
        // The thread's own reference to the lookup.
        auto* lookup = static_cast<std::shared_ptr<Lookup>*>(parameter);
        (*lookup)->resolve();
        SetEvent((*lookup)->done);
        delete lookup;
        return 0;
    }
};

class Win32Exchange final : public LookupThenAnswer {
public:
    Win32Exchange(const ServerName& server, std::span<const std::uint8_t> request)
        : m_name(server.text), m_request(request.begin(), request.end()),
          m_lookup(std::make_shared<Lookup>()) {
        if (!Winsock::get().ready)
            fail("this system has no Windows Sockets 2");
        m_lookup->host = server.host;
        m_lookup->port = server.port;
        m_lookup->done = CreateEventA(nullptr, TRUE, FALSE, nullptr);
        m_received = CreateEventA(nullptr, TRUE, FALSE, nullptr);
        if (!m_lookup->done || !m_received)
            fail(systemMessage(GetLastError()));
        auto* reference = new std::shared_ptr<Lookup>(m_lookup);
        const HANDLE thread = CreateThread(nullptr, 0, &Lookup::run, reference, 0, nullptr);
        if (!thread) {
            delete reference;
            fail(systemMessage(GetLastError()));
        }
        CloseHandle(thread);
    }
    ~Win32Exchange() override {
        if (m_socket != INVALID_SOCKET)
            Winsock::get().closesocket(m_socket);
        if (m_received)
            CloseHandle(m_received);
    }

    WaitHandle handle() const override {
        return reinterpret_cast<WaitHandle>(m_socket != INVALID_SOCKET ? m_received
                                                                       : m_lookup->done);
    }

private:
    bool lookedUp() const override {
        return WaitForSingleObject(m_lookup->done, 0) == WAIT_OBJECT_0;
    }
    bool sent() const override { return m_socket != INVALID_SOCKET; }

    [[noreturn]] void fail(const std::string& why) const { throw serverUnreachable(m_name, why); }
    [[noreturn]] void failSocket() const {
        fail(systemMessage(static_cast<DWORD>(Winsock::get().lastError())));
    }

    void send() override {
        const Winsock& winsock = Winsock::get();
        if (!m_lookup->found)
            throw serverNotFound(m_name, m_lookup->failure);
        m_socket = winsock.socket(m_lookup->address.ss_family, SOCK_DGRAM, IPPROTO_UDP);
        if (m_socket == INVALID_SOCKET)
            failSocket();
        // Makes the socket non-blocking too.
        if (winsock.eventSelect(m_socket, m_received, FD_READ) != 0)
            failSocket();
        if (winsock.connect(m_socket, reinterpret_cast<const sockaddr*>(&m_lookup->address),
                            m_lookup->addressLength) != 0)
            failSocket();
        m_sentMs = unixNowMs();
        if (winsock.send(m_socket, reinterpret_cast<const char*>(m_request.data()),
                         static_cast<int>(m_request.size()), 0) == SOCKET_ERROR)
            failSocket();
    }

    std::optional<TimeServerReply> received() override {
        const Winsock& winsock = Winsock::get();
        // Set again by the next datagram: recv re-enables the event's FD_READ.
        ResetEvent(m_received);
        std::vector<std::uint8_t> datagram(largestDatagram);
        const int got =
            winsock.recv(m_socket, reinterpret_cast<char*>(datagram.data()), largestDatagram, 0);
        const double receivedMs = unixNowMs();
        if (got == SOCKET_ERROR) {
            // WSAECONNRESET: the server's machine answered that no one listens on the port.
            if (winsock.lastError() == WSAEWOULDBLOCK)
                return std::nullopt;
            failSocket();
        }
        datagram.resize(static_cast<std::size_t>(got));
        return TimeServerReply{std::move(datagram), m_sentMs, receivedMs};
    }

    std::string m_name;
    std::vector<std::uint8_t> m_request;
    std::shared_ptr<Lookup> m_lookup;
    HANDLE m_received = nullptr;
    SOCKET m_socket = INVALID_SOCKET;
    double m_sentMs = 0.0;
};

} // namespace

std::vector<std::string> w32timeServers(const std::string& ntpServerValue) {
    // Entries stand apart by white space; each may carry its flags after a comma.
    constexpr std::string_view blanks = " \t\n\v\f\r";
    const std::string_view value(ntpServerValue);
    std::vector<std::string> servers;
    for (std::size_t start = value.find_first_not_of(blanks); start != std::string_view::npos;) {
        const std::size_t end = value.find_first_of(blanks, start);
        const std::string_view entry = value.substr(start, end - start);
        if (const std::string_view name = entry.substr(0, entry.find(',')); !name.empty())
            servers.emplace_back(name);
        start = value.find_first_not_of(blanks, end);
    }
    return servers;
}

std::vector<std::string> Win32TimeServer::configuredServers() {
    HKEY key = nullptr;
    if (RegOpenKeyExA(HKEY_LOCAL_MACHINE,
                      "SYSTEM\\CurrentControlSet\\Services\\W32Time\\Parameters", 0,
                      KEY_QUERY_VALUE, &key) != ERROR_SUCCESS)
        return {};
    char value[1024] = {};
    DWORD size = sizeof value - 1;
    DWORD type = 0;
    const LONG status =
        RegQueryValueExA(key, "NtpServer", nullptr, &type, reinterpret_cast<BYTE*>(value), &size);
    RegCloseKey(key);
    if (status != ERROR_SUCCESS || (type != REG_SZ && type != REG_EXPAND_SZ))
        return {};
    return w32timeServers(std::string(value, strnlen(value, size)));
}

std::unique_ptr<TimeServerExchange> Win32TimeServer::ask(const std::string& server,
                                                         std::span<const std::uint8_t> request) {
    return std::make_unique<Win32Exchange>(parseServerName(server), request);
}

std::array<std::uint8_t, 8> Win32TimeServer::randomBytes() {
    // RtlGenRandom, exported as SystemFunction036 since Windows XP.
    using GenRandom = BOOLEAN(WINAPI*)(PVOID, ULONG);
    static const GenRandom genRandom =
        lookUp<GenRandom>(LoadLibraryA("advapi32.dll"), "SystemFunction036");
    std::array<std::uint8_t, 8> bytes{};
    if (!genRandom || !genRandom(bytes.data(), bytes.size()))
        throw noServerCheck("this system gives no random numbers");
    return bytes;
}

} // namespace horavell
