// The settings file's operations on Windows, through the system's own file calls in their
// ANSI forms.
#include "profile_file.h"

#include <cstdio>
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

bool ReplaceFileContents(const std::string& target, std::string_view data, bool existed)
{
    std::random_device rd;
    HANDLE file = INVALID_HANDLE_VALUE;
    std::string temp;
    // CREATE_NEW: fail instead of reusing a name that exists.
    for (int attempt = 0; attempt < 8 && file == INVALID_HANDLE_VALUE; ++attempt) {
        char suffix[24];
        std::snprintf(suffix, sizeof suffix, ".%08x.tmp", static_cast<unsigned>(rd()));
        temp = target + suffix;
        file = ::CreateFileA(temp.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
        if (file == INVALID_HANDLE_VALUE && ::GetLastError() != ERROR_FILE_EXISTS)
            return false;
    }
    if (file == INVALID_HANDLE_VALUE)
        return false;

    bool ok = WriteAll(file, data);
    ok = ::FlushFileBuffers(file) && ok;
    ok = ::CloseHandle(file) && ok;
    // ReplaceFileA keeps the old file's attributes and access rights; a new file is moved in.
    if (ok && existed)
        ok = ::ReplaceFileA(target.c_str(), temp.c_str(), nullptr, REPLACEFILE_IGNORE_MERGE_ERRORS, nullptr,
                            nullptr);
    else if (ok)
        ok = ::MoveFileExA(temp.c_str(), target.c_str(), MOVEFILE_WRITE_THROUGH);
    if (!ok)
        ::DeleteFileA(temp.c_str());
    return ok;
}

} // namespace profile_file
