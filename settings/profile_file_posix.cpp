// The settings file's operations on POSIX systems.
#include "profile_file.h"

#include <cerrno>
#include <cstring>
#include <limits>
#include <random>

#include <dirent.h>
#include <fcntl.h>
#include <pthread.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

namespace profile_file {

namespace {

// Going over a file size limit (RLIMIT_FSIZE) raises SIGXFSZ, whose default action ends the
// process. Held back while the temporary file is written, it lets the write fail with EFBIG like
// any other; a signal so raised is taken off again before the thread's mask is restored.
class FileSizeSignalHeld {
public:
    FileSizeSignalHeld()
    {
        sigemptyset(&m_signal);
        sigaddset(&m_signal, SIGXFSZ);
        m_held = ::pthread_sigmask(SIG_BLOCK, &m_signal, &m_previousMask) == 0;
        sigset_t pending;
        m_pendingBefore = ::sigpending(&pending) == 0 && sigismember(&pending, SIGXFSZ);
    }
    ~FileSizeSignalHeld()
    {
        if (!m_held)
            return;
        sigset_t pending;
        if (!m_pendingBefore && ::sigpending(&pending) == 0 && sigismember(&pending, SIGXFSZ)) {
            const timespec noWait{0, 0};
            ::sigtimedwait(&m_signal, nullptr, &noWait);
        }
        ::pthread_sigmask(SIG_SETMASK, &m_previousMask, nullptr);
    }
    FileSizeSignalHeld(const FileSizeSignalHeld&) = delete;
    FileSizeSignalHeld& operator=(const FileSizeSignalHeld&) = delete;

private:
    sigset_t m_signal;
    sigset_t m_previousMask;
    bool m_held = false;
    bool m_pendingBefore = false;
};

// The reason for the system's `error`.
void Describe(int error, WriteProblem* why)
{
    if (!why)
        return;
    switch (error) {
    case ENOSPC:
    case EDQUOT: *why = {WriteFault::DiskFull, {}}; break;
    case EFBIG: *why = {WriteFault::FileTooLarge, {}}; break;
    case EACCES:
    case EPERM:
    case EROFS: *why = {WriteFault::Denied, {}}; break;
    default: *why = {WriteFault::Other, std::strerror(error)}; break;
    }
}

bool WriteAll(int fd, std::string_view data)
{
    const FileSizeSignalHeld held;
    while (!data.empty()) {
        const ssize_t n = ::write(fd, data.data(), data.size());
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        data.remove_prefix(static_cast<std::size_t>(n));
    }
    return true;
}

// The folder a file is in ("." for a bare name) and the file's own name.
std::pair<std::string, std::string> SplitPath(const std::string& path)
{
    const auto slash = path.rfind('/');
    if (slash == std::string::npos)
        return {".", path};
    return {slash == 0 ? "/" : path.substr(0, slash), path.substr(slash + 1)};
}

// A process that exists, or one this user may not signal, still counts as running.
bool HasEnded(unsigned long processId)
{
    if (processId > static_cast<unsigned long>(std::numeric_limits<pid_t>::max()))
        return false;
    return ::kill(static_cast<pid_t>(processId), 0) != 0 && errno == ESRCH;
}

void RemoveStaleTemporaries(const std::string& folder, const std::string& fileName)
{
    DIR* dir = ::opendir(folder.c_str());
    if (!dir)
        return;
    const auto self = static_cast<unsigned long>(::getpid());
    while (const dirent* entry = ::readdir(dir)) {
        const unsigned long writer = TemporaryFileWriter(entry->d_name, fileName);
        if (writer != 0 && writer != self && HasEnded(writer))
            ::unlinkat(::dirfd(dir), entry->d_name, 0);
    }
    ::closedir(dir);
}

// Makes the folder's entries, the one a rename just changed among them, reach the disk. Best
// effort: some file systems cannot sync a folder, and the rename has happened either way.
void SyncFolder(const std::string& folder)
{
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return;
    ::fsync(fd);
    ::close(fd);
}

} // namespace

ReadResult ReadWholeFile(const std::string& path, std::string& out)
{
    out.clear();
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0)
        return (errno == ENOENT || errno == ENOTDIR) ? ReadResult::Missing : ReadResult::Unreadable;
    if (!S_ISREG(st.st_mode))
        return ReadResult::Unreadable;
    // O_NONBLOCK: should a FIFO take the file's place after the check, the open does not hang.
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
    if (fd < 0)
        return ReadResult::Unreadable;
    std::string data;
    char buffer[16384];
    for (;;) {
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0) {
            ::close(fd);
            return ReadResult::Unreadable;
        }
        if (n == 0)
            break;
        data.append(buffer, static_cast<std::size_t>(n));
    }
    ::close(fd);
    out = std::move(data);
    return ReadResult::Ok;
}

bool FileToReplace(const std::string& path, std::string& file)
{
    std::string current = path;
    // 40 links in a row: where the system itself gives up on a chain (ELOOP).
    for (int hop = 0; hop < 40; ++hop) {
        struct stat st {};
        if (::lstat(current.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) {
            file = current;
            return true;
        }
        std::string named(static_cast<std::size_t>(st.st_size) + 1, '\0');
        const ssize_t n = ::readlink(current.c_str(), named.data(), named.size());
        if (n <= 0 || static_cast<std::size_t>(n) >= named.size())
            return false; // gone, or changed while it was read
        named.resize(static_cast<std::size_t>(n));
        // A relative link names a file relative to the link's own folder.
        if (named.front() != '/')
            named = current.substr(0, current.rfind('/') + 1) + named;
        current = std::move(named);
    }
    return false;
}

// The first test also holds for root, whom the system would let rename over a read-only file.
bool IsReadOnly(const std::string& path)
{
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0)
        return true;
    if ((st.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0)
        return true;
    return ::access(path.c_str(), W_OK) != 0;
}

bool ReplaceFileContents(const std::string& target, std::string_view data, bool existed, WriteProblem* why)
{
    const auto [folder, fileName] = SplitPath(target);
    RemoveStaleTemporaries(folder, fileName);

    const std::string folderPrefix = target.substr(0, target.size() - fileName.size());
    const auto self = static_cast<unsigned long>(::getpid());
    std::random_device rd;
    int fd = -1;
    std::string temp;
    // O_EXCL: fail instead of reusing a name that exists.
    for (int attempt = 0; attempt < 8 && fd < 0; ++attempt) {
        temp = folderPrefix + TemporaryFileName(fileName, self, rd());
        fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOCTTY, 0666);
        if (fd < 0 && errno != EEXIST) {
            Describe(errno, why);
            return false;
        }
    }
    if (fd < 0) {
        Describe(EEXIST, why);
        return false;
    }

    struct stat st {};
    if (existed && ::stat(target.c_str(), &st) == 0)
        ::fchmod(fd, st.st_mode & 07777); // best effort; the default mode is acceptable
    // The first failure's reason: a short write, then the sync or the close that finds the disk full.
    int error = 0;
    const auto step = [&error](bool done) {
        if (!done && error == 0)
            error = errno != 0 ? errno : EIO;
        return done;
    };
    errno = 0;
    bool ok = step(WriteAll(fd, data));
    ok = step(::fsync(fd) == 0) && ok;
    ok = step(::close(fd) == 0) && ok;
    ok = ok && step(::rename(temp.c_str(), target.c_str()) == 0);
    if (!ok) {
        Describe(error, why);
        ::unlink(temp.c_str());
        return false;
    }
    SyncFolder(folder);
    return true;
}

AppendFile::~AppendFile()
{
    Close();
}

bool AppendFile::Open(const std::string& path, WriteProblem* why)
{
    Close();
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC | O_NOCTTY, 0666);
    if (fd < 0) {
        Describe(errno, why);
        return false;
    }
    m_handle = fd;
    return true;
}

bool AppendFile::Append(std::string_view data, WriteProblem* why)
{
    if (!IsOpen()) {
        Describe(EBADF, why);
        return false;
    }
    const int fd = static_cast<int>(m_handle);
    const off_t before = ::lseek(fd, 0, SEEK_END);
    errno = 0;
    if (WriteAll(fd, data))
        return true;
    Describe(errno != 0 ? errno : EIO, why);
    // No half line is left behind; should the cut fail too, the reason stays the write's.
    if (before >= 0 && ::ftruncate(fd, before) != 0) {
    }
    return false;
}

void AppendFile::Close()
{
    if (IsOpen())
        ::close(static_cast<int>(m_handle));
    m_handle = kClosed;
}

} // namespace profile_file
