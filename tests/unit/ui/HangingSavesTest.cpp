// The program with its settings file on a file system that hangs: the window goes on while a
// save waits, and what became of the save reaches the user as it would have at once.
#include "tests/support/GatedProfileStore.h"
#include "tests/unit/ui/ProgramFixture.h"

#include <string>
#include <vector>

namespace horavell::test {
namespace {

class HangingSavesTest : public ProgramTest {
protected:
    // A test that failed with the gate held must not leave the writing thread waiting at it.
    ~HangingSavesTest() override { gate.release(); }

    // The first posting comes once the system has been up for more than 20 minutes (it was up
    // for 5 at the start).
    static constexpr std::uint32_t ToFirstPosting = 16 * Minute;

    // A rate, so that each posting moves the clock.
    HangingSavesTest() { putSetting("DateTime", "Tweak millisecs", "-50"); }

    int runOnGate() { return runHoravell(backend, gatedPorts); }

    // The caption goes on from second to second.
    void expectTicking() {
        auto before = std::make_shared<std::string>();
        at([before](TMainForm& form) { *before = form.Caption(); });
        backend.advance(1000);
        at([before](TMainForm& form) {
            EXPECT_NE(form.Caption(), *before);
            EXPECT_EQ(form.Caption().back(), ' ');
        });
    }
    std::vector<std::string> recordedTimes() const {
        std::vector<std::string> times;
        for (const FakeProfileStore::Write& write : store.writes)
            if (write.key == "Last date/time")
                times.push_back(write.value);
        return times;
    }
    void expectOneUnwritableBox() const {
        ASSERT_EQ(backend.messageBoxes().size(), 1u);
        EXPECT_EQ(backend.messageBoxes()[0].text, "Unable to write to C:\\Tools\\Horavell.ini.");
        EXPECT_EQ(backend.messageBoxes()[0].icon, MessageBoxIcon::Error);
    }

    GatedProfileStore gate{store};
    Ports gatedPorts{clock, gate,     locale,   programFiles, shell,     osVersion,
                     help,  remedies, instance, timeServers,  saveSignal};
};

TEST_F(HangingSavesTest, APostingsRecordThatHangsLeavesTheCaptionTickingAndItsFailureIsToldOnce) {
    gate.hold();
    backend.advance(ToFirstPosting);
    at([&](TMainForm&) { gate.waitForWriter(); });
    expectTicking();
    expectTicking();
    at([&](TMainForm&) {
        EXPECT_TRUE(backend.messageBoxes().empty());
        store.readOnly.insert(IniPath);
        gate.release();
        saveSignal.waitRaised();
    });
    backend.makeReady(FakeThreadSignal::Handle);
    backend.answerMessageBox();
    expectTicking();
    at([&](TMainForm&) { store.readOnly.clear(); });
    backend.clickCloseBox();

    EXPECT_EQ(runOnGate(), 0);
    EXPECT_EQ(clock.setCalls.size(), 1u);
    expectOneUnwritableBox();
    EXPECT_TRUE(recordedTimes().empty());
}

TEST_F(HangingSavesTest, RecordsQueuedBehindAHangingOneAreWrittenInTheirOrder) {
    gate.hold();
    backend.advance(ToFirstPosting);
    at([&](TMainForm&) { gate.waitForWriter(); });
    backend.advance(20 * Minute + 1000);
    at([&](TMainForm&) {
        EXPECT_EQ(clock.setCalls.size(), 2u);
        gate.release();
    });
    backend.clickCloseBox();

    EXPECT_EQ(runOnGate(), 0);
    EXPECT_TRUE(backend.messageBoxes().empty());
    const std::vector<std::string> times = recordedTimes();
    ASSERT_EQ(times.size(), 2u);
    EXPECT_LT(std::stod(times[0]), std::stod(times[1]));
    EXPECT_EQ(setting("DateTime", "Last date/time"), times[1]);
    EXPECT_EQ(setting("Options", "Auto Closedown"), "0");
}

// A close waits a while for its save; a file system that does not take it keeps the program
// running, as a file that cannot be written does, and the next close saves again.
TEST_F(HangingSavesTest, AnExitWhoseSaveHangsIsToldAndTheProgramRunsOn) {
    gate.hold();
    backend.advance(ToFirstPosting);
    at([&](TMainForm&) { gate.waitForWriter(); });
    backend.clickCloseBox();
    backend.answerMessageBox();
    expectTicking();
    at([&](TMainForm&) { gate.release(); });
    backend.clickCloseBox();

    EXPECT_EQ(runOnGate(), 0);
    expectOneUnwritableBox();
    EXPECT_EQ(recordedTimes().size(), 1u);
    EXPECT_EQ(setting("Options", "Auto Closedown"), "0");
}

// The session's end shows nothing and ends the program after its wait, saying on the standard
// error stream which file's newest settings were not saved.
TEST_F(HangingSavesTest, TheSessionsEndGivesUpOnAHangingSaveAndSaysSo) {
    gate.hold();
    backend.advance(ToFirstPosting);
    at([&](TMainForm&) { gate.waitForWriter(); });
    backend.endSession();

    ::testing::internal::CaptureStderr();
    EXPECT_EQ(runOnGate(), 0);
    const std::string log = ::testing::internal::GetCapturedStderr();
    EXPECT_NE(log.find("gave up waiting for C:\\Tools\\Horavell.ini"), std::string::npos) << log;
    EXPECT_TRUE(backend.messageBoxes().empty());
    // The write under way goes on; the given-up saves behind it are not made.
    gate.release();
    gate.waitPassed(1);
    EXPECT_FALSE(setting("Options", "Auto Closedown"));
}

} // namespace
} // namespace horavell::test
