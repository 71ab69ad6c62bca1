// The settings file's operations on Windows, through the system's own file calls in their
// ANSI forms.
#include "profile_file.h"

#include <random>

#include <windows.h>

namespace profile_file {

namespace {

bool WriteAll(HANDLE file, std::string_view data)
{
    while (!data.empty()) {
        const DWORD chunk = data.size() > (1u << 30) ? (1u << 30) : static_cast<DWORD>(data.size());
        DWORD written = 0;
        if (!::WriteFile(file, data.data(), chunk, &written, nullptr) || written == 0)
            return false;
        data.remove_prefix(written);
    }
    return true;
}

// The length of the folder part of `path`, its last separator included (0 for a bare name).
std::size_t FolderPrefixLength(const std::string& path)
{
    const auto separator = path.find_last_of("\\/:");
    return separator == std::string::npos ? 0 : separator + 1;
}

bool HasEnded(unsigned long processId)
{
    const HANDLE process = ::OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, processId);
    if (!process)
        return ::GetLastError() == ERROR_INVALID_PARAMETER; // no process has that id
    DWORD code = 0;
    const bool ended = ::GetExitCodeProcess(process, &code) && code != STILL_ACTIVE;
    ::CloseHandle(process);
    return ended;
}

void RemoveStaleTemporaries(const std::string& folderPrefix, const std::string& fileName)
{
    WIN32_FIND_DATAA found;
    const HANDLE search = ::FindFirstFileA((folderPrefix + fileName + ".*.tmp").c_str(), &found);
    if (search == INVALID_HANDLE_VALUE)
        return;
    const unsigned long self = ::GetCurrentProcessId();
    do {
        const unsigned long writer = TemporaryFileWriter(found.cFileName, fileName);
        if (writer != 0 && writer != self && !(found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)
            && HasEnded(writer))
            ::DeleteFileA((folderPrefix + found.cFileName).c_str());
    } while (::FindNextFileA(search, &found));
    ::FindClose(search);
}

} // namespace

ReadResult ReadWholeFile(const std::string& path, std::string& out)
{
    out.clear();
    const DWORD attributes = ::GetFileAttributesA(path.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES) {
        const DWORD error = ::GetLastError();
        return (error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND) ? ReadResult::Missing
                                                                               : ReadResult::Unreadable;
    }
    if (attributes & FILE_ATTRIBUTE_DIRECTORY)
        return ReadResult::Unreadable;
    const HANDLE file = ::CreateFileA(path.c_str(), GENERIC_READ,
                                      FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                      OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return ReadResult::Unreadable;
    // A device name (CON, COM1 ...) opens too, but is no file.
    if (::GetFileType(file) != FILE_TYPE_DISK) {
        ::CloseHandle(file);
        return ReadResult::Unreadable;
    }
    std::string data;
    char buffer[16384];
    for (;;) {
        DWORD n = 0;
        if (!::ReadFile(file, buffer, sizeof buffer, &n, nullptr)) {
            ::CloseHandle(file);
            return ReadResult::Unreadable;
        }
        if (n == 0)
            break;
        data.append(buffer, n);
    }
    ::CloseHandle(file);
    out = std::move(data);
    return ReadResult::Ok;
}

bool FileToReplace(const std::string& path, std::string& file)
{
    file = path;
    return true;
}

bool IsReadOnly(const std::string& path)
{
    const DWORD attributes = ::GetFileAttributesA(path.c_str());
    return attributes == INVALID_FILE_ATTRIBUTES || (attributes & FILE_ATTRIBUTE_READONLY) != 0;
}

// Windows has no call that syncs a folder: the new file's bytes are flushed before the rename,
// and MOVEFILE_WRITE_THROUGH returns once the rename is on the disk.
bool ReplaceFileContents(const std::string& target, std::string_view data, bool existed)
{
    const std::string folderPrefix = target.substr(0, FolderPrefixLength(target));
    const std::string fileName = target.substr(folderPrefix.size());
    RemoveStaleTemporaries(folderPrefix, fileName);

    const unsigned long self = ::GetCurrentProcessId();
    std::random_device rd;
    HANDLE file = INVALID_HANDLE_VALUE;
    std::string temp;
    // CREATE_NEW: fail instead of reusing a name that exists.
    for (int attempt = 0; attempt < 8 && file == INVALID_HANDLE_VALUE; ++attempt) {
        temp = folderPrefix + TemporaryFileName(fileName, self, rd());
        file = ::CreateFileA(temp.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
        if (file == INVALID_HANDLE_VALUE && ::GetLastError() != ERROR_FILE_EXISTS)
            return false;
    }
    if (file == INVALID_HANDLE_VALUE)
        return false;

    bool ok = WriteAll(file, data);
    ok = ::FlushFileBuffers(file) && ok;
    ok = ::CloseHandle(file) && ok;
    // The new file keeps the attributes of the old one that say how to show and keep it.
    if (ok && existed) {
        const DWORD attributes = ::GetFileAttributesA(target.c_str());
        constexpr DWORD kept = FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM | FILE_ATTRIBUTE_ARCHIVE
                               | FILE_ATTRIBUTE_NOT_CONTENT_INDEXED;
        if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & kept) != 0)
            ::SetFileAttributesA(temp.c_str(), attributes & kept); // best effort
    }
    // A rename over the old file: it fails, changing nothing, while another program holds the
    // old file open without sharing it for deletion. (ReplaceFileA would keep the old file's
    // access rights too, but leaves a file of its own beside it when the old one is open.)
    ok = ok && ::MoveFileExA(temp.c_str(), target.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH);
    if (!ok)
        ::DeleteFileA(temp.c_str());
    return ok;
}

} // namespace profile_file
