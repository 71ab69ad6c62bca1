#include "profile.h"
#include "test_support.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <optional>
#include <utility>
#include <vector>

namespace fs = std::filesystem;

namespace {

// ---------------------------------------------------------------------------------------------
// Reading

struct ReadCase {
    const char* name;
    std::string file;
    const char* section;
    const char* key;
    const char* expected; // with the default "DEF"
    friend void PrintTo(const ReadCase& c, std::ostream* os) { *os << c.name; }
};

class ProfileRead : public ::testing::TestWithParam<ReadCase> {};

TEST_P(ProfileRead, ValueOrDefault)
{
    const ReadCase& c = GetParam();
    ScratchDir dir;
    const std::string path = dir.file("system.ini");
    WriteText(path, c.file);
    EXPECT_EQ(ReadProfileValue(path, c.section, c.key, "DEF"), c.expected);
}

const std::string k300(300, 'x');
const std::string k259(259, 'x');

INSTANTIATE_TEST_SUITE_P(Files, ProfileRead, ::testing::Values(
    ReadCase{"Plain", "[videoparam]\nytxy=VISCA\nportcom=COM5\n", "videoparam", "portcom", "COM5"},
    ReadCase{"SectionAndKeyIgnoreCase", "[VideoParam]\nYTXY=PELCO-D\n", "videoparam", "ytxy", "PELCO-D"},
    ReadCase{"ValueKeepsItsCase", "[videoparam]\nytxy=visca\n", "VIDEOPARAM", "Ytxy", "visca"},
    ReadCase{"BlanksAroundNamesAndValue", "  [ videoparam ]  \n\t ytxy  =  PELCO-P \t\n", "videoparam", "ytxy", "PELCO-P"},
    ReadCase{"QuotesDropped", "[a]\nk=\"two words\"\nj='x'\n", "a", "k", "two words"},
    ReadCase{"LoneQuoteKept", "[a]\nk=\"x\n", "a", "k", "\"x"},
    ReadCase{"EmptyValueIsNotDefault", "[videoparam]\nytxy=\n", "videoparam", "ytxy", ""},
    ReadCase{"CrLfLines", "[videoparam]\r\nytxy=VISCA\r\nbaud=2400\r\n", "videoparam", "ytxy", "VISCA"},
    ReadCase{"NoFinalLineEnding", "[videoparam]\nbaud=4800", "videoparam", "baud", "4800"},
    // A CR at the very end is the last line's ending, as the CR of a CRLF cut short.
    ReadCase{"LoneCrEndsTheLastLine", "[videoparam]\nbaud=4800\r", "videoparam", "baud", "4800"},
    ReadCase{"Utf8MarkBeforeFirstSection", "\xEF\xBB\xBF[videoparam]\nbaud=4800\n", "videoparam", "baud", "4800"},
    ReadCase{"KeyOfAnotherSection", "[other]\nytxy=VISCA\n[videoparam]\nbaud=1\n", "videoparam", "ytxy", "DEF"},
    ReadCase{"KeyBeforeAnySection", "ytxy=VISCA\n[videoparam]\n", "videoparam", "ytxy", "DEF"},
    ReadCase{"MissingSection", "[other]\nytxy=VISCA\n", "videoparam", "ytxy", "DEF"},
    ReadCase{"CommentedOut", "[videoparam]\n;ytxy=VISCA\n  ; ytxy=PELCO-D\n", "videoparam", "ytxy", "DEF"},
    ReadCase{"LineWithoutEquals", "[videoparam]\nytxy\n", "videoparam", "ytxy", "DEF"},
    ReadCase{"DuplicateKeyFirstWins", "[videoparam]\nytxy=VISCA\nYTXY=PELCO-D\n", "videoparam", "ytxy", "VISCA"},
    ReadCase{"DuplicateSectionFirstWins", "[videoparam]\nbaud=2400\n[videoparam]\nbaud=4800\nytxy=VISCA\n",
             "videoparam", "ytxy", "DEF"},
    ReadCase{"GbkBytesAreNotFolded", "[\xC9\xE8\xD6\xC3]\nk=\xD6\xD0\n", "\xC9\xE8\xD6\xC3", "k", "\xD6\xD0"},
    ReadCase{"ValueCutTo259", "[a]\nk=" + k300 + "\n", "a", "k", k259.c_str()},
    ReadCase{"ValueOf259Kept", "[a]\nk=" + k259 + "\n", "a", "k", k259.c_str()},
    ReadCase{"BinaryFile", std::string("\x00\xFF[\x01\x02\n\x89PNG\r\n\x1A\n\x00\x00", 14), "videoparam", "ytxy", "DEF"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(ProfileReadBadFiles, DefaultsWithoutCrash)
{
    ScratchDir dir;
    const std::string def(300, 'd');
    EXPECT_EQ(ReadProfileValue(dir.file("missing.ini"), "a", "k", "COM3"), "COM3");
    EXPECT_EQ(ReadProfileValue(dir.file("missing.ini"), "a", "k", def), def.substr(0, 259));

    fs::create_directory(dir.path() / "folder.ini");
    EXPECT_EQ(ReadProfileValue(dir.file("folder.ini"), "a", "k", "COM3"), "COM3");

    // A 1 MiB line without a line ending, then the key: the key is still found after it.
    const std::string path = dir.file("long.ini");
    WriteText(path, "[a]\n" + std::string(1 << 20, 'z') + "\nk=v\n");
    EXPECT_EQ(ReadProfileValue(path, "a", "k", "DEF"), "v");
    WriteText(path, "[a]\nk=" + std::string(1 << 20, 'z'));
    EXPECT_EQ(ReadProfileValue(path, "a", "k", "DEF"), std::string(259, 'z'));
}

// ---------------------------------------------------------------------------------------------
// Writing: the whole file text afterwards

struct WriteCase {
    const char* name;
    std::optional<std::string> before; // nullopt: no file
    const char* section;
    const char* key;
    const char* value;
    std::string after;
    // Keys (section, key) that must read the same before and after the write.
    std::vector<std::pair<const char*, const char*>> unchanged = {};
    friend void PrintTo(const WriteCase& c, std::ostream* os) { *os << c.name; }
};

class ProfileWrite : public ::testing::TestWithParam<WriteCase> {};

TEST_P(ProfileWrite, FileTextAfterwards)
{
    const WriteCase& c = GetParam();
    ScratchDir dir;
    const std::string path = dir.file("system.ini");
    if (c.before)
        WriteText(path, *c.before);
    std::vector<std::string> others;
    for (const auto& [section, key] : c.unchanged)
        others.push_back(ReadProfileValue(path, section, key, "DEF"));
    ASSERT_TRUE(WriteProfileValue(path, c.section, c.key, c.value));
    EXPECT_EQ(ReadText(path), c.after);
    EXPECT_EQ(ReadProfileValue(path, c.section, c.key, "DEF"), c.value);
    for (std::size_t i = 0; i < c.unchanged.size(); ++i)
        EXPECT_EQ(ReadProfileValue(path, c.unchanged[i].first, c.unchanged[i].second, "DEF"), others[i])
            << c.unchanged[i].first << "/" << c.unchanged[i].second;
}

INSTANTIATE_TEST_SUITE_P(Files, ProfileWrite, ::testing::Values(
    WriteCase{"ReplacesInPlaceKeepingEverythingElse",
              "; camera settings\n\n[ports]\nCOM3=/dev/ttyUSB0\n\n[videoparam]\nytxy=NOSELECT\n; the port\nportcom=COM3\nextra=1\n\n[tail]\nz=9\n",
              "videoparam", "portcom", "COM7",
              "; camera settings\n\n[ports]\nCOM3=/dev/ttyUSB0\n\n[videoparam]\nytxy=NOSELECT\n; the port\nportcom=COM7\nextra=1\n\n[tail]\nz=9\n"},
    WriteCase{"ReplaceKeepsNameSpellingAndSpacing", "[VIDEOPARAM]\n  YTXY = VISCA  \n", "videoparam", "ytxy", "PELCO-P",
              "[VIDEOPARAM]\n  YTXY = PELCO-P\n"},
    WriteCase{"ReplacesFirstOfDuplicateKeys", "[a]\nk=1\nk=2\n", "a", "K", "3", "[a]\nk=3\nk=2\n"},
    WriteCase{"ReplacesLongerValueWithShorter", "[a]\nk=" + k300 + "\nj=2\n", "a", "k", "1", "[a]\nk=1\nj=2\n"},
    WriteCase{"AddsKeyAfterLastKeyOfSection",
              "[videoparam]\nytxy=VISCA\n\n; next one\n[ports]\nCOM1=/dev/ttyUSB1\n", "videoparam", "baud", "2400",
              "[videoparam]\nytxy=VISCA\nbaud=2400\n\n; next one\n[ports]\nCOM1=/dev/ttyUSB1\n"},
    WriteCase{"AddsKeyToEmptySection", "[videoparam]\n[ports]\n", "videoparam", "baud", "2400",
              "[videoparam]\nbaud=2400\n[ports]\n"},
    WriteCase{"AddsSectionAfterLastLineWithoutLineEnding", "[ports]\nCOM1=x", "videoparam", "ytxy", "VISCA",
              "[ports]\nCOM1=x\n[videoparam]\nytxy=VISCA\n"},
    WriteCase{"CommentedKeyIsNotReplaced", "[videoparam]\n;ytxy=VISCA\n", "videoparam", "ytxy", "PELCO-D",
              "[videoparam]\nytxy=PELCO-D\n;ytxy=VISCA\n"},
    WriteCase{"CrLfKeptOnReplace", "[videoparam]\r\nytxy=VISCA\r\nbaud=9600\r\n", "videoparam", "ytxy", "PELCO-D",
              "[videoparam]\r\nytxy=PELCO-D\r\nbaud=9600\r\n"},
    WriteCase{"CrLfUsedForAddedLines", "[ports]\r\nCOM1=x\r\n", "videoparam", "ytxy", "VISCA",
              "[ports]\r\nCOM1=x\r\n[videoparam]\r\nytxy=VISCA\r\n"},
    WriteCase{"CrLfUsedForAddedKey", "[videoparam]\r\nytxy=VISCA\r\n\r\n[x]\r\n", "videoparam", "baud", "2400",
              "[videoparam]\r\nytxy=VISCA\r\nbaud=2400\r\n\r\n[x]\r\n"},
    WriteCase{"EmptyValue", "[a]\nk=v\n", "a", "k", "", "[a]\nk=\n"},
    // A lone CR that ends the file ends its last line: the line is completed to CRLF, so it
    // reads the same after the write, and a damaged header there still names its section.
    WriteCase{"LoneCrAtTheEndAddingKey", "[a]\nk=1\r", "a", "j", "2", "[a]\nk=1\r\nj=2\n", {{"a", "k"}}},
    WriteCase{"LoneCrAtTheEndAddingSection", "[a]\r\nk=1\r", "b", "j", "2", "[a]\r\nk=1\r\n[b]\r\nj=2\r\n",
              {{"a", "k"}}},
    WriteCase{"LoneCrAtTheEndReplacingValue", "[a]\nk=1\r", "a", "k", "22", "[a]\nk=22\r"},
    WriteCase{"DamagedHeaderAtTheEnd", "[ports]\nCOM1=x\n[videoparam\r", "videoparam", "ytxy", "VISCA",
              "[ports]\nCOM1=x\n[videoparam\r\nytxy=VISCA\n", {{"ports", "COM1"}}}),
    [](const auto& info) { return std::string(info.param.name); });

// A value that reads the same as the stored one leaves the file untouched: neither its text
// nor its time of last change moves, however often it is written.
struct IdenticalCase {
    const char* name;
    const char* line;     // the key's line in the file
    const char* value;    // written three times
    const char* readBack; // what the key reads afterwards
    friend void PrintTo(const IdenticalCase& c, std::ostream* os) { *os << c.name; }
};

class ProfileIdenticalWrite : public ::testing::TestWithParam<IdenticalCase> {};

TEST_P(ProfileIdenticalWrite, LeavesTheFileUntouched)
{
    const IdenticalCase& c = GetParam();
    ScratchDir dir;
    const std::string path = dir.file("system.ini");
    const std::string original = std::string("[videoparam]\n") + c.line + "\nytxy=VISCA\n";
    WriteText(path, original);
    const auto lastYear = fs::last_write_time(path) - std::chrono::hours(24 * 365);
    fs::last_write_time(path, lastYear);
    for (int i = 0; i < 3; ++i)
        ASSERT_TRUE(WriteProfileValue(path, "videoparam", "baud", c.value));
    EXPECT_EQ(ReadText(path), original);
    EXPECT_EQ(fs::last_write_time(path), lastYear);
    EXPECT_EQ(ReadProfileValue(path, "videoparam", "baud", "DEF"), c.readBack);
}

INSTANTIATE_TEST_SUITE_P(Values, ProfileIdenticalWrite, ::testing::Values(
    IdenticalCase{"Plain", "baud=2400", "2400", "2400"},
    IdenticalCase{"LeadingBlank", "baud= 2400", " 2400", "2400"},
    IdenticalCase{"LeadingBlankOverPlain", "baud=2400", " 2400", "2400"},
    IdenticalCase{"TabsAndBlanksAround", "baud =\t2400  ", "\t 2400 ", "2400"},
    IdenticalCase{"QuotedOverPlain", "baud=2400", "\"2400\"", "2400"},
    IdenticalCase{"Empty", "baud=", "", ""},
    IdenticalCase{"BlanksOnlyOverEmpty", "baud=", "   ", ""}),
    [](const auto& info) { return std::string(info.param.name); });

// A write killed before its rename leaves its temporary file, named after the settings file, the
// writer's process id and a random number. The next write removes those of processes that have
// ended, and nothing else: not those of a writer still running, nor files of other names.
TEST(ProfileStaleTemporaries, RemovedOnceTheirWriterHasEnded)
{
    ScratchDir dir;
    const std::string path = dir.file("system.ini");
    WriteText(path, "[a]\nk=1\n");
    const unsigned long ended = EndedProcessId();
    ASSERT_NE(ended, 0u);
    const std::string endedId = std::to_string(ended);
    const std::string running = std::to_string(ThisProcessId());
    const std::vector<std::string> stale = {
        "system.ini." + endedId + ".0badf00d.tmp",
        "system.ini." + endedId + ".00000000.tmp",
    };
    std::vector<std::string> kept = {
        "system.ini",
        "system.ini." + running + ".12345678.tmp",      // its writer is still running
        "system.ini.tmp",
        "system.ini." + endedId + ".tmp",
        "system.ini." + endedId + ".0badf00.tmp",       // seven digits
        "system.ini." + endedId + ".0badf00d.tmp.bak",
        "system.ini.x" + endedId + ".0badf00d.tmp",
        "other.ini." + endedId + ".0badf00d.tmp",       // another file's
    };
    for (const auto& name : stale)
        WriteText(dir.file(name), "[a]\nk=");
    for (const auto& name : kept)
        if (name != "system.ini")
            WriteText(dir.file(name), "[a]\nk=");

    ASSERT_TRUE(WriteProfileValue(path, "a", "k", "2"));
    EXPECT_EQ(ReadText(path), "[a]\nk=2\n");
    std::sort(kept.begin(), kept.end());
    EXPECT_EQ(NamesIn(dir.path()), kept);
}

// Every refused write returns false and leaves the old file byte for byte as it was.
TEST(ProfileFailedWrite, LeavesOldFileIntact)
{
    ScratchDir dir;
    const std::string original = "[videoparam]\r\nytxy=VISCA\r\n";
    const std::string path = dir.file("system.ini");
    WriteText(path, original);

    EXPECT_FALSE(WriteProfileValue(path, "videoparam", "ytxy", "two\nlines"));
    EXPECT_FALSE(WriteProfileValue(path, "videoparam", "yt=xy", "v"));
    EXPECT_FALSE(WriteProfileValue(path, "video]param", "ytxy", "v"));
    EXPECT_FALSE(WriteProfileValue(path, "videoparam", "", "v"));
    EXPECT_EQ(ReadText(path), original);

    fs::create_directory(dir.path() / "folder.ini");
    EXPECT_FALSE(WriteProfileValue(dir.file("folder.ini"), "videoparam", "ytxy", "VISCA"));
    EXPECT_TRUE(fs::is_directory(dir.path() / "folder.ini"));
    EXPECT_FALSE(WriteProfileValue(dir.file("no/such/folder.ini"), "videoparam", "ytxy", "VISCA"));

    std::size_t entries = 0;
    for ([[maybe_unused]] const auto& entry : fs::directory_iterator(dir.path()))
        ++entries;
    EXPECT_EQ(entries, 2u); // system.ini and folder.ini, no temporary file
}

} // namespace
