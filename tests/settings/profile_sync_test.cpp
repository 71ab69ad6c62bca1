// A power loss right after a save must not lose it: the new file's bytes reach the disk before
// the rename, and the folder, whose entry the rename changed, after it. What reaches the disk
// cannot be watched without pulling the plug, so this program stands in front of the C
// library's fsync (a definition here takes its place in this executable) and notes which file
// or folder each call was for.
#include "files.h"
#include "profile.h"

#include <gtest/gtest.h>

#include <vector>

#include <dlfcn.h>
#include <sys/stat.h>

namespace {

struct Synced {
    dev_t device;
    ino_t inode;
    bool folder;
};

std::vector<Synced> g_synced;

} // namespace

extern "C" int fsync(int fd)
{
    using Fsync = int (*)(int);
    static const auto real = reinterpret_cast<Fsync>(::dlsym(RTLD_NEXT, "fsync"));
    struct stat st {};
    if (::fstat(fd, &st) == 0)
        g_synced.push_back({st.st_dev, st.st_ino, S_ISDIR(st.st_mode)});
    return real ? real(fd) : 0;
}

namespace {

TEST(ProfileDurableWrite, FileIsSyncedBeforeAndFolderAfterTheRename)
{
    for (const bool existed : {false, true}) {
        SCOPED_TRACE(existed ? "replacing a file" : "creating the file");
        ScratchDir dir;
        const std::string path = dir.file("system.ini");
        if (existed)
            WriteText(path, "[videoparam]\nytxy=VISCA\n");
        g_synced.clear();
        ASSERT_TRUE(WriteProfileValue(path, "videoparam", "ytxy", "PELCO-D"));

        struct stat file {}, folder {};
        ASSERT_EQ(::stat(path.c_str(), &file), 0);
        ASSERT_EQ(::stat(dir.path().c_str(), &folder), 0);
        int fileAt = -1, folderAt = -1;
        for (int i = 0; i < static_cast<int>(g_synced.size()); ++i) {
            const Synced& s = g_synced[i];
            if (!s.folder && s.device == file.st_dev && s.inode == file.st_ino && fileAt < 0)
                fileAt = i;
            if (s.folder && s.device == folder.st_dev && s.inode == folder.st_ino)
                folderAt = i;
        }
        EXPECT_GE(fileAt, 0) << "the new file was not synced";
        EXPECT_GT(folderAt, fileAt) << "the folder was not synced after the file";
    }
}

} // namespace
