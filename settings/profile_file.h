#pragma once
// The file operations under the settings file reader and writer, one implementation per
// platform: profile_file_posix.cpp and profile_file_windows.cpp. Paths are narrow strings
// handed to the system as they are (on Windows in the ANSI code page, as the profile calls
// there take them).

#include <cstdint>
#include <string>
#include <string_view>

namespace profile_file {

// Why a write failed, for the one who reports it.
enum class WriteFault { None, DiskFull, FileTooLarge, Denied, Other };
struct WriteProblem {
    WriteFault fault = WriteFault::None;
    std::string detail;  // Other: the system's words, in its 8-bit encoding
};

enum class ReadResult { Ok, Missing, Unreadable };

// The whole file as bytes. A folder, a device or a file that may not be read is Unreadable,
// which a reader treats like a missing file but a writer must not overwrite.
ReadResult ReadWholeFile(const std::string& path, std::string& out);

// The file a write of `path` replaces: `path` itself, or the file a symbolic link names.
// False when that cannot be worked out.
bool FileToReplace(const std::string& path, std::string& file);

// True when an existing file must not be replaced: it is marked read-only, or this user may
// not write it.
bool IsReadOnly(const std::string& path);

// Writes `data` to a new temporary file next to `target`, then puts it in the place of
// `target` by a rename, so `target` is never seen torn or empty, and syncs the file before and
// the folder after the rename, so a power loss right after does not lose it. `existed`:
// `target` is a file whose permissions the new one keeps. On any failure the temporary file is
// removed, `target` is left as it was and the result is false, with the reason in `why` when
// given. Before it writes, it removes the temporary files that writes of `target` killed
// before their rename left behind. A file size limit (SIGXFSZ) fails the write like a full disk
// and never ends the program.
bool ReplaceFileContents(const std::string& target, std::string_view data, bool existed,
                         WriteProblem* why = nullptr);

// A file that text is added to at its end as it comes (a log recorded as it happens). Each
// Append is written whole or not at all: on failure the file is cut back to where it was, and
// `why` says what failed. A file size limit fails an Append like a full disk and never ends the
// program.
class AppendFile {
public:
    AppendFile() = default;
    ~AppendFile();
    AppendFile(const AppendFile&) = delete;
    AppendFile& operator=(const AppendFile&) = delete;

    // Opens `path` for appending, creating it when missing.
    bool Open(const std::string& path, WriteProblem* why = nullptr);
    bool IsOpen() const { return m_handle != kClosed; }
    bool Append(std::string_view data, WriteProblem* why = nullptr);
    void Close();

private:
    static constexpr std::intptr_t kClosed = -1;
    std::intptr_t m_handle = kClosed;  // a file descriptor, or a Win32 HANDLE
};

// Temporary files are named "<file name>.<process id>.<8 lowercase hex digits>.tmp", after the
// file they replace, the writing process (decimal) and a random number.
std::string TemporaryFileName(std::string_view fileName, unsigned long processId, unsigned random);
// The process that wrote `entry`, when it is a temporary file of `fileName`; 0 when it is not.
unsigned long TemporaryFileWriter(std::string_view entry, std::string_view fileName);

} // namespace profile_file
