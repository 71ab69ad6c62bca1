// The settings file on POSIX systems: permissions (also as another user), hard and symbolic
// links, resource limits, processes, and the LF of lines added to a file that has none.
#include "files.h"
#include "processes.h"
#include "profile.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <thread>
#include <utility>
#include <vector>

#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>

namespace fs = std::filesystem;

namespace {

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

// A writer this user may not signal (kill gives EPERM: here process 1, another user's) may still
// be writing: its temporary file stays, while that of a writer that has ended goes.
TEST(ProfileStaleTemporaries, KeptWhileTheirWriterMayNotBeSignalled)
{
    ScratchDir dir;
    const std::string path = dir.file("system.ini");
    WriteText(path, "[a]\nk=1\n");
    const std::string ended = "system.ini." + std::to_string(EndedProcessId()) + ".0badf00d.tmp";
    const std::string foreign = "system.ini.1.0badf00d.tmp";
    WriteText(dir.file(ended), "[a]\nk=");
    WriteText(dir.file(foreign), "[a]\nk=");
    ::chmod(dir.path().c_str(), 0777);
    ::chmod(path.c_str(), 0666);
    const int result = RunUnprivileged([&] {
        if (::kill(1, 0) == 0 || errno != EPERM)
            return 2;
        return WriteProfileValue(path, "a", "k", "2") ? 0 : 1;
    });
    ::chmod(dir.path().c_str(), 0755);
    ASSERT_EQ(result, 0) << "1: the write failed, 2: process 1 may be signalled here, -1: could not drop rights";
    EXPECT_EQ(ReadText(path), "[a]\nk=2\n");
    EXPECT_EQ(NamesIn(dir.path()), (std::vector<std::string>{"system.ini", foreign}));
}

// A link whose file is missing: the write creates the file the link names, relative to the
// link's own folder, through any chain of links, and keeps every link. A loop or a missing folder
// refuses the write and creates nothing.
struct LinkCase {
    const char* name;
    std::vector<std::pair<const char*, const char*>> links; // link, what it names ("@" is the scratch folder)
    const char* written; // the file that gets the text, or null for a refused write
};

TEST(ProfileAtomicWrite, DanglingSymbolicLinksAreWrittenThrough)
{
    const LinkCase cases[] = {
        {"relative", {{"system.ini", "real.ini"}}, "real.ini"},
        {"absolute into a subfolder", {{"system.ini", "@/sub/real.ini"}}, "sub/real.ini"},
        {"relative to the link's folder", {{"system.ini", "sub/link.ini"}, {"sub/link.ini", "../real.ini"}}, "real.ini"},
        {"chain", {{"system.ini", "mid.ini"}, {"mid.ini", "real.ini"}}, "real.ini"},
        {"loop", {{"system.ini", "loop.ini"}, {"loop.ini", "system.ini"}}, nullptr},
        {"missing folder", {{"system.ini", "nowhere/real.ini"}}, nullptr},
    };
    for (const LinkCase& c : cases) {
        SCOPED_TRACE(c.name);
        ScratchDir dir;
        fs::create_directory(dir.path() / "sub");
        for (const auto& [link, target] : c.links) {
            std::string named = target;
            if (named.front() == '@')
                named = dir.path().string() + named.substr(1);
            fs::create_symlink(named, dir.path() / link);
        }
        const std::string path = dir.file("system.ini");
        EXPECT_EQ(WriteProfileValue(path, "a", "k", "2"), c.written != nullptr);
        for (const auto& [link, target] : c.links)
            EXPECT_TRUE(fs::is_symlink(dir.path() / link)) << link;
        if (c.written) {
            EXPECT_EQ(ReadText(dir.file(c.written)), "[a]\nk=2\n");
            EXPECT_EQ(ReadProfileValue(path, "a", "k", "DEF"), "2");
        }
        std::size_t files = 0;
        for (const auto& entry : fs::recursive_directory_iterator(dir.path()))
            files += fs::is_regular_file(entry.symlink_status()) ? 1 : 0;
        EXPECT_EQ(files, c.written ? 1u : 0u) << "a temporary file or a file in place of a link";
    }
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

// A SIGXFSZ the program already had pending, held back by its own mask, is the program's to
// take: a write, whether it goes over the size limit or not, leaves it pending.
TEST(ProfileFailedWrite, FileSizeSignalPendingBeforeTheWriteStaysPending)
{
    for (const bool overLimit : {false, true}) {
        SCOPED_TRACE(overLimit ? "over the size limit" : "within it");
        ScratchDir dir;
        const std::string path = dir.file("system.ini");
        WriteText(path, "[videoparam]\nytxy=VISCA\n");
        const int result = RunInChild([&] {
            sigset_t xfsz, pending;
            sigemptyset(&xfsz);
            sigaddset(&xfsz, SIGXFSZ);
            if (::sigprocmask(SIG_BLOCK, &xfsz, nullptr) != 0 || ::raise(SIGXFSZ) != 0)
                return 2;
            const rlimit limit{16, 16};
            if (overLimit && ::setrlimit(RLIMIT_FSIZE, &limit) != 0)
                return 2;
            if (WriteProfileValue(path, "videoparam", "baud", "115200") == overLimit)
                return 1;
            if (::sigpending(&pending) != 0 || !sigismember(&pending, SIGXFSZ))
                return 3;
            return 0;
        }, false);
        EXPECT_EQ(result, 0) << "1: the write's result, 3: the signal was taken, -1: the child was ended by a signal";
    }
}

} // namespace
