#include "windows_program.h"

#include <chrono>
#include <stdexcept>

namespace {
using Clock = std::chrono::steady_clock;
}  // namespace

std::string WindowsPath(std::string path)
{
    if (!path.empty() && path.front() == '/')
        path = "Z:" + path;
    for (char& c : path)
        if (c == '/')
            c = '\\';
    return path;
}

Program::Program(const std::string& commandLine)
{
    SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
    HANDLE write = nullptr;
    if (!CreatePipe(&m_output, &write, &inherit, 0))
        throw std::runtime_error("no pipe");
    SetHandleInformation(m_output, HANDLE_FLAG_INHERIT, 0);
    STARTUPINFOA start{};
    start.cb = sizeof start;
    start.dwFlags = STARTF_USESTDHANDLES;
    start.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
    start.hStdOutput = write;
    start.hStdError = write;
    PROCESS_INFORMATION info{};
    std::string line = commandLine;
    const BOOL started = CreateProcessA(nullptr, line.data(), nullptr, nullptr, TRUE, CREATE_NO_WINDOW,
                                        nullptr, nullptr, &start, &info);
    CloseHandle(write);
    if (!started)
        throw std::runtime_error("cannot start " + commandLine);
    CloseHandle(info.hThread);
    m_process = info.hProcess;
}

Program::~Program()
{
    if (WaitForSingleObject(m_process, 0) == WAIT_TIMEOUT)
        TerminateProcess(m_process, 99);
    WaitForSingleObject(m_process, 10000);
    CloseHandle(m_process);
    CloseHandle(m_output);
}

bool Program::WaitForOutput(const std::string& text)
{
    const auto end = Clock::now() + std::chrono::seconds(20);
    while (m_text.find(text) == std::string::npos && Clock::now() < end) {
        if (!ReadSome() && WaitForSingleObject(m_process, 10) == WAIT_OBJECT_0 && !ReadSome())
            return m_text.find(text) != std::string::npos;
    }
    return m_text.find(text) != std::string::npos;
}

int Program::Wait()
{
    const auto end = Clock::now() + std::chrono::seconds(30);
    while (WaitForSingleObject(m_process, 10) == WAIT_TIMEOUT && Clock::now() < end)
        ReadSome();
    while (ReadSome()) {
    }
    DWORD status = 0;
    if (!GetExitCodeProcess(m_process, &status) || status == STILL_ACTIVE)
        return -1;
    return static_cast<int>(status);
}

bool Program::ReadSome()
{
    DWORD waiting = 0;
    if (!PeekNamedPipe(m_output, nullptr, 0, nullptr, &waiting, nullptr) || waiting == 0)
        return false;
    std::string chunk(waiting, '\0');
    DWORD got = 0;
    if (!ReadFile(m_output, chunk.data(), waiting, &got, nullptr))
        return false;
    m_text.append(chunk.data(), got);
    return got > 0;
}
