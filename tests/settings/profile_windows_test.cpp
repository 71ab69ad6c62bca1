// The settings file through the Windows file calls. This file includes the platform header
// ahead of the profile functions and calls them: their names must survive the platform's
// macros (it defines GetProfileString, WriteProfileString and ReplaceFile as its own).
#include <windows.h>

#include "profile.h"
#include "test_support.h"

#include <gtest/gtest.h>

#include <vector>

namespace fs = std::filesystem;

namespace {

// Opens the file as another program would, with the given sharing; the handle closes with it.
class OpenedElsewhere {
public:
    OpenedElsewhere(const std::string& path, DWORD sharing)
        : m_handle(::CreateFileA(path.c_str(), GENERIC_READ, sharing, nullptr, OPEN_EXISTING,
                                 FILE_ATTRIBUTE_NORMAL, nullptr))
    {
    }
    ~OpenedElsewhere()
    {
        if (m_handle != INVALID_HANDLE_VALUE)
            ::CloseHandle(m_handle);
    }
    OpenedElsewhere(const OpenedElsewhere&) = delete;
    OpenedElsewhere& operator=(const OpenedElsewhere&) = delete;

    bool IsOpen() const { return m_handle != INVALID_HANDLE_VALUE; }

private:
    HANDLE m_handle;
};

// A new file, or a file without any line ending, gets the system's own: CRLF here.
TEST(ProfileWindows, NewLinesAreCrLfOnWindows)
{
    ScratchDir dir;
    const std::string path = dir.file("system.ini");
    ASSERT_TRUE(WriteProfileValue(path, "videoparam", "ytxy", "VISCA"));
    EXPECT_EQ(ReadText(path), "[videoparam]\r\nytxy=VISCA\r\n");
    EXPECT_EQ(ReadProfileValue(path, "videoparam", "ytxy", "DEF"), "VISCA");

    WriteText(path, "[videoparam]");
    ASSERT_TRUE(WriteProfileValue(path, "videoparam", "baud", "2400"));
    EXPECT_EQ(ReadText(path), "[videoparam]\r\nbaud=2400\r\n");
}

// A file that came from elsewhere keeps its own line endings.
TEST(ProfileWindows, LfFileKeepsLfOnWindows)
{
    ScratchDir dir;
    const std::string path = dir.file("system.ini");
    WriteText(path, "[ports]\nCOM1=x\n");
    ASSERT_TRUE(WriteProfileValue(path, "videoparam", "ytxy", "VISCA"));
    EXPECT_EQ(ReadText(path), "[ports]\nCOM1=x\n[videoparam]\nytxy=VISCA\n");
}

// The new text takes the old file's place by one rename: a hard link to the old file still
// shows the old text, the file keeps its attributes, and no temporary file stays behind.
TEST(ProfileWindows, ReplacesTheFileByARenameThroughTheWindowsCalls)
{
    ScratchDir dir;
    const std::string path = dir.file("system.ini");
    WriteText(path, "[videoparam]\r\nytxy=VISCA\r\n");
    ASSERT_TRUE(::SetFileAttributesA(path.c_str(), FILE_ATTRIBUTE_HIDDEN));
    ASSERT_TRUE(::CreateHardLinkA(dir.file("old.ini").c_str(), path.c_str(), nullptr));

    ASSERT_TRUE(WriteProfileValue(path, "videoparam", "ytxy", "PELCO-D"));
    EXPECT_EQ(ReadText(path), "[videoparam]\r\nytxy=PELCO-D\r\n");
    EXPECT_EQ(ReadText(dir.file("old.ini")), "[videoparam]\r\nytxy=VISCA\r\n");
    EXPECT_NE(::GetFileAttributesA(path.c_str()) & FILE_ATTRIBUTE_HIDDEN, 0u);
    EXPECT_EQ(NamesIn(dir.path()), (std::vector<std::string>{"old.ini", "system.ini"}));
}

// A file that another program holds open, not sharing it for deletion, cannot be renamed over:
// the write fails, the old file stays as it was and the temporary file is removed.
TEST(ProfileWindows, FailedReplaceKeepsTheOldFileAndNoTemporary)
{
    ScratchDir dir;
    const std::string path = dir.file("system.ini");
    const std::string original = "[videoparam]\r\nytxy=VISCA\r\n";
    WriteText(path, original);
    {
        const OpenedElsewhere holder(path, FILE_SHARE_READ);
        ASSERT_TRUE(holder.IsOpen());
        EXPECT_FALSE(WriteProfileValue(path, "videoparam", "ytxy", "PELCO-D"));
    }
    EXPECT_EQ(ReadText(path), original);
    EXPECT_EQ(NamesIn(dir.path()), (std::vector<std::string>{"system.ini"}));
}

TEST(ProfileWindows, ReadOnlyFileIsRefused)
{
    ScratchDir dir;
    const std::string path = dir.file("system.ini");
    const std::string original = "[videoparam]\r\nytxy=VISCA\r\n";
    WriteText(path, original);
    ASSERT_TRUE(::SetFileAttributesA(path.c_str(), FILE_ATTRIBUTE_READONLY));
    EXPECT_FALSE(WriteProfileValue(path, "videoparam", "ytxy", "PELCO-D"));
    EXPECT_EQ(ReadText(path), original);
    EXPECT_EQ(ReadProfileValue(path, "videoparam", "ytxy", "DEF"), "VISCA");
    EXPECT_EQ(NamesIn(dir.path()), (std::vector<std::string>{"system.ini"}));
    ::SetFileAttributesA(path.c_str(), FILE_ATTRIBUTE_NORMAL); // so the scratch folder can go
}

// File names ignore case on Windows: "SYSTEM.INI" is the file "system.ini".
TEST(ProfileWindows, FileNameIgnoresCaseOnWindows)
{
    ScratchDir dir;
    WriteText(dir.file("system.ini"), "[videoparam]\r\nytxy=VISCA\r\n");
    ASSERT_TRUE(WriteProfileValue(dir.file("SYSTEM.INI"), "VideoParam", "YTXY", "PELCO-P"));
    EXPECT_EQ(ReadProfileValue(dir.file("System.Ini"), "videoparam", "ytxy", "DEF"), "PELCO-P");
    ASSERT_EQ(NamesIn(dir.path()).size(), 1u);
    EXPECT_EQ(ReadText(dir.file("system.ini")), "[videoparam]\r\nytxy=PELCO-P\r\n");
}

} // namespace
