#pragma once
// Small helpers for tests that need real files, real permissions and real processes.

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <random>
#include <string>
#include <system_error>
#include <vector>

#ifdef _WIN32
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>
#else
#include <grp.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

// A fresh folder under the system's temporary folder, removed with everything in it.
class ScratchDir {
public:
    ScratchDir()
    {
        std::random_device rd;
        const auto base = std::filesystem::temp_directory_path();
        for (int attempt = 0; attempt < 100 && m_path.empty(); ++attempt) {
            char name[32];
            std::snprintf(name, sizeof name, "brenlo-%08x", static_cast<unsigned>(rd()));
            std::error_code ec;
            if (std::filesystem::create_directory(base / name, ec))
                m_path = base / name;
        }
        if (m_path.empty())
            std::abort();
    }
    ~ScratchDir()
    {
        std::error_code ec;
        // Give back write access to any folder a test made read-only, so it can be removed.
        for (auto it = std::filesystem::recursive_directory_iterator(m_path, ec);
             it != std::filesystem::recursive_directory_iterator(); it.increment(ec))
            if (it->is_directory(ec))
                std::filesystem::permissions(it->path(), std::filesystem::perms::owner_all,
                                             std::filesystem::perm_options::add, ec);
        std::filesystem::remove_all(m_path, ec);
    }
    ScratchDir(const ScratchDir&) = delete;
    ScratchDir& operator=(const ScratchDir&) = delete;

    const std::filesystem::path& path() const { return m_path; }
    std::string file(const std::string& name) const { return (m_path / name).string(); }

private:
    std::filesystem::path m_path;
};

inline void WriteText(const std::string& path, const std::string& text)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << text;
}

inline std::string ReadText(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// The names of everything in `folder`, sorted.
inline std::vector<std::string> NamesIn(const std::filesystem::path& folder)
{
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

#ifdef _WIN32
inline unsigned long ThisProcessId() { return ::GetCurrentProcessId(); }

// The id of a process that has run and ended: this test program, started to run no tests.
// 0 when it could not be started.
inline unsigned long EndedProcessId()
{
    char self[MAX_PATH];
    if (::GetModuleFileNameA(nullptr, self, MAX_PATH) == 0)
        return 0;
    std::string command = std::string("\"") + self + "\" --gtest_filter=-*";
    STARTUPINFOA startup{};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES; // no handles: the child prints nowhere
    PROCESS_INFORMATION process{};
    if (!::CreateProcessA(nullptr, command.data(), nullptr, nullptr, FALSE, CREATE_NO_WINDOW, nullptr,
                          nullptr, &startup, &process))
        return 0;
    ::WaitForSingleObject(process.hProcess, 30000);
    const unsigned long id = process.dwProcessId;
    ::CloseHandle(process.hThread);
    ::CloseHandle(process.hProcess); // with the last handle gone the id names no process
    return id;
}
#else
inline unsigned long ThisProcessId() { return static_cast<unsigned long>(::getpid()); }

// The id of a process that has run and ended: a child that exited at once.
inline unsigned long EndedProcessId()
{
    const pid_t pid = ::fork();
    if (pid == 0)
        ::_exit(0);
    int status = 0;
    if (pid < 0 || ::waitpid(pid, &status, 0) != pid)
        return 0;
    return static_cast<unsigned long>(pid);
}

// Runs `body` in a child process and returns the value it returned (0-254), or -1 when the
// child could not be set up or did not exit normally. With `dropRights` the child holds no
// administrator rights (user and group 65534 when the tests run as root, where permission
// bits would not apply).
inline int RunInChild(const std::function<int()>& body, bool dropRights)
{
    std::fflush(nullptr);
    const pid_t pid = ::fork();
    if (pid == 0) {
        if (dropRights && ::geteuid() == 0
            && (::setgroups(0, nullptr) != 0 || ::setgid(65534) != 0 || ::setuid(65534) != 0))
            ::_exit(255);
        ::_exit(body());
    }
    int status = 0;
    if (pid < 0 || ::waitpid(pid, &status, 0) != pid || !WIFEXITED(status))
        return -1;
    const int code = WEXITSTATUS(status);
    return code == 255 ? -1 : code;
}

inline int RunUnprivileged(const std::function<int()>& body)
{
    return RunInChild(body, true);
}
#endif
