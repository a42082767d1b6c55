// The Linux remedies for a posting's trouble: automatic synchronisation turned off through the
// test time service on a private bus, and the group helper started through a stand-in for
// pkexec (the real pkexec is never run by a test: it would ask the machine's polkit and add a
// user to the machine's group).
#include "platform/linux/LinuxClockRemedies.h"

#include "tests/e2e/TestTimeService.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <grp.h>
#include <pwd.h>
#include <sstream>
#include <stdexcept>
#include <sys/stat.h>
#include <unistd.h>

namespace horavell::test {
namespace {

// A folder of this run's own for the stand-ins, removed when the run ends: a fixed name in the
// temporary folder may be another user's, left there by an earlier run.
class StandInFolder {
public:
    StandInFolder() : m_path(testing::TempDir() + "horavell-pkexec-XXXXXX") {
        if (::mkdtemp(m_path.data()) == nullptr) {
            throw std::runtime_error("no folder for the stand-ins: " + m_path);
        }
    }
    ~StandInFolder() {
        std::error_code ignored;
        std::filesystem::remove_all(m_path, ignored);
    }
    StandInFolder(const StandInFolder&) = delete;
    StandInFolder& operator=(const StandInFolder&) = delete;
    const std::string& path() const { return m_path; }

private:
    std::string m_path;
};

// A pkexec that writes its arguments to a file beside it, says `says` on stderr and ends with
// `status`.
std::string standInPkexec(const std::string& name, int status, const std::string& says) {
    static const StandInFolder folder;
    const std::string path = folder.path() + "/" + name;
    std::ofstream(path) << "#!/bin/sh\necho \"$@\" > \"$0.args\"\nprintf '%s' '" << says
                        << "' >&2\nexit " << status << "\n";
    chmod(path.c_str(), 0755);
    return path;
}

TEST(LinuxClockRemedies, TurnsAutomaticSynchronisationOffThroughTimedated) {
    TestTimeService service;
    service.setNtp(true);
    service.control("Clear", "");
    LinuxClockRemedies remedies({"nogroup", "/nonexistent", "/nonexistent"});
    ASSERT_TRUE(remedies.offers(ClockRemedy::TurnOffAutomaticSync));
    const auto answer = answerOf(*remedies.apply(ClockRemedy::TurnOffAutomaticSync));
    ASSERT_TRUE(answer);
    EXPECT_TRUE(answer->done) << answer->detail;
    // SetNTP(false, interactive), with polkit allowed to prompt.
    EXPECT_EQ(service.ntpCalls(), std::vector<std::string>{"0 1 1"});

    service.setNtp(true);
    service.control("RefuseNtp", "ss", "org.freedesktop.DBus.Error.AccessDenied", "Not allowed");
    const auto refused = answerOf(*remedies.apply(ClockRemedy::TurnOffAutomaticSync));
    ASSERT_TRUE(refused);
    EXPECT_FALSE(refused->done);
    EXPECT_EQ(refused->detail, "org.freedesktop.DBus.Error.AccessDenied: Not allowed");
}

TEST(LinuxClockRemedies, OffersTheGroupOnlyWhereHelperPkexecAndGroupAreThere) {
    const std::string pkexec = standInPkexec("pkexec-offer", 0, "");
    struct Case {
        const char* what;
        LinuxRemedyPlaces places;
        bool offered;
        std::string group; // as named to the user
    };
    // The user of the test is in their own primary group, and not in nogroup.
    const std::string user = getpwuid(getuid())->pw_name;
    const std::string own = getgrgid(getgid())->gr_name;
    const Case cases[] = {
        {"all there", {"nogroup", "/bin/true", pkexec}, true, "nogroup"},
        {"no helper", {"nogroup", "/nonexistent/helper", pkexec}, false, "nogroup"},
        {"no pkexec", {"nogroup", "/bin/true", "/nonexistent/pkexec"}, false, "nogroup"},
        {"no such group", {"horavell-no-such-group", "/bin/true", pkexec}, false, ""},
        {"a member already", {own, "/bin/true", pkexec}, false, own},
    };
    for (const Case& c : cases) {
        LinuxClockRemedies remedies(c.places);
        EXPECT_EQ(remedies.offers(ClockRemedy::JoinClockGroup), c.offered) << c.what;
        EXPECT_EQ(remedies.clockGroup(), c.group) << c.what;
        EXPECT_EQ(remedies.joinGroupCommand(),
                  c.group.empty() ? "" : "sudo adduser " + user + " " + c.group)
            << c.what;
    }
}

TEST(LinuxClockRemedies, RunsTheHelperThroughPkexecAndTellsItsRefusal) {
    const struct {
        int status;
        const char* says;
        bool done;
        const char* detail;
    } cases[] = {
        {0, "", true, ""},
        {126, "", false, "pkexec: the administrator's password was not given"},
        {1, "horavell-join-group: refused\n", false, "horavell-join-group: refused"},
        {127, "", false, "pkexec ended with status 127"},
    };
    for (const auto& c : cases) {
        const std::string pkexec =
            standInPkexec("pkexec-" + std::to_string(c.status), c.status, c.says);
        LinuxClockRemedies remedies(
            {"nogroup", "/usr/libexec/horavell/horavell-join-group", pkexec});
        const auto answer = answerOf(*remedies.apply(ClockRemedy::JoinClockGroup));
        ASSERT_TRUE(answer) << c.status;
        EXPECT_EQ(answer->done, c.done) << c.status;
        EXPECT_EQ(answer->detail, c.detail) << c.status;
        std::stringstream args;
        args << std::ifstream(pkexec + ".args").rdbuf();
        EXPECT_EQ(args.str(), "/usr/libexec/horavell/horavell-join-group\n") << c.status;
    }
}

} // namespace
} // namespace horavell::test
