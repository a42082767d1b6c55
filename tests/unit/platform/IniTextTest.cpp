/*
 * Tests the INI functions on strings alone, with no file involved: iniRead, iniSection, iniWrite
 * and iniReplaceSection. Reading must cope with untidy text, and the first section and first key
 * of a name win. Writing must change no more than the lines concerned and keep comments, spacing,
 * line endings and a byte-order mark. The two sides are tied together: what was written must read
 * back as given, and names or values that could not do so are refused with no result.
 */
#include "platform/linux/IniText.h"

#include "tests/support/NamedCases.h"

#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace horavell {
namespace {

using test::operator<<;

// A file as a user might leave it: a key before any section, comments, blank lines, odd spacing,
// lines without "=", a repeated section and a repeated key.
const std::string Messy = "stray=before any section\n"
                          "; Horavell settings\n"
                          "\n"
                          "  [ DateTime ]  ; the rate\n"
                          "Tweak millisecs =  12.7  \n"
                          "tweak MILLISECS=99\n"
                          "just a line\n"
                          "\t;Drift=5\n"
                          "\n"
                          "[Calib. Dlg\n"
                          "Drift=0x1F\n"
                          "Quoted=\"1\"\n"
                          "Equals=a=b\n"
                          "Empty=\n"
                          "[datetime]\n"
                          "Last date/time=1\n"
                          "[\xC3\x84nderung]\n"
                          "\xC3\xA4=1\n";

// No value means the key must not be found; an empty string means it is there with nothing after
// the "=".
struct ReadCase {
    std::string section;
    std::string key;
    std::optional<std::string> value;
};

// googletest prints a parameter with the operator it finds in the type's own namespace. The output
// names section and key, and leaves out the expected value.
std::ostream& operator<<(std::ostream& out, const ReadCase& row) {
    return out << test::shownText(row.section) << " " << test::shownText(row.key);
}

class IniReadTest : public testing::TestWithParam<ReadCase> {};

TEST_P(IniReadTest, FindsTheFirstMatchingKeyOfTheFirstMatchingSection) {
    const ReadCase& c = GetParam();
    EXPECT_EQ(iniRead(Messy, c.section, c.key), c.value) << c.section << "/" << c.key;
}

// The Messy text sets the rules here: spaces inside the brackets and text after them are ignored,
// and a header without its closing bracket still opens a section. Quotes belong to the value, and
// a line is split at its first "=", so "Equals=a=b" gives "a=b".
INSTANTIATE_TEST_SUITE_P(Messy, IniReadTest,
                         testing::Values(ReadCase{"DateTime", "Tweak millisecs", "12.7"},
                                         ReadCase{"DATETIME", "tweak Millisecs", "12.7"},
                                         // The later section of the same name is not looked at.
                                         ReadCase{"DateTime", "Last date/time", std::nullopt},
                                         ReadCase{"DateTime", "stray", std::nullopt},
                                         ReadCase{"DateTime", "just a line", std::nullopt},
                                         ReadCase{"DateTime", ";Drift", std::nullopt},
                                         ReadCase{"DateTime", "Drift", std::nullopt},
                                         ReadCase{"Calib. Dlg", "Drift", "0x1F"},
                                         ReadCase{"Calib. Dlg", "Quoted", "\"1\""},
                                         ReadCase{"Calib. Dlg", "Equals", "a=b"},
                                         ReadCase{"Calib. Dlg", "Empty", ""},
                                         ReadCase{"Options", "Drift", std::nullopt},
                                         // Case is folded for ASCII letters only.
                                         ReadCase{"\xC3\x84nderung", "\xC3\xA4", "1"},
                                         ReadCase{"\xC3\xA4nderung", "\xC3\xA4", std::nullopt}));

TEST(IniReadTest, ReadsLinesEndedByCrLfAndTheLastLineWithoutEnding) {
    const std::string text = "[Options]\r\nAuto Closedown = 1 \r\nDisplay Hints=0";
    EXPECT_EQ(iniRead(text, "Options", "Auto Closedown"), "1");
    EXPECT_EQ(iniRead(text, "options", "display hints"), "0");
    // A lone CR at the very end of the text ends the line and must not become part of the value.
    EXPECT_EQ(iniRead("[A]\na=1\r", "A", "a"), "1");
    EXPECT_EQ(iniRead("[A]\ra=1\r[B]\rb=2", "B", "b"), "2");
    EXPECT_EQ(iniRead("[A]\ra=1\r[B]\rb=2", "A", "a"), "1");
    EXPECT_EQ(iniRead("", "Options", "Display Hints"), std::nullopt);
    // The length is given because the text starts with a NUL, at which a plain C string would end.
    EXPECT_EQ(iniRead(std::string("\0\xFF[\n=\n", 6), "Options", "Display Hints"), std::nullopt);
}

// before and after are whole files, so a stray change on another line fails the row too.
struct WriteCase {
    std::string name;
    std::string before;
    std::string section, key, value;
    std::string after;
};

class IniWriteTest : public testing::TestWithParam<WriteCase> {};

TEST_P(IniWriteTest, ChangesOnlyTheKeysLine) {
    const WriteCase& c = GetParam();
    EXPECT_EQ(iniWrite(c.before, c.section, c.key, c.value), c.after);
    // Reads the expected text, which also catches a row whose own "after" would not give the value
    // back.
    EXPECT_EQ(iniRead(c.after, c.section, c.key), c.value);
}

// Replacing keeps the line up to its "=" as written and drops the spaces around the old value: "
// auto closedown =  0 " becomes " auto closedown =1". New lines take the ending of the file's
// first line. In the last row that is a CR, but an LF follows directly: "b=2" with CR alone would
// join with it into one CRLF and swallow the blank line, so the added line ends in CRLF.
INSTANTIATE_TEST_SUITE_P(
    Edits, IniWriteTest,
    testing::Values(
        WriteCase{"NewFile", "", "DateTime", "Tweak millisecs", "0",
                  "[DateTime]\nTweak millisecs=0\n"},
        WriteCase{"ReplacesTheValueKeepingTheNameAsWritten",
                  "[options]\r\n auto closedown =  0 \r\n", "Options", "Auto Closedown", "1",
                  "[options]\r\n auto closedown =1\r\n"},
        WriteCase{"AddsAKeyBeforeTheBlankLinesAndCommentsThatLeadToTheNextSection",
                  "[A]\na=1\nloose line\n\n; about B\n[B]\nb=2\n", "a", "c", "3",
                  "[A]\na=1\nloose line\nc=3\n\n; about B\n[B]\nb=2\n"},
        WriteCase{"AddsAKeyToASectionWithoutKeys", "[A]\n[B]\n", "A", "x", "1", "[A]\nx=1\n[B]\n"},
        WriteCase{"KeepsAValueBeforeACarriageReturnThatEndsTheText", "[A]\r\na=1\r", "A", "b", "2",
                  "[A]\r\na=1\r\nb=2\r\n"},
        WriteCase{"AddsAKeyAfterALastLineWithoutEnding", "[A]\na=1", "A", "b", "2",
                  "[A]\na=1\nb=2\n"},
        WriteCase{"AppendsASectionInTheFilesLineEndings", "; c\r\n[A]\r\na=1", "B", "b", "2",
                  "; c\r\n[A]\r\na=1\r\n[B]\r\nb=2\r\n"},
        WriteCase{"WritesTheFirstOfTwoSectionsOfOneName", "[A]\na=1\n[A]\na=2\n", "A", "a", "3",
                  "[A]\na=3\n[A]\na=2\n"},
        WriteCase{"WritesTheFirstOfTwoKeysOfOneName", "[A]\na=1\nA=2\n", "A", "a", "3",
                  "[A]\na=3\nA=2\n"},
        WriteCase{"LeavesKeysBeforeAnySectionAlone", "x=1\n", "S", "x", "2", "x=1\n[S]\nx=2\n"},
        WriteCase{"KeepsWhatFollowsTheValuesLine", "[A]\na=1\n\n;end", "A", "a", "",
                  "[A]\na=\n\n;end"},
        WriteCase{"TakesAValueAsItStands", "[A]\n", "A", "q", "\"x\" = ;y", "[A]\nq=\"x\" = ;y\n"},
        // Classic Mac OS and some editors end lines with a CR alone.
        WriteCase{"ReplacesAValueInAFileOfCrEndings", "[A]\ra=1\rb=2\r", "A", "a", "3",
                  "[A]\ra=3\rb=2\r"},
        WriteCase{"AddsKeysAndSectionsInCrEndings", "[A]\ra=1", "B", "b", "2",
                  "[A]\ra=1\r[B]\rb=2\r"},
        WriteCase{"KeepsABlankLineOfAnotherEndingAfterAnAddedKey", "[A]\ra=1\n\n[B]\r", "A", "b",
                  "2", "[A]\ra=1\nb=2\r\n\n[B]\r"}),
    test::caseName);

TEST(IniWriteTest, RefusesNamesAndValuesThatWouldNotReadBack) {
    struct Case {
        std::string section, key, value;
    };
    // Each case would be read as something else: outer spaces are trimmed, "]" closes the header,
    // "=" splits the name early, "[" starts a section and ";" a comment. A line break in a value
    // could even bring in a whole section, as the last case tries.
    for (const Case& c :
         {Case{"", "k", "v"}, Case{" S", "k", "v"}, Case{"S ", "k", "v"}, Case{"S]", "k", "v"},
          Case{"a\nb", "k", "v"}, Case{"S", "", "v"}, Case{"S", "k\t", "v"}, Case{"S", "a=b", "v"},
          Case{"S", "[k", "v"}, Case{"S", ";k", "v"}, Case{"S", "k\r", "v"}, Case{"S", "k", "a\nb"},
          Case{"S", "k", "a\rb"}, Case{"S", "k", "\n[Options]\nx=1"}}) {
        EXPECT_EQ(iniWrite("[S]\nk=1\n", c.section, c.key, c.value), std::nullopt)
            << c.section << "/" << c.key << "=" << c.value;
    }
}

TEST(IniSectionTest, ReadsASectionsKeysInOrderEachNameOnce) {
    // "Last date/time" is absent because it stands in the second section of that name, and the 99
    // because it repeats a key.
    EXPECT_EQ(iniSection(Messy, "datetime"),
              (std::vector<ProfileEntry>{{"Tweak millisecs", "12.7"}}));
    // "B=4" repeats "b" in another case, so the first value, 2, stays. The order is that of the
    // file, not of the alphabet.
    EXPECT_EQ(iniSection("[A]\r\nb = 2 \r\n;c=3\r\na=1\r\nB=4\r\n[C]\r\nc=5\r\n[A]\r\nd=6", "a"),
              (std::vector<ProfileEntry>{{"b", "2"}, {"a", "1"}}));
    EXPECT_EQ(iniSection(Messy, "Nothing"), std::vector<ProfileEntry>{});
}

struct SectionCase {
    std::string name;
    std::string before;
    std::vector<ProfileEntry> entries;
    std::string after;
};

class IniReplaceSectionTest : public testing::TestWithParam<SectionCase> {};

TEST_P(IniReplaceSectionTest, ReplacesTheKeysAndKeepsEveryOtherLine) {
    const SectionCase& c = GetParam();
    EXPECT_EQ(iniReplaceSection(c.before, "Time checks", c.entries), c.after);
    // Compares the list in order, so the entries must be written in the order they were given.
    EXPECT_EQ(iniSection(c.after, "Time checks"), c.entries);
}

// The old keys go, while the header as the user wrote it and the comment below the keys stay. An
// empty list still creates the section, with its header alone.
INSTANTIATE_TEST_SUITE_P(
    Sections, IniReplaceSectionTest,
    testing::Values(
        SectionCase{"NewFile", "", {{"Count", "0"}}, "[Time checks]\nCount=0\n"},
        SectionCase{"FewerKeysThanBefore",
                    "[DateTime]\r\nx=1\r\n[time checks]\r\nCount=2\r\nCheck 2 PC time=5\r\n"
                    "; mine\r\n\r\n[Options]\r\ny=2\r\n",
                    {{"Count", "1"}},
                    "[DateTime]\r\nx=1\r\n[time checks]\r\nCount=1\r\n; mine\r\n\r\n"
                    "[Options]\r\ny=2\r\n"},
        SectionCase{"AtTheEndWithoutALastLineEnding",
                    "[Time checks]\rCount=1",
                    {{"A", "1"}, {"B", "2"}},
                    "[Time checks]\rA=1\rB=2\r"},
        SectionCase{
            "AddedAfterALastLineWithoutEnding", "[A]\na=1", {}, "[A]\na=1\n[Time checks]\n"}),
    test::caseName);

TEST(IniReplaceSectionTest, RefusesEntriesThatWouldNotReadBack) {
    // In the last list "Count" and "count" are one name to a reader, so the second value could
    // never be read back.
    for (const std::vector<ProfileEntry>& entries :
         {std::vector<ProfileEntry>{{"a=b", "1"}}, std::vector<ProfileEntry>{{"a", "1\r2"}},
          std::vector<ProfileEntry>{{"Count", "1"}, {"count", "2"}}}) {
        EXPECT_EQ(iniReplaceSection("[Time checks]\n", "Time checks", entries), std::nullopt);
    }
    // The section name is checked even when there are no entries to write.
    EXPECT_EQ(iniReplaceSection("", "a]", {}), std::nullopt);
}

// Windows Notepad and other editors start a UTF-8 file with a byte-order mark.
TEST(IniTextTest, ReadsPastAByteOrderMarkAndKeepsItOnWriting) {
    const std::string bom = "\xEF\xBB\xBF";
    const std::string text = bom + "[DateTime]\r\nTweak millisecs=42\r\n";
    // Unless the mark is skipped, the first line does not start with "[" and the whole section is
    // missed.
    EXPECT_EQ(iniRead(text, "DateTime", "Tweak millisecs"), "42");
    EXPECT_EQ(iniWrite(text, "DateTime", "Tweak millisecs", "-5000"),
              bom + "[DateTime]\r\nTweak millisecs=-5000\r\n");
    EXPECT_EQ(iniWrite(text, "DateTime", "Last date/time", "1"),
              bom + "[DateTime]\r\nTweak millisecs=42\r\nLast date/time=1\r\n");
    // Skipping the mark does not make the first line part of a section: a key before any header is
    // still not found.
    EXPECT_EQ(iniRead(bom + "Tweak millisecs=1\n[DateTime]\n", "DateTime", "Tweak millisecs"),
              std::nullopt);
    // A file that holds only the mark gets its first section right after it.
    EXPECT_EQ(iniWrite(bom, "Options", "Display Hints", "1"), bom + "[Options]\nDisplay Hints=1\n");
    // Only the start of the file is looked at: a mark further on is part of its line.
    EXPECT_EQ(iniRead("[A]\n" + bom + "[B]\nb=1\n", "B", "b"), std::nullopt);
}

TEST(IniWriteTest, KeepsEveryOtherEntryOfAMessyFile) {
    const std::string edited = *iniWrite(Messy, "datetime", "TWEAK MILLISECS", "-5000");
    // The eight characters are the old value with two spaces on each side; nothing else in the
    // text may differ.
    EXPECT_EQ(edited, std::string(Messy).replace(Messy.find("  12.7  "), 8, "-5000"));

    const std::string added = *iniWrite(Messy, "Calib. Dlg", "Period", "1");
    // "[datetime]" in small letters matches only the later header, which directly follows the last
    // key of "Calib. Dlg", so the new key belongs right before it.
    EXPECT_EQ(added, std::string(Messy).insert(Messy.find("[datetime]"), "Period=1\n"));
    EXPECT_EQ(iniRead(added, "Calib. Dlg", "Drift"), "0x1F");
}

} // namespace
} // namespace horavell
