// brenlo-monitor and brenlo-send on Windows read and write serial devices through the Win32
// line: run as programs under Wine on a COM port whose far end is a pseudo-terminal pair.

#include "hex_bytes.h"
#include "line_settings.h"
#include "win32_line.h"
#include "wine_pty.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <chrono>
#include <string>

namespace {

using Clock = std::chrono::steady_clock;

// A program of the build given by its path on this machine, which Wine reads as drive Z:.
std::string WindowsPath(std::string path)
{
    if (!path.empty() && path.front() == '/')
        path = "Z:" + path;
    for (char& c : path)
        if (c == '/')
            c = '\\';
    return path;
}

// A program run as a child, its output and error output on one pipe.
class Program {
public:
    explicit Program(const std::string& commandLine)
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
    ~Program()
    {
        if (WaitForSingleObject(m_process, 0) == WAIT_TIMEOUT)
            TerminateProcess(m_process, 99);
        WaitForSingleObject(m_process, 10000);
        CloseHandle(m_process);
        CloseHandle(m_output);
    }
    Program(const Program&) = delete;
    Program& operator=(const Program&) = delete;

    // Reads output until it holds `text` (true) or the program has ended or 20 s have passed.
    bool WaitForOutput(const std::string& text)
    {
        const auto end = Clock::now() + std::chrono::seconds(20);
        while (m_text.find(text) == std::string::npos && Clock::now() < end) {
            if (!ReadSome() && WaitForSingleObject(m_process, 10) == WAIT_OBJECT_0 && !ReadSome())
                return m_text.find(text) != std::string::npos;
        }
        return m_text.find(text) != std::string::npos;
    }
    // The exit status, once the program has ended within 30 s; -1 otherwise.
    int Wait()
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
    const std::string& Output() const { return m_text; }

private:
    bool ReadSome()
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

    HANDLE m_process = nullptr;
    HANDLE m_output = nullptr;
    std::string m_text;
};

const std::string kMonitor = WindowsPath(BRENLO_MONITOR_PATH);
const std::string kSend = WindowsPath(BRENLO_SEND_PATH);

TEST(Win32Programs, MonitorReadsTheDeviceAtItsSpeedAndEndsWhenItIsPulled)
{
    WinePty line;
    Program monitor(kMonitor + " --device " + line.Port() + " --baud 2400");
    ASSERT_TRUE(monitor.WaitForOutput("reading " + line.Port() + " at 2400 8N1")) << monitor.Output();
    EXPECT_EQ(line.Attributes()["speed"], 2400);
    line.Write(Hex("81 01 06 01 18 17 03 03 FF"));
    EXPECT_TRUE(monitor.WaitForOutput("pan/tilt drive: stop")) << monitor.Output();

    line.Pull();
    EXPECT_EQ(monitor.Wait(), 3) << monitor.Output();
    EXPECT_NE(monitor.Output().find("reading " + line.Port() + " failed"), std::string::npos) << monitor.Output();
}

// A port that is not there, and one another program holds: the monitor says which and ends.
TEST(Win32Programs, MonitorNamesWhyItCannotOpenThePort)
{
    // Both pairs first: the number of the unmapped one would be free for the next.
    WinePty missing;
    WinePty held;
    missing.Unmap();
    Win32Line holder(held.Port(), false);
    ASSERT_FALSE(holder.Open(LineSettings{}).IsSet());
    struct Case {
        std::string port;
        std::string reason;
    };
    for (const Case& c : {Case{missing.Port(), "no such device"}, Case{held.Port(), "busy: in use by another program"}}) {
        Program monitor(kMonitor + " --device " + c.port);
        EXPECT_EQ(monitor.Wait(), 1) << monitor.Output();
        EXPECT_NE(monitor.Output().find(c.port + ": " + c.reason), std::string::npos) << monitor.Output();
    }
}

// brenlo-send's verdict comes from what the far end answered: completion passes, a
// refusal fails.
TEST(Win32Programs, SendJudgesTheAnswersOnTheDevice)
{
    struct Case {
        const char* answer;
        bool passes;
    };
    for (const Case c : {Case{"90 41 FF 90 51 FF", true}, Case{"90 60 02 FF", false}}) {
        SCOPED_TRACE(c.answer);
        WinePty line;
        Program send(kSend + " --device " + line.Port() + " --protocol VISCA --reply-timeout 20000 hex \"81 01 04 07 02 FF\"");
        EXPECT_EQ(line.Read(6), Hex("81 01 04 07 02 FF"));
        EXPECT_EQ(line.Attributes()["speed"], 9600);
        line.Write(Hex(c.answer));
        const int status = send.Wait();
        if (c.passes)
            EXPECT_EQ(status, 0) << send.Output();
        else
            EXPECT_GT(status, 0) << send.Output();
    }
}

} // namespace
