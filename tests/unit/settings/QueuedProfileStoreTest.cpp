#include "settings/QueuedProfileStore.h"

#include "tests/support/FakeProfileStore.h"
#include "tests/support/FakeThreadSignal.h"
#include "tests/support/GatedProfileStore.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace horavell {
namespace {

const std::string Ini = "C:\\Tools\\Horavell.ini";

std::vector<ProfileChange> lastDateTime(const std::string& value) {
    return {ProfileKeyChange{"DateTime", "Last date/time", value}};
}

// A settings file on a file system that can be made to hang: writes wait at the gate while it is
// held.
struct QueuedStoreTest : ::testing::Test {
    test::FakeProfileStore file;
    test::GatedProfileStore gate{file};
    test::FakeThreadSignal signal;
    int lateWrites = 0;
    // Last: the queue's thread must end before the stores it writes to go.
    QueuedProfileStore queue{gate, signal};

    QueuedStoreTest() {
        queue.OnLate = [this] { ++lateWrites; };
    }
    // A write that waits at the gate past the window's wait for it.
    void hangWrite(const std::string& value) {
        gate.hold();
        EXPECT_TRUE(queue.write(Ini, lastDateTime(value)));
        gate.waitForWriter();
    }
    std::vector<std::string> writtenValues() const {
        std::vector<std::string> values;
        for (const test::FakeProfileStore::Write& write : file.writes)
            values.push_back(write.value);
        return values;
    }
};

TEST_F(QueuedStoreTest, AWriteMadeInTimeAnswersAsTheStoreDoes) {
    EXPECT_TRUE(queue.write(Ini, lastDateTime("1")));
    EXPECT_EQ(file.get(Ini, "DateTime", "Last date/time"), "1");
    file.readOnly.insert(Ini);
    EXPECT_FALSE(queue.write(Ini, lastDateTime("2")));
    EXPECT_EQ(file.get(Ini, "DateTime", "Last date/time"), "1");
    EXPECT_EQ(lateWrites, 0);
    EXPECT_FALSE(queue.busy());
    EXPECT_TRUE(queue.takeLateFailures().empty()) << "a failure told at once is not told again";
}

// The saves made while one hangs are made together, after it, in their order.
TEST_F(QueuedStoreTest, SavesQueuedBehindAHangingOneAreMadeTogetherAndTheNewestWins) {
    hangWrite("1");
    EXPECT_TRUE(queue.write(Ini, lastDateTime("2")));
    EXPECT_TRUE(queue.write(Ini, lastDateTime("3")));
    EXPECT_EQ(lateWrites, 3);
    EXPECT_TRUE(queue.busy());
    EXPECT_EQ(queue.flush(0), QueuedProfileStore::Flushed::TimedOut);

    gate.release();
    EXPECT_EQ(queue.flush(EndSaveWaitMs), QueuedProfileStore::Flushed::Written);
    EXPECT_FALSE(queue.busy());
    EXPECT_EQ(file.commits, 2);
    EXPECT_EQ(writtenValues(), (std::vector<std::string>{"1", "2", "3"}));
    EXPECT_EQ(file.get(Ini, "DateTime", "Last date/time"), "3");
}

TEST_F(QueuedStoreTest, AFailureAfterTheWaitRaisesTheSignalAndIsToldOnce) {
    hangWrite("1");
    file.readOnly.insert(Ini);
    gate.release();
    signal.waitRaised();
    EXPECT_EQ(queue.takeLateFailures(), std::vector<std::string>{Ini});
    EXPECT_TRUE(queue.takeLateFailures().empty());
    EXPECT_FALSE(queue.busy());
}

// The program's end learns of a failure that nobody was told of yet, and takes it over.
TEST_F(QueuedStoreTest, AFlushFailsForALateFailureNotYetTold) {
    hangWrite("1");
    file.readOnly.insert(Ini);
    gate.release();
    signal.waitRaised();
    file.readOnly.clear();
    EXPECT_TRUE(queue.write(Ini, lastDateTime("2")));
    EXPECT_EQ(queue.flush(EndSaveWaitMs), QueuedProfileStore::Flushed::Failed);
    EXPECT_TRUE(queue.takeLateFailures().empty());
    EXPECT_EQ(queue.flush(EndSaveWaitMs), QueuedProfileStore::Flushed::Written);
    EXPECT_EQ(file.get(Ini, "DateTime", "Last date/time"), "2");
}

TEST(QueuedStoreEndTest, TheQueuedSavesAreMadeBeforeTheStoreGoes) {
    test::FakeProfileStore file;
    test::GatedProfileStore gate{file};
    test::FakeThreadSignal signal;
    {
        QueuedProfileStore queue{gate, signal};
        gate.hold();
        queue.write(Ini, lastDateTime("1"));
        gate.waitForWriter();
        queue.write(Ini, lastDateTime("2"));
        gate.release();
    }
    EXPECT_EQ(file.get(Ini, "DateTime", "Last date/time"), "2");
}

} // namespace
} // namespace horavell
