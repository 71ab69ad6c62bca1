#include "files.h"
#include "profile.h"
#include "video_settings.h"

#include <gtest/gtest.h>

#include <optional>
#include <sys/stat.h>

namespace {

constexpr ProtocolSelection kNone{};
constexpr ProtocolSelection kVisca{true, false, false};
constexpr ProtocolSelection kPelcoD{false, true, false};
constexpr ProtocolSelection kPelcoP{false, false, true};

struct LoadCase {
    const char* name;
    std::optional<std::string> file; // nullopt: no system.ini
    const char* protocolText;
    const char* portText;
    const char* baudText;
    ProtocolSelection selection;
    int portNumber;
    friend void PrintTo(const LoadCase& c, std::ostream* os) { *os << c.name; }
};

class LoadVideoSettingsTest : public ::testing::TestWithParam<LoadCase> {};

TEST_P(LoadVideoSettingsTest, TextsFlagsAndPortNumber)
{
    const LoadCase& c = GetParam();
    ScratchDir dir;
    const std::string path = dir.file("system.ini");
    if (c.file)
        WriteText(path, *c.file);
    VideoSettings s;
    LoadVideoSettings(s, path);
    EXPECT_EQ(s.protocolText, c.protocolText);
    EXPECT_EQ(s.portText, c.portText);
    EXPECT_EQ(s.baudText, c.baudText);
    EXPECT_EQ(s.selection, c.selection);
    EXPECT_EQ(s.portNumber, c.portNumber);
    if (!c.file) {
        EXPECT_FALSE(std::filesystem::exists(path)) << "loading must not create the file";
    }
}

INSTANTIATE_TEST_SUITE_P(Files, LoadVideoSettingsTest, ::testing::Values(
    LoadCase{"NoFile", std::nullopt, "NOSELECT", "COM3", "9600", kNone, 3},
    LoadCase{"EmptySection", "[videoparam]\n", "NOSELECT", "COM3", "9600", kNone, 3},
    LoadCase{"AllThree", "[videoparam]\nytxy=PELCO-P\nportcom=COM12\nbaud=115200\n", "PELCO-P", "COM12", "115200", kPelcoP, 12},
    LoadCase{"PelcoD", "[VideoParam]\r\nYTXY=PELCO-D\r\nPortCom=COM1\r\n", "PELCO-D", "COM1", "9600", kPelcoD, 1},
    LoadCase{"Visca", "[videoparam]\nytxy=VISCA\n", "VISCA", "COM3", "9600", kVisca, 3},
    LoadCase{"ProtocolNameInLowerCase", "[videoparam]\nytxy=visca\n", "visca", "COM3", "9600", kNone, 3},
    LoadCase{"EmptyProtocol", "[videoparam]\nytxy=\n", "", "COM3", "9600", kNone, 3},
    LoadCase{"PortInLowerCase", "[videoparam]\nportcom=com5\n", "NOSELECT", "com5", "9600", kNone, 3},
    LoadCase{"PortOutOfRange", "[videoparam]\nportcom=COM13\n", "NOSELECT", "COM13", "9600", kNone, 3},
    LoadCase{"PortWithLeadingZero", "[videoparam]\nportcom=COM07\n", "NOSELECT", "COM07", "9600", kNone, 3},
    LoadCase{"UnknownBaudKeptAsText", "[videoparam]\nbaud=31250\n", "NOSELECT", "COM3", "31250", kNone, 3}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(LoadVideoSettingsBadFiles, GiveDefaults)
{
    ScratchDir dir;
    std::filesystem::create_directory(dir.path() / "folder.ini");
    const std::string binary = dir.file("binary.ini");
    WriteText(binary, std::string("\x7F" "ELF\x02\x01\x00\x00[videoparam]\x00ytxy=VISCA", 32));
    for (const std::string& path : {dir.file("folder.ini"), binary}) {
        VideoSettings s;
        LoadVideoSettings(s, path);
        EXPECT_EQ(s.protocolText, "NOSELECT") << path;
        EXPECT_EQ(s.portText, "COM3") << path;
        EXPECT_EQ(s.baudText, "9600") << path;
        EXPECT_EQ(s.selection, kNone) << path;
        EXPECT_EQ(s.portNumber, 3) << path;
    }
}

// The protocol box: every pick sets the flags from its own text, so no protocol stays
// selected after "NOSELECT" or an unknown text.
struct ProtocolPick {
    const char* text;
    ProtocolSelection selection;
};

TEST(SaveProtocol, FlagsFollowEveryPick)
{
    ScratchDir dir;
    const std::string path = dir.file("system.ini");
    VideoSettings s;
    LoadVideoSettings(s, path);
    const ProtocolPick picks[] = {
        {"VISCA", kVisca}, {"NOSELECT", kNone}, {"PELCO-D", kPelcoD}, {"PELCO-P", kPelcoP},
        {"VISCA", kVisca}, {"pelco-d", kNone},  {"PELCO-P", kPelcoP}, {"", kNone},
    };
    for (const ProtocolPick& pick : picks) {
        SaveProtocol(s, pick.text, path);
        EXPECT_EQ(s.selection, pick.selection) << pick.text;
        EXPECT_EQ(s.protocolText, pick.text);
        EXPECT_EQ(ReadProfileValue(path, "videoparam", "ytxy", "DEF"), pick.text);
    }
    EXPECT_EQ(ReadText(path), "[videoparam]\nytxy=\n");
}

TEST(SavePort, PortNumberFollowsTheBox)
{
    ScratchDir dir;
    const std::string path = dir.file("system.ini");
    VideoSettings s;
    LoadVideoSettings(s, path);

    // The first pick creates the file with the section and that one key.
    SavePort(s, "COM7", path);
    EXPECT_EQ(ReadText(path), "[videoparam]\nportcom=COM7\n");
    EXPECT_EQ(s.portText, "COM7");
    EXPECT_EQ(s.portNumber, 7);

    // A text that names no port 1-12 is written but leaves the number.
    for (const char* text : {"COM13", "com5", "COM0", "USB0", ""}) {
        SavePort(s, text, path);
        EXPECT_EQ(s.portNumber, 7) << text;
        EXPECT_EQ(s.portText, text);
    }
    SavePort(s, "COM12", path);
    EXPECT_EQ(s.portNumber, 12);
}

TEST(SaveVideoSettings, NextStartReadsTheChoicesBack)
{
    ScratchDir dir;
    const std::string path = dir.file("system.ini");
    WriteText(path, "; written by hand\r\n[ports]\r\nCOM4=/dev/ttyUSB0\r\n");
    VideoSettings s;
    LoadVideoSettings(s, path);
    SaveBaud(s, "2400", path);
    SavePort(s, "COM4", path);
    SaveProtocol(s, "PELCO-D", path);
    EXPECT_EQ(s.baudText, "2400");
    EXPECT_EQ(ReadText(path),
              "; written by hand\r\n[ports]\r\nCOM4=/dev/ttyUSB0\r\n[videoparam]\r\nbaud=2400\r\nportcom=COM4\r\nytxy=PELCO-D\r\n");

    VideoSettings restarted;
    LoadVideoSettings(restarted, path);
    EXPECT_EQ(restarted.protocolText, "PELCO-D");
    EXPECT_EQ(restarted.selection, kPelcoD);
    EXPECT_EQ(restarted.portNumber, 4);
    EXPECT_EQ(restarted.baudText, "2400");
}

// A read-only file: the choice still takes effect for this run, the file keeps its text.
TEST(SaveVideoSettings, ReadOnlyFileChangesOnlyMemory)
{
    ScratchDir dir;
    const std::string path = dir.file("system.ini");
    const std::string original = "[videoparam]\nytxy=VISCA\nportcom=COM2\n";
    WriteText(path, original);
    ::chmod(path.c_str(), 0444);
    VideoSettings s;
    LoadVideoSettings(s, path);
    SaveProtocol(s, "NOSELECT", path);
    SavePort(s, "COM9", path);
    SaveBaud(s, "4800", path);
    EXPECT_EQ(s.selection, kNone);
    EXPECT_EQ(s.portNumber, 9);
    EXPECT_EQ(s.baudText, "4800");
    EXPECT_EQ(ReadText(path), original);
}

} // namespace
