#include "platform/linux/LinuxClockRemedies.h"

#include "platform/linux/SystemBus.h"
#include "ports/ClockPort.h"

#include <chrono>
#include <fcntl.h>
#include <grp.h>
#include <pwd.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>
#include <utility>
#include <vector>

extern char** environ;

namespace horavell {

namespace {

// Long enough for the user to answer an administrator's password prompt.
constexpr std::chrono::seconds remedyTimeout{120};

std::string userName() {
    const passwd* user = getpwuid(getuid());
    return user && user->pw_name ? user->pw_name : "";
}

bool inGroup(const std::string& user, gid_t group) {
    const passwd* entry = getpwnam(user.c_str());
    if (!entry)
        return false;
    int count = 64;
    std::vector<gid_t> groups(static_cast<std::size_t>(count));
    if (getgrouplist(user.c_str(), entry->pw_gid, groups.data(), &count) < 0) {
        groups.resize(static_cast<std::size_t>(count));
        if (getgrouplist(user.c_str(), entry->pw_gid, groups.data(), &count) < 0)
            return false;
    }
    groups.resize(static_cast<std::size_t>(count));
    for (const gid_t member : groups)
        if (member == group)
            return true;
    return false;
}

// timedated's SetNTP(false), interactive.
class TurnOffSync : public RemedyRequest {
public:
    void send() {
        int result = m_bus.open();
        if (result < 0)
            return done(false, "no system bus: " + errnoText(result));
        sd_bus_message* call = nullptr;
        result = m_bus.newCall("org.freedesktop.timedate1", "/org/freedesktop/timedate1",
                               "org.freedesktop.timedate1", "SetNTP", &call);
        const int useNtp = 0;
        const int interactive = 1;
        if (result >= 0)
            result = sd_bus_message_append(call, "bb", useNtp, interactive);
        if (result >= 0)
            result = sd_bus_message_set_allow_interactive_authorization(call, 1);
        if (result >= 0) {
            result = m_bus.send(call, remedyTimeout, [this](sd_bus_message* reply) {
                if (sd_bus_message_is_method_error(reply, nullptr))
                    done(false, errorText(reply));
                else
                    done(true, {});
            });
            call = nullptr;
        }
        sd_bus_message_unref(call);
        if (result < 0)
            done(false, errnoText(result));
    }

    std::optional<RemedyAnswer> answer() override {
        if (!m_answer && m_bus.process() < 0)
            done(false, "the system bus went away");
        return m_answer;
    }

    std::optional<Wake> wake() const override { return m_answer ? std::nullopt : m_bus.wake(); }

private:
    void done(bool doneIt, const std::string& detail) {
        if (!m_answer)
            m_answer = RemedyAnswer{doneIt, cutTroubleDetail(detail)};
    }

    SystemBusConnection m_bus;
    std::optional<RemedyAnswer> m_answer;
};

// The helper run through pkexec; what it writes to stderr becomes the detail of a failure.
class JoinGroup : public RemedyRequest {
public:
    ~JoinGroup() override {
        if (m_output >= 0)
            close(m_output);
    }

    void start(const std::string& pkexec, const std::string& helper) {
        int pipeEnds[2];
        if (pipe2(pipeEnds, O_CLOEXEC) != 0)
            return done(false, "cannot start pkexec: " + errnoText(-errno));
        m_output = pipeEnds[0];
        fcntl(m_output, F_SETFL, O_NONBLOCK);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
        posix_spawn_file_actions_adddup2(&actions, pipeEnds[1], 1);
        posix_spawn_file_actions_adddup2(&actions, pipeEnds[1], 2);
        std::vector<char*> argv{const_cast<char*>(pkexec.c_str()),
                                const_cast<char*>(helper.c_str()), nullptr};
        const int result =
            posix_spawn(&m_child, pkexec.c_str(), &actions, nullptr, argv.data(), environ);
        posix_spawn_file_actions_destroy(&actions);
        close(pipeEnds[1]);
        if (result != 0)
            done(false, "cannot start " + pkexec + ": " + errnoText(-result));
    }

    std::optional<RemedyAnswer> answer() override {
        if (m_answer)
            return m_answer;
        char chunk[512];
        ssize_t got = 0;
        while ((got = read(m_output, chunk, sizeof chunk)) > 0)
            if (m_said.size() < maxTroubleDetail)
                m_said.append(chunk, static_cast<std::size_t>(got));
        int status = 0;
        if (waitpid(m_child, &status, WNOHANG) != m_child)
            return std::nullopt;
        if (WIFEXITED(status) && WEXITSTATUS(status) == 0)
            done(true, {});
        else if (WIFEXITED(status) && WEXITSTATUS(status) == 126 && m_said.empty())
            done(false, "pkexec: the administrator's password was not given");
        else
            done(false, m_said.empty()
                            ? "pkexec ended with status " +
                                  std::to_string(WIFEXITED(status) ? WEXITSTATUS(status) : -1)
                            : m_said);
        return m_answer;
    }

    // The helper's output, which reads as its end (no more to read) once pkexec and the helper
    // have gone; the timeout only bounds the wait.
    std::optional<Wake> wake() const override {
        if (m_answer || m_output < 0)
            return std::nullopt;
        return Wake{m_output,
                    static_cast<unsigned>(std::chrono::milliseconds(remedyTimeout).count())};
    }

private:
    void done(bool doneIt, std::string detail) {
        while (!detail.empty() && (detail.back() == '\n' || detail.back() == '\r'))
            detail.pop_back();
        if (!m_answer)
            m_answer = RemedyAnswer{doneIt, cutTroubleDetail(std::move(detail))};
    }

    pid_t m_child = -1;
    int m_output = -1;
    std::string m_said;
    std::optional<RemedyAnswer> m_answer;
};

} // namespace

LinuxRemedyPlaces LinuxRemedyPlaces::forProgram(const std::string& programFile) {
    const std::string::size_type slash = programFile.rfind('/');
    std::string helper;
    if (slash != std::string::npos)
        helper = programFile.substr(0, slash + 1) + HORAVELL_JOIN_HELPER_FROM_PROGRAM_DIR;
    return {HORAVELL_CLOCK_GROUP, helper, "/usr/bin/pkexec"};
}

LinuxClockRemedies::LinuxClockRemedies(LinuxRemedyPlaces places) : m_places(std::move(places)) {}

bool LinuxClockRemedies::offers(ClockRemedy remedy) {
    if (remedy == ClockRemedy::TurnOffAutomaticSync)
        return true;
    const group* clock = getgrnam(m_places.clockGroup.c_str());
    return clock && access(m_places.joinGroupHelper.c_str(), X_OK) == 0 &&
           access(m_places.pkexec.c_str(), X_OK) == 0 && !inGroup(userName(), clock->gr_gid);
}

std::unique_ptr<RemedyRequest> LinuxClockRemedies::apply(ClockRemedy remedy) {
    if (remedy == ClockRemedy::TurnOffAutomaticSync) {
        auto request = std::make_unique<TurnOffSync>();
        request->send();
        return request;
    }
    auto request = std::make_unique<JoinGroup>();
    request->start(m_places.pkexec, m_places.joinGroupHelper);
    return request;
}

std::string LinuxClockRemedies::clockGroup() {
    return getgrnam(m_places.clockGroup.c_str()) ? m_places.clockGroup : std::string();
}

std::string LinuxClockRemedies::joinGroupCommand() {
    const std::string group = clockGroup();
    return group.empty() ? std::string() : "sudo adduser " + userName() + " " + group;
}

} // namespace horavell
