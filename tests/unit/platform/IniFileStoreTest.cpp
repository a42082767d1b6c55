/*
 * Runs IniFileStore against real files in a temporary directory that each test gets for itself.
 * Tests prepare a file with putFile, save through writeKey or store.write, then compare the raw
 * bytes, the mode and the directory listing. The listing matters because a save goes through a
 * temporary file beside the target, which must be gone whether the save worked or not. Many of the
 * tests force a failure, by a bad name, a special file, missing permission or a size limit, and
 * demand that the old text survive.
 */
#include "platform/linux/IniFileStore.h"

#include <algorithm>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>
#include <vector>

#include <gtest/gtest.h>

namespace horavell {
namespace {

namespace fs = std::filesystem;

// googletest builds a new fixture for each test, so neither files nor the store carry over from
// one test to another.
class IniFileStoreTest : public testing::Test {
protected:
    IniFileStoreTest() {
        std::string pattern = (fs::temp_directory_path() / "horavell-ini-XXXXXX").string();
        // mkdtemp overwrites the XXXXXX in place and creates the directory, so it needs a writable
        // buffer.
        m_root = ::mkdtemp(pattern.data());
    }
    // remove_all deletes symbolic links themselves and does not follow them, so the device that
    // one test links to is not touched.
    ~IniFileStoreTest() override { fs::remove_all(m_root); }

    std::string path(const std::string& relative) const { return (m_root / relative).string(); }

    static void putFile(const std::string& file, const std::string& text) {
        // The temporary stream closes at the end of this statement, so the bytes are in the file
        // before the next step reads it. Binary mode keeps CR and LF as written.
        std::ofstream(file, std::ios::binary) << text;
    }
    static std::string fileText(const std::string& file) {
        std::ifstream in(file, std::ios::binary);
        return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    }
    static unsigned mode(const std::string& file) {
        // status follows links, so for a link this is the mode of the file it leads to.
        return static_cast<unsigned>(fs::status(file).permissions());
    }
    // The names in the directory, to show that no temporary file is left behind.
    std::vector<std::string> entries() const {
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(m_root)) {
            names.push_back(entry.path().filename().string());
        }
        // A directory iterator gives names in no fixed order, so they are sorted before tests
        // compare them.
        std::sort(names.begin(), names.end());
        return names;
    }

    // One key written as a save of its own.
    bool writeKey(const std::string& file, const std::string& section, const std::string& key,
                  const std::string& value) {
        return store.write(file, {ProfileKeyChange{section, key, value}});
    }

    IniFileStore store;

private:
    fs::path m_root;
};

TEST_F(IniFileStoreTest, CreatesTheDirectoriesAndTheFileOnTheFirstWrite) {
    const std::string ini = path("config/horavell/Horavell.ini");
    // Neither the file nor its two parent directories exist yet; reading gives no value and not an
    // empty one.
    EXPECT_EQ(store.readString(ini, "DateTime", "Tweak millisecs"), std::nullopt);

    ASSERT_TRUE(writeKey(ini, "DateTime", "Tweak millisecs", "0"));
    ASSERT_TRUE(writeKey(ini, "Calib. Dlg", "Drift", "31"));
    EXPECT_EQ(fileText(ini), "[DateTime]\nTweak millisecs=0\n[Calib. Dlg]\nDrift=31\n");
    // The names differ in case from those written above, so this also shows that lookup ignores
    // case.
    EXPECT_EQ(store.readString(ini, "calib. dlg", "DRIFT"), "31");
    // What the store creates is for its owner alone: 0700 for each new directory and 0600 for the
    // file.
    EXPECT_EQ(mode(path("config")), 0700u);
    EXPECT_EQ(mode(path("config/horavell")), 0700u);
    EXPECT_EQ(mode(ini), 0600u);
    EXPECT_EQ(entries(), std::vector<std::string>{"config"});
}

TEST_F(IniFileStoreTest, ReadsTheFileAfreshAndEditsItInPlace) {
    const std::string ini = path("Horavell.ini");
    putFile(ini, "; mine\r\n[DateTime]\r\nTweak millisecs = 12.7 \r\n\r\n[Other]\r\nx=1\r\n");
    ::chmod(ini.c_str(), 0640);
    EXPECT_EQ(store.readString(ini, "DateTime", "Tweak millisecs"), "12.7");

    // Changes the file behind the store's back. The next read must give 69, so the store may not
    // answer from text it read earlier.
    putFile(ini, "; mine\r\n[DateTime]\r\nTweak millisecs = 69 \r\n\r\n[Other]\r\nx=1\r\n");
    EXPECT_EQ(store.readString(ini, "DateTime", "Tweak millisecs"), "69");

    ASSERT_TRUE(writeKey(ini, "DateTime", "Last date/time", "45356.3368894676"));
    // The new key goes after the last key of its section, before the blank line, and takes the
    // file's CRLF ending. The spaces around 69 stay, since that line was not the one written.
    EXPECT_EQ(fileText(ini), "; mine\r\n[DateTime]\r\nTweak millisecs = 69 \r\n"
                             "Last date/time=45356.3368894676\r\n\r\n[Other]\r\nx=1\r\n");
    // An existing file keeps its own mode; 0600 is only for a file the store creates.
    EXPECT_EQ(mode(ini), 0640u);
    EXPECT_EQ(entries(), std::vector<std::string>{"Horavell.ini"});
}

TEST_F(IniFileStoreTest, CutsALongValueAt1023Characters) {
    const std::string ini = path("Horavell.ini");
    const std::string megabyte(1 << 20, '7');
    ASSERT_TRUE(writeKey(ini, "DateTime", "Tweak millisecs", megabyte));
    // Of 1,048,576 characters the first 1023 come back. The test fixes what a reader gets, not how
    // much of the value the file holds.
    EXPECT_EQ(store.readString(ini, "DateTime", "Tweak millisecs"), megabyte.substr(0, 1023));
}

TEST_F(IniFileStoreTest, KeepsTheBytesOfABinaryFile) {
    const std::string ini = path("Horavell.ini");
    std::string binary;
    for (int i = 0; i < 4096; ++i) {
        // As 251 is a prime, the values run through all of 0 to 250 again and again, so NUL, CR,
        // LF, brackets and bytes above 127 all occur.
        binary.push_back(static_cast<char>(i * 131 % 251));
    }
    putFile(ini, binary);
    ASSERT_TRUE(writeKey(ini, "Options", "Display Hints", "1"));
    const std::string written = fileText(ini);
    // The old bytes must stand unchanged at the front, with the new section added after them.
    EXPECT_EQ(written.substr(0, binary.size()), binary);
    EXPECT_EQ(store.readString(ini, "Options", "Display Hints"), "1");
}

TEST_F(IniFileStoreTest, WritesThroughASymbolicLinkAndKeepsTheLink) {
    fs::create_directory(path("dotfiles"));
    const std::string target = path("dotfiles/Horavell.ini");
    putFile(target, "[Options]\nDisplay Hints=1\n");
    const std::string ini = path("Horavell.ini");
    // The link's target is relative to the folder that holds the link, not to the working
    // directory, so resolving it from the wrong place would miss the file.
    fs::create_symlink("dotfiles/Horavell.ini", ini);

    ASSERT_TRUE(writeKey(ini, "Options", "Display Hints", "0"));
    // A rename onto the link's own path would put a regular file in its place and leave the target
    // with the old value.
    EXPECT_TRUE(fs::is_symlink(ini));
    EXPECT_EQ(fileText(target), "[Options]\nDisplay Hints=0\n");
    EXPECT_EQ(store.readString(ini, "Options", "Display Hints"), "0");
}

// A save's changes reach the file together: all of them, or, where one cannot be written, none.
TEST_F(IniFileStoreTest, ASaveWritesAllItsChangesOrNone) {
    const std::string ini = path("Horavell.ini");
    const std::string old = "[DateTime]\nTweak millisecs=12.7\n[Time checks]\nCount=2\n";
    putFile(ini, old);
    // The first two changes are valid and only the third has a line break in its name. A store
    // that wrote them one by one would already have put 69 in the file.
    EXPECT_FALSE(store.write(ini, {ProfileKeyChange{"DateTime", "Tweak millisecs", "69"},
                                   ProfileSectionChange{"Time checks", {{"Count", "0"}}},
                                   ProfileKeyChange{"Options", "Bad\nname", "1"}}));
    EXPECT_EQ(fileText(ini), old);

    ASSERT_TRUE(store.write(ini, {ProfileKeyChange{"DateTime", "Tweak millisecs", "69"},
                                  ProfileSectionChange{"Time checks", {{"Count", "0"}}},
                                  ProfileKeyChange{"Options", "Display Hints", "1"}}));
    // The section change swaps the keys under the existing header, and the section that was
    // missing is added at the end.
    EXPECT_EQ(fileText(ini), "[DateTime]\nTweak millisecs=69\n[Time checks]\nCount=0\n"
                             "[Options]\nDisplay Hints=1\n");
    EXPECT_EQ(store.readSection(ini, "time checks"), (std::vector<ProfileEntry>{{"Count", "0"}}));
    // A missing file reads as a section without entries, where readString gives no value.
    EXPECT_EQ(store.readSection(path("missing.ini"), "Time checks"), std::vector<ProfileEntry>{});
    EXPECT_EQ(entries(), std::vector<std::string>{"Horavell.ini"});
}

// The test runs as root, whom file modes do not stop; these failures stop root as well.
TEST_F(IniFileStoreTest, AFailedWriteReportsFailureAndLeavesTheFileAsItWas) {
    const std::string notADirectory = path("plain");
    putFile(notADirectory, "[Options]\n");
    // A plain file stands where a directory is needed, so the path cannot be opened or created
    // whatever the user's rights.
    EXPECT_FALSE(writeKey(notADirectory + "/Horavell.ini", "Options", "x", "1"));
    EXPECT_FALSE(writeKey(notADirectory + "/sub/Horavell.ini", "Options", "x", "1"));
    EXPECT_EQ(store.readString(notADirectory + "/Horavell.ini", "Options", "x"), std::nullopt);

    const std::string aDirectory = path("dir.ini");
    fs::create_directory(aDirectory);
    EXPECT_FALSE(writeKey(aDirectory, "Options", "x", "1"));
    EXPECT_TRUE(fs::is_directory(aDirectory));

    const std::string ini = path("Horavell.ini");
    const std::string old = "[Options]\nDisplay Hints=1\n";
    putFile(ini, old);
    // The name is refused for its line break, although the file itself could be written.
    EXPECT_FALSE(writeKey(ini, "Options", "Display\nHints", "0"));

    // A link to itself can never be resolved, so the save must give up and leave the link in
    // place.
    fs::create_symlink("loop.ini", path("loop.ini"));
    EXPECT_FALSE(writeKey(path("loop.ini"), "Options", "x", "1"));

    EXPECT_EQ(fileText(ini), old);
    EXPECT_EQ(entries(),
              (std::vector<std::string>{"Horavell.ini", "dir.ini", "loop.ini", "plain"}));
    EXPECT_EQ(fileText(notADirectory), "[Options]\n");
}

// Nothing but a regular file is read or replaced. A FIFO would block the open until a writer
// came; the alarm turns such a hang into a failure.
TEST_F(IniFileStoreTest, ASpecialFileAtThePathGivesTheReadAndWriteErrors) {
    ASSERT_EQ(::mkfifo(path("fifo.ini").c_str(), 0600), 0);
    fs::create_symlink("fifo.ini", path("link-to-fifo.ini"));
    // A device of the test's own, the terminal side of a pseudo-terminal: a store that lost its
    // check would put a file in its place in /dev/pts, which refuses new files, never in /dev.
    const int terminal = ::posix_openpt(O_RDWR | O_NOCTTY);
    ASSERT_GE(terminal, 0);
    // The terminal side cannot be opened until it has been granted and unlocked.
    ASSERT_EQ(::grantpt(terminal), 0);
    ASSERT_EQ(::unlockpt(terminal), 0);
    // ptsname may return a buffer that a later call overwrites, so the name is copied at once.
    const std::string device = ::ptsname(terminal);
    ASSERT_EQ(fs::status(device).type(), fs::file_type::character);
    fs::create_symlink(device, path("device.ini"));
    fs::create_directory(path("folder.ini"));
    // Binding a Unix socket to a path creates the socket file that the loop below tries to read
    // and write.
    const int listener = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const std::string socketPath = path("socket.ini");
    // Strictly less, so that a zero byte is left after the path. copy adds no terminator; the
    // zeroed structure supplies it.
    ASSERT_LT(socketPath.size(), sizeof(address.sun_path));
    socketPath.copy(address.sun_path, socketPath.size());
    ASSERT_EQ(::bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof(address)), 0);
    ASSERT_EQ(::listen(listener, 1), 0);

    ::alarm(10);
    for (const char* name :
         {"fifo.ini", "link-to-fifo.ini", "device.ini", "folder.ini", "socket.ini"}) {
        EXPECT_EQ(store.readString(path(name), "Options", "Display Hints"), std::nullopt) << name;
        EXPECT_FALSE(writeKey(path(name), "Options", "Display Hints", "1")) << name;
    }
    ::alarm(0);
    ::close(listener);
    // Checked while the terminal is still open, because its entry in /dev/pts goes away once the
    // controlling side is closed.
    EXPECT_EQ(fs::status(device).type(), fs::file_type::character);
    ::close(terminal);
    EXPECT_EQ(fs::status(path("fifo.ini")).type(), fs::file_type::fifo);
    // is_symlink looks at the link itself, so it holds even now that the device behind it is gone.
    EXPECT_TRUE(fs::is_symlink(path("device.ini")));
    EXPECT_EQ(fs::status(path("socket.ini")).type(), fs::file_type::socket);
    EXPECT_EQ(entries(), (std::vector<std::string>{"device.ini", "fifo.ini", "folder.ini",
                                                   "link-to-fifo.ini", "socket.ini"}));
}

// A file without write permission for its owner is read-only, for every user root included, as
// the read-only attribute is on Windows: the rename would otherwise replace it unasked.
TEST_F(IniFileStoreTest, AReadOnlyFileIsNeverReplaced) {
    const std::string old = "[DateTime]\nTweak millisecs=12.7\n";
    // All three modes lack the owner's write bit. 0466 lets group and others write, which shows
    // that the owner's bit alone decides.
    for (const unsigned readOnly : {0444u, 0400u, 0466u}) {
        const std::string ini = path("Horavell.ini");
        putFile(ini, old);
        ::chmod(ini.c_str(), readOnly);
        EXPECT_EQ(store.readString(ini, "DateTime", "Tweak millisecs"), "12.7");
        EXPECT_FALSE(writeKey(ini, "DateTime", "Tweak millisecs", "-5000")) << readOnly;
        EXPECT_EQ(fileText(ini), old);
        EXPECT_EQ(mode(ini), readOnly);

        // Going through a link must not get round the read-only mode of the file behind it.
        fs::create_symlink("Horavell.ini", path("link.ini"));
        EXPECT_FALSE(writeKey(path("link.ini"), "DateTime", "Tweak millisecs", "1"));
        EXPECT_EQ(fileText(ini), old);
        fs::remove(path("link.ini"));
        // Removed so that the next round can create the file again: a plain user could not open a
        // read-only one for writing.
        fs::remove(ini);
    }
    EXPECT_EQ(entries(), std::vector<std::string>{});
}

// Folder modes do not stop root; the reliability suite runs these tests as a plain user too.
TEST_F(IniFileStoreTest, AReadOnlyFolderFailsEverySaveOfAPlainUser) {
    if (::geteuid() == 0) {
        GTEST_SKIP() << "root may write into a read-only folder";
    }
    const std::string ini = path("locked/Horavell.ini");
    fs::create_directory(path("locked"));
    // Put in place before the folder is locked; afterwards a plain user could not create it.
    putFile(ini, "[DateTime]\nTweak millisecs=12.7\n");
    ::chmod(path("locked").c_str(), 0555);
    // Mode 0555 forbids new names in the folder, though the file inside can still be written. The
    // save must fail and not fall back on overwriting that file directly.
    EXPECT_FALSE(writeKey(ini, "DateTime", "Tweak millisecs", "-5000"));
    EXPECT_FALSE(writeKey(path("locked/new/Horavell.ini"), "DateTime", "x", "1"));
    ::chmod(path("locked").c_str(), 0700);
    // The folder is writable again by now, which the destructor needs to delete what is in it.
    EXPECT_EQ(fileText(ini), "[DateTime]\nTweak millisecs=12.7\n");
    // One entry means that the failed saves left nothing beside the file.
    EXPECT_EQ(std::distance(fs::directory_iterator(path("locked")), fs::directory_iterator()), 1);
}

// What a save killed halfway may leave beside the file is removed by the next save; a temporary
// file that a running save still holds, and the user's own files, are left alone.
TEST_F(IniFileStoreTest, ASaveRemovesTheTemporaryFilesOfSavesThatDied) {
    const std::string ini = path("Horavell.ini");
    putFile(ini, "[DateTime]\nTweak millisecs=12.7\n");
    // Near misses of the temporary name: one has another suffix, one lacks the leading dot, one
    // has seven characters after the dash where the real names have six, and one belongs to
    // another file.
    const std::vector<std::string> mine = {"Horavell.ini.backup", "Horavell.ini.save-a1B2c3",
                                           ".Horavell.ini.save-a1B2c3x", ".Other.ini.save-a1B2c3"};
    for (const std::string& name : mine) {
        putFile(path(name), "kept");
    }
    // Leftovers of two kinds: one cut off in the middle of its text and one still empty.
    putFile(path(".Horavell.ini.save-a1B2c3"), "[DateTime]\nTweak");
    putFile(path(".Horavell.ini.save-Zz9Yy8"), "");
    putFile(path(".Horavell.ini.save-busy00"), "[DateTime]\n");
    const int busy = ::open(path(".Horavell.ini.save-busy00").c_str(), O_RDONLY);
    // A flock lock belongs to this opening of the file, so the store meets it when it opens the
    // file itself, even within the same process.
    ASSERT_EQ(::flock(busy, LOCK_EX), 0);

    ASSERT_TRUE(writeKey(ini, "DateTime", "Tweak millisecs", "69"));
    ::close(busy);
    std::vector<std::string> expected = mine;
    expected.push_back(".Horavell.ini.save-busy00");
    expected.push_back("Horavell.ini");
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(entries(), expected);
    EXPECT_EQ(fileText(ini), "[DateTime]\nTweak millisecs=69\n");
}

// A file size limit makes the disk "full" halfway through the new text.
TEST_F(IniFileStoreTest, AFullDiskLeavesTheOldFileWhole) {
    const std::string ini = path("Horavell.ini");
    const std::string old = "[DateTime]\nTweak millisecs=12.7\n";
    putFile(ini, old);

    rlimit saved{};
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &saved), 0);
    // Going over the limit raises SIGXFSZ, which ends the process by default. Ignored, it lets the
    // write fail with an error that the store can report.
    const auto previousHandler = std::signal(SIGXFSZ, SIG_IGN);
    rlimit limited = saved;
    // The new text has 33 bytes, so 16 lets part of it through. Only the soft limit is lowered,
    // which lets a plain user raise it again.
    limited.rlim_cur = 16;
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &limited), 0);
    // The result is kept and checked only after the limit and the handler are restored, so that
    // output from a failed check does not run into the limit.
    const bool written = writeKey(ini, "DateTime", "Tweak millisecs", "-5000");
    ::setrlimit(RLIMIT_FSIZE, &saved);
    std::signal(SIGXFSZ, previousHandler);

    EXPECT_FALSE(written);
    EXPECT_EQ(fileText(ini), old);
    EXPECT_EQ(entries(), std::vector<std::string>{"Horavell.ini"});
}

} // namespace
} // namespace horavell
