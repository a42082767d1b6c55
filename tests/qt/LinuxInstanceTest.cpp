// The Linux port of one copy per settings file: the lock beside the settings, the call to the
// running copy, and a lock that a killed copy held.
#include "platform/linux/LinuxInstance.h"

#include "tests/qt/QtFixture.h"

#include <csignal>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QTemporaryDir>

namespace horavell::test {
namespace {

class LinuxInstanceTest : public ::testing::Test {
protected:
    LinuxInstanceTest() { qtApplication(); }

    // Runs Qt's loop until `done` or a few seconds have passed.
    template <class Done>
    bool loopUntil(Done done) {
        QDeadlineTimer deadline(5000);
        while (!done() && !deadline.hasExpired())
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        return done();
    }

    QTemporaryDir root;
    std::string settings = QDir(root.path()).filePath("config/horavell/Horavell.ini").toStdString();
    std::string lockFile =
        QDir(root.path()).filePath("config/horavell/.Horavell.ini.lock").toStdString();
};

TEST_F(LinuxInstanceTest, ASecondClaimOnTheFileCallsTheFirstUpAndIsRefused) {
    LinuxInstance first;
    int shown = 0;
    ASSERT_TRUE(first.claim(settings, [&] { ++shown; }));
    struct stat status {};
    ASSERT_EQ(::stat(lockFile.c_str(), &status), 0);
    EXPECT_TRUE(S_ISREG(status.st_mode));
    EXPECT_EQ(status.st_mode & 0777, 0600u);

    LinuxInstance second;
    EXPECT_FALSE(second.claim(settings, [] { ADD_FAILURE() << "the refused copy was called"; }));
    EXPECT_TRUE(loopUntil([&] { return shown == 1; }));

    // Another settings file is another claim.
    LinuxInstance elsewhere;
    EXPECT_TRUE(
        elsewhere.claim(QDir(root.path()).filePath("other/Horavell.ini").toStdString(), [] {}));
}

// A running copy that takes no calls (its window thread busy) fills its queue of calls; the
// later starts are still told no at once, never left waiting on it.
TEST_F(LinuxInstanceTest, ACopyThatTakesNoCallsHoldsUpNoLaterStart) {
    LinuxInstance busy;
    ASSERT_TRUE(busy.claim(settings, [] {}));
    ::alarm(20);
    for (int start = 0; start < 20; ++start) {
        LinuxInstance later;
        EXPECT_FALSE(later.claim(settings, [] {}));
    }
    ::alarm(0);
}

// A copy killed while it ran leaves its lock file, but not its lock.
TEST_F(LinuxInstanceTest, AKilledCopysLockNeverBlocks) {
    QDir().mkpath(QDir(root.path()).filePath("config/horavell"));
    int ready[2];
    ASSERT_EQ(::pipe(ready), 0);
    const pid_t copy = ::fork();
    ASSERT_GE(copy, 0);
    if (copy == 0) {
        const int lock = ::open(lockFile.c_str(), O_RDWR | O_CREAT, 0600);
        ::flock(lock, LOCK_EX);
        (void)!::write(ready[1], "x", 1);
        ::pause();
        ::_exit(0);
    }
    char byte = 0;
    ASSERT_EQ(::read(ready[0], &byte, 1), 1);
    LinuxInstance whileItRuns;
    EXPECT_FALSE(whileItRuns.claim(settings, [] {})) << "the copy's lock counts";

    ::kill(copy, SIGKILL);
    ::waitpid(copy, nullptr, 0);
    ::close(ready[0]);
    ::close(ready[1]);
    LinuxInstance afterIt;
    EXPECT_TRUE(afterIt.claim(settings, [] {}));
}

// Where no lock file can be made the program still runs, unguarded.
TEST_F(LinuxInstanceTest, WithoutALockFileTheClaimGoesThrough) {
    QDir().mkpath(QDir(root.path()).filePath("config/horavell"));
    ASSERT_EQ(::mkfifo(lockFile.c_str(), 0600), 0);
    LinuxInstance first;
    LinuxInstance second;
    EXPECT_TRUE(first.claim(settings, [] {}));
    EXPECT_TRUE(second.claim(settings, [] {}));
}

} // namespace
} // namespace horavell::test
