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

void Describe(DWORD error, WriteProblem* why)
{
    if (!why)
        return;
    switch (error) {
    case ERROR_DISK_FULL:
    case ERROR_HANDLE_DISK_FULL: *why = {WriteFault::DiskFull, {}}; break;
    case ERROR_FILE_TOO_LARGE: *why = {WriteFault::FileTooLarge, {}}; break;
    case ERROR_ACCESS_DENIED:
    case ERROR_WRITE_PROTECT:
    case ERROR_SHARING_VIOLATION: *why = {WriteFault::Denied, {}}; break;
    default: {
        char* text = nullptr;
        const DWORD length = ::FormatMessageA(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM
                                                  | FORMAT_MESSAGE_IGNORE_INSERTS,
                                              nullptr, error, 0, reinterpret_cast<char*>(&text), 0, nullptr);
        std::string words = length > 0 && text ? std::string(text, length) : "system error " + std::to_string(error);
        if (text)
            ::LocalFree(text);
        while (!words.empty() && (words.back() == '\r' || words.back() == '\n' || words.back() == '.'))
            words.pop_back();
        *why = {WriteFault::Other, words};
        break;
    }
    }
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
bool ReplaceFileContents(const std::string& target, std::string_view data, bool existed, WriteProblem* why)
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
        if (file == INVALID_HANDLE_VALUE && ::GetLastError() != ERROR_FILE_EXISTS) {
            Describe(::GetLastError(), why);
            return false;
        }
    }
    if (file == INVALID_HANDLE_VALUE) {
        Describe(ERROR_FILE_EXISTS, why);
        return false;
    }

    DWORD error = 0;
    const auto step = [&error](bool done) {
        if (!done && error == 0)
            error = ::GetLastError() != 0 ? ::GetLastError() : ERROR_WRITE_FAULT;
        return done;
    };
    bool ok = step(WriteAll(file, data));
    ok = step(::FlushFileBuffers(file)) && ok;
    ok = step(::CloseHandle(file)) && ok;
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
    ok = ok && step(::MoveFileExA(temp.c_str(), target.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH));
    if (!ok) {
        Describe(error, why);
        ::DeleteFileA(temp.c_str());
    }
    return ok;
}

AppendFile::~AppendFile()
{
    Close();
}

bool AppendFile::Open(const std::string& path, WriteProblem* why)
{
    Close();
    const HANDLE file = ::CreateFileA(path.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_DELETE, nullptr,
                                      OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        Describe(::GetLastError(), why);
        return false;
    }
    m_handle = reinterpret_cast<std::intptr_t>(file);
    return true;
}

bool AppendFile::Append(std::string_view data, WriteProblem* why)
{
    if (!IsOpen()) {
        Describe(ERROR_INVALID_HANDLE, why);
        return false;
    }
    const HANDLE file = reinterpret_cast<HANDLE>(m_handle);
    LARGE_INTEGER before{};
    const LARGE_INTEGER none{};
    if (!::SetFilePointerEx(file, none, &before, FILE_END)) {
        Describe(::GetLastError(), why);
        return false;
    }
    if (WriteAll(file, data))
        return true;
    Describe(::GetLastError(), why);
    // No half line is left behind: the end goes back to where it was.
    if (::SetFilePointerEx(file, before, nullptr, FILE_BEGIN))
        ::SetEndOfFile(file);
    return false;
}

void AppendFile::Close()
{
    if (IsOpen())
        ::CloseHandle(reinterpret_cast<HANDLE>(m_handle));
    m_handle = kClosed;
}

} // namespace profile_file
