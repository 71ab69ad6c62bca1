// The settings file on POSIX systems: permissions (also as another user), hard and symbolic
// links, resource limits, processes, and the LF of lines added to a file that has none.
#include "profile.h"
#include "test_support.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <thread>
#include <vector>

#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>

namespace fs = std::filesystem;

namespace {

std::vector<std::string> NamesIn(const fs::path& folder)
{
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

TEST(ProfileReadBadFiles, UnreadableFileGivesDefault)
{
    ScratchDir dir;
    const std::string path = dir.file("system.ini");
    WriteText(path, "[a]\nk=v\n");
    ::chmod(path.c_str(), 0);
    ::chmod(dir.path().c_str(), 0755);
    EXPECT_EQ(RunUnprivileged([&] { return ReadProfileValue(path, "a", "k", "DEF") == "DEF" ? 0 : 1; }), 0);
}

// A new file, or a file without any line ending, gets the system's own: LF here.
TEST(ProfileWrite, NewLinesAreLfOnPosix)
{
    ScratchDir dir;
    const std::string path = dir.file("system.ini");
    ASSERT_TRUE(WriteProfileValue(path, "videoparam", "ytxy", "VISCA"));
    EXPECT_EQ(ReadText(path), "[videoparam]\nytxy=VISCA\n");

    WriteText(path, "[videoparam]");
    ASSERT_TRUE(WriteProfileValue(path, "videoparam", "baud", "2400"));
    EXPECT_EQ(ReadText(path), "[videoparam]\nbaud=2400\n");
    EXPECT_EQ(ReadProfileValue(path, "videoparam", "baud", "DEF"), "2400");
}

// The new text replaces the file by a rename: a hard link to the old file still shows the old
// text, the file keeps its permissions, and no temporary file stays behind.
TEST(ProfileAtomicWrite, ReplacesByRenameAndLeavesNoTemporaryFile)
{
    ScratchDir dir;
    const std::string path = dir.file("system.ini");
    WriteText(path, "[videoparam]\nytxy=VISCA\n");
    ::chmod(path.c_str(), 0640);
    fs::create_hard_link(path, dir.path() / "old.ini");

    ASSERT_TRUE(WriteProfileValue(path, "videoparam", "ytxy", "PELCO-D"));
    EXPECT_EQ(ReadText(path), "[videoparam]\nytxy=PELCO-D\n");
    EXPECT_EQ(ReadText(dir.file("old.ini")), "[videoparam]\nytxy=VISCA\n");
    EXPECT_EQ(fs::status(path).permissions(), fs::perms(0640));
    EXPECT_EQ(NamesIn(dir.path()), (std::vector<std::string>{"old.ini", "system.ini"}));
}

TEST(ProfileAtomicWrite, WritesThroughSymbolicLink)
{
    ScratchDir dir;
    WriteText(dir.file("real.ini"), "[a]\nk=1\n");
    fs::create_symlink("real.ini", dir.path() / "system.ini");
    ASSERT_TRUE(WriteProfileValue(dir.file("system.ini"), "a", "k", "2"));
    EXPECT_TRUE(fs::is_symlink(dir.path() / "system.ini"));
    EXPECT_EQ(ReadText(dir.file("real.ini")), "[a]\nk=2\n");
}

// Writes killed at many different moments: the file is never torn, and the next write leaves
// no temporary file of any of them behind.
TEST(ProfileStaleTemporaries, KilledWritesLeaveNothingAfterTheNextWrite)
{
    ScratchDir dir;
    const std::string path = dir.file("system.ini");
    WriteText(path, "[videoparam]\nbaud=0\n");
    for (int round = 0; round < 20; ++round) {
        std::fflush(nullptr);
        const pid_t pid = ::fork();
        ASSERT_GE(pid, 0);
        if (pid == 0)
            for (int i = 1;; ++i)
                WriteProfileValue(path, "videoparam", "baud", std::to_string(i));
        std::this_thread::sleep_for(std::chrono::microseconds(300 + 170 * round));
        ::kill(pid, SIGKILL);
        int status = 0;
        ASSERT_EQ(::waitpid(pid, &status, 0), pid);
        const std::string value = ReadProfileValue(path, "videoparam", "baud", "DEF");
        EXPECT_FALSE(value.empty());
        EXPECT_EQ(value.find_first_not_of("0123456789"), std::string::npos) << value;
    }
    ASSERT_TRUE(WriteProfileValue(path, "videoparam", "baud", "2400"));
    EXPECT_EQ(NamesIn(dir.path()), (std::vector<std::string>{"system.ini"}));
}

// Permissions refuse the write: it returns false and the old file stays byte for byte.
TEST(ProfileFailedWrite, PermissionsLeaveOldFileIntact)
{
    ScratchDir dir;
    const std::string original = "[videoparam]\r\nytxy=VISCA\r\n";
    const std::string path = dir.file("system.ini");
    WriteText(path, original);

    ::chmod(path.c_str(), 0444);
    EXPECT_FALSE(WriteProfileValue(path, "videoparam", "ytxy", "PELCO-D"));
    EXPECT_EQ(ReadText(path), original);
    ::chmod(path.c_str(), 0644);

    // A read-only folder: no temporary file can be made next to the file.
    ::chmod(dir.path().c_str(), 0555);
    EXPECT_EQ(RunUnprivileged([&] { return WriteProfileValue(path, "videoparam", "ytxy", "PELCO-D") ? 1 : 0; }), 0);
    ::chmod(dir.path().c_str(), 0755);
    EXPECT_EQ(ReadText(path), original);

    // A file that exists but cannot be read is not overwritten with a one-key file.
    ::chmod(path.c_str(), 0200);
    EXPECT_EQ(RunUnprivileged([&] { return WriteProfileValue(path, "videoparam", "baud", "2400") ? 1 : 0; }), 0);
    ::chmod(path.c_str(), 0644);
    EXPECT_EQ(ReadText(path), original);
    EXPECT_EQ(NamesIn(dir.path()), (std::vector<std::string>{"system.ini"}));
}

// A write that runs out of room (here: a file size limit, as a full disk would) fails while the
// temporary file is written; the old file stays and the temporary file is removed. Going over
// the limit raises SIGXFSZ, whose default action ends the process: the write must not end the
// program, whether or not it ignores the signal, and leaves its signal action and mask as they were.
TEST(ProfileFailedWrite, FileSizeLimitFailsTheWriteAndEndsNothing)
{
    for (const bool ignored : {true, false}) {
        SCOPED_TRACE(ignored ? "SIGXFSZ ignored" : "SIGXFSZ with its default action");
        ScratchDir dir;
        const std::string path = dir.file("system.ini");
        const std::string original = "[videoparam]\nytxy=VISCA\n";
        WriteText(path, original);
        const int result = RunInChild([&] {
            ::signal(SIGXFSZ, ignored ? SIG_IGN : SIG_DFL);
            const rlimit limit{16, 16};
            if (::setrlimit(RLIMIT_FSIZE, &limit) != 0)
                return 2;
            if (WriteProfileValue(path, "videoparam", "baud", "115200"))
                return 1;
            struct sigaction action {};
            sigset_t blocked;
            if (::sigaction(SIGXFSZ, nullptr, &action) != 0 || action.sa_handler != (ignored ? SIG_IGN : SIG_DFL))
                return 3;
            if (::sigprocmask(SIG_BLOCK, nullptr, &blocked) != 0 || sigismember(&blocked, SIGXFSZ))
                return 4;
            return 0;
        }, false);
        EXPECT_EQ(result, 0) << "-1: the child was ended by a signal";
        EXPECT_EQ(ReadText(path), original);
        EXPECT_EQ(NamesIn(dir.path()), (std::vector<std::string>{"system.ini"}));
    }
}

} // namespace
