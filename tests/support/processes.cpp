#include "processes.h"

#include <cstdio>
#include <string>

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

#ifdef _WIN32
unsigned long ThisProcessId() { return ::GetCurrentProcessId(); }

// This test program, started to run no tests.
unsigned long EndedProcessId()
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
unsigned long ThisProcessId() { return static_cast<unsigned long>(::getpid()); }

// A child that exited at once.
unsigned long EndedProcessId()
{
    const pid_t pid = ::fork();
    if (pid == 0)
        ::_exit(0);
    int status = 0;
    if (pid < 0 || ::waitpid(pid, &status, 0) != pid)
        return 0;
    return static_cast<unsigned long>(pid);
}

int RunInChild(const std::function<int()>& body, bool dropRights)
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

int RunUnprivileged(const std::function<int()>& body)
{
    return RunInChild(body, true);
}
#endif
